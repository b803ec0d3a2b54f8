// yebhost reg ... and yebhost setting ...: the registry hives and the settings store read
// and written from the shell, so the workstation and the fiscal printer can be set up
// without editing the store files.
#pragma once

#include <iosfwd>

#include <string>
#include <vector>

namespace yeb::host {

// The words after "reg" or "setting"; the exit status (2 for wrong arguments).
int registry_command(const std::vector<std::string>& args);
int setting_command(const std::vector<std::string>& args);
void registry_usage(std::ostream& o);

}  // namespace yeb::host
