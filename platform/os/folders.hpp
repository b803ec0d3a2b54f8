// The folders the system works in.
//   temp:      $TEMP when set and not empty, else /tmp
//   install:   the parent of the folder that holds libyeb_platform.so (lib/ beside bin/)
//   user data: $YEB_HOME, else $XDG_DATA_HOME/yeb, else ~/.local/share/yeb
// Nothing is created here except by ensure_folder / ensure_user_data_folder.
#pragma once

#include <string>
#include <sys/types.h>

namespace yeb::os {

std::string temp_folder();
std::string install_folder();
std::string user_data_folder();

// Creates the folder and its missing parents (new ones with `mode`); throws OsError.
void ensure_folder(const std::string& path, mode_t mode = 0700);
// user_data_folder(), created when missing (mode 0700).
std::string ensure_user_data_folder();

// a + "/" + b, without doubling a separator.
std::string join_path(const std::string& a, const std::string& b);

}  // namespace yeb::os
