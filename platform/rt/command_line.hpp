// The module's command line as the runtime offers it: named parameters ("baza=DEMO")
// and switches ("/VER"). The host hands the module its own parameters at start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yeb::rt {

void set_command_line(std::vector<std::string> args);
std::vector<std::string> command_line();

// `name=value` (name compared without regard to case): the value, surrounding quotes
// removed; a switch such as "/VER": the switch as written when present; else "".
std::string command_parameter(std::string_view name);

}  // namespace yeb::rt
