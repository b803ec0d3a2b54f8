// The door through which the host starts a module: INICJALIZACJA_SYSTEMU reads the start
// parameters baza, operator and haslo from the command line, installs the exception log
// and the colour-dialog hook, sets the runtime's registry root and runs the
// initialisation sequence; INICJALIZACJA_DODATKU first sets the schema word of an add-on.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::startup {

LONG INICJALIZACJA_SYSTEMU(std::optional<LONG> moduly);
LONG INICJALIZACJA_DODATKU(CString& kod);

// The start parameters as step 3 takes them from the command line.
struct StartParameters {
    std::string baza, op, haslo;
};
StartParameters read_start_parameters();

// The colour-dialog hook: the dialog service's colour dialog with the shared custom
// colours; option 1 leaves out "any colour". Non-zero when a colour was chosen.
LONG WybierzKolor(std::string_view title, LONG& colour, LONG option);
using ColourHook = LONG (*)(std::string_view, LONG&, LONG);
// The hook installed by the last start (null before the first).
ColourHook colour_dialog_hook();
std::array<LONG, 16> KoloryWlasne();

}  // namespace yeb::startup
