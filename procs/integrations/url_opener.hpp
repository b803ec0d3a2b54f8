// Opening a web address in the system's browser: the tools library's WYWOLAJURL
// (platform/ext/browser.hpp) unless another opener is installed with set_url_opener.
// No shell ever sees the address.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::integrations {

using UrlOpener = std::function<void(BYTE mode, LONG window, const std::string& address)>;
void set_url_opener(UrlOpener opener);  // empty: none
void WywolajURL(BYTE mode, LONG window, const std::string& address);

}  // namespace yeb::integrations
