// Who and where we run: the computer's name and the current user.
#pragma once

#include <string>
#include <sys/types.h>

namespace yeb::os {

// The host name as the system knows it (the computer name of the workstation).
std::string host_name();

struct User {
    std::string name;  // login name; the uid in decimal when the account has no entry
    uid_t uid = 0;
    std::string home;  // empty when unknown
};

// The effective user.
User current_user();

}  // namespace yeb::os
