// Opening a web address for the user, as the tools library's WYWOLAJURL does: with a
// desktop (DISPLAY or WAYLAND_DISPLAY set) the desktop's opener gets the address as its
// one argument, never through a shell; without a desktop, or when the opener cannot run,
// the address is printed on standard output for the user to open. Only http and https
// addresses without blanks or control characters are opened: anything else could make
// the opener start a program or open a local file.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::ext {

// 1 the address was handed to the opener or printed, 0 it is not a web address. The
// mode and the number are the caller's and change nothing here.
BYTE WYWOLAJURL(BYTE mode, LONG number, std::string_view address);

// The desktop's opener: YEB_URL_OPENER when it names a program by absolute path, else
// /usr/bin/xdg-open.
std::string url_opener_program();
bool is_web_address(std::string_view address);

}  // namespace yeb::ext
