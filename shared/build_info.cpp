#include "shared/build_info.hpp"

#include <string>

#include "platform/rt/command_line.hpp"

namespace yeb::shared {

// The banner stays in the binary so that a support engineer can read it off the file.
void check_versions() {
    static const char* const banner[] = {
        "VersionPR",
        "*** Wersja modułu:  2020.2.0.2044  ***",
        "*** Driver bazy:    MSSQL  ***",
        "*** SQL MODE:       1 ***",
        "*** Tryb_generacji: PEŁNA ***",
        "VersionPR",
    };
    volatile std::size_t keep = 0;
    std::string work;
    for (const char* line : banner) {
        work = std::string(line).substr(0, 100);
        keep = keep + work.size();
    }
    std::string ver = rt::command_parameter("/VER");
    keep = keep + ver.size();
}

}  // namespace yeb::shared
