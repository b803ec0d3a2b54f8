// The start parameters read from the command line, on their own: they depend on nothing
// but the command line and the text operations (a fuzz target builds them alone).
#include <string>

#include "platform/rt/command_line.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "procs/startup/module_entry.hpp"

namespace yeb::startup {

namespace {
constexpr std::size_t kParamChars = 19;
}  // namespace

StartParameters read_start_parameters() {
    StartParameters p;
    const std::string baza = rt::command_parameter("baza");
    const std::string op = rt::command_parameter("operator");
    const std::string haslo = rt::command_parameter("haslo");
    if (!baza.empty() || (!op.empty() && !haslo.empty())) {
        p.baza = text::cut(text::upper(baza), kParamChars);
        p.op = text::cut(text::upper(op), kParamChars);
        p.haslo = text::cut(haslo, kParamChars);
        if (p.op.empty()) p.haslo.clear();
    }
    return p;
}

}  // namespace yeb::startup
