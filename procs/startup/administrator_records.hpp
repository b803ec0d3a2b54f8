// What the system log keeps for the administrator: from the library's load on, every record
// names the operator at work, and a session found left open (message 7021) is recorded
// wherever it is raised. A refused login is recorded by the login driver.
#pragma once

#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::startup {

// The message that tells of a session found left open and closed.
inline constexpr ULONG kStaleSessionMessage = 7021;

// A login step that let nobody in (`code` not 0: blocked, wrong password, no ident, or the
// login window closed without a login), with the operator and the database it was tried on.
void record_refused_login(std::string_view ident, std::string_view database, LONG code);

}  // namespace yeb::startup
