/*
 * Asks the system for the host name and the effective user's account, falling back to an empty
 * text or the decimal uid instead of throwing.
 */
#include "platform/os/identity.hpp"

#include <climits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace yeb::os {

std::string host_name() {
    char buf[HOST_NAME_MAX + 1] = {};
    // The last byte is never offered, so it stays zero and ends even a cut name.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

User current_user() {
    User u;
    u.uid = ::geteuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(u.uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
        u.name = found->pw_name ? found->pw_name : "";
        u.home = found->pw_dir ? found->pw_dir : "";
    }
    if (u.name.empty()) u.name = std::to_string(u.uid);
    return u;
}

}  // namespace yeb::os
