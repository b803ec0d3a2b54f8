// Opening a web address in the system's browser. The opener belongs to the single-sign-on
// start-up, which is not in this library yet: it installs itself with set_url_opener.
// Until one is installed an address is only written to the debug trace; no shell ever
// sees it.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::integrations {

using UrlOpener = std::function<void(BYTE mode, LONG window, const std::string& address)>;
void set_url_opener(UrlOpener opener);  // empty: none
void WywolajURL(BYTE mode, LONG window, const std::string& address);

}  // namespace yeb::integrations
