// NT-integrated login: an operator card bound to the account of the person running the
// program (OPE_NTSid) or to an account typed with its password (Ope_NTKonto), governed
// by configuration variable 214. Used by the login windows.
//
// On this system the "Windows account" is the operating-system user. Its security
// identifier is our own stable text per user: "S-1-5-21-" followed by the user's uid in
// decimal (the same user has the same identifier on every workstation that shares the
// user database). An account is written DOMAIN\user or user@domain, the domain being the
// host name.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::login {

// The identifier of the effective user, as above.
std::string current_user_sid();

// The system-services calls the login relies on. GetCurrentUserSID fills `buffer` with
// at most `size` characters of the identifier (size := its length); non-zero on success.
LONG GetCurrentUserSID(std::string& buffer, LONG& size);
// Non-zero when the account is confirmed. The process cannot check another user's
// password, so only the account of the user running the program (who has already proved
// it to the system) is confirmed, with a non-empty password; every other account is
// refused.
LONG IsValidUser(const std::string& account, const std::string& password);

// 1 go on, 0 stop. Without `password`: the current user by its identifier; with it: the
// ident is taken as an account and the password as its password. Out: the operator ident
// (clipped), or empty.
LONG Logowanie_UstalUseraNT(std::string& ident, std::string* password);

// Whether a login that is both an operator ident and some card's account is meant as the
// account: 1 account login, 2 operator login, 64 cancel, 0 closed otherwise.
LONG KomunikatSposobLogowania();

}  // namespace yeb::login
