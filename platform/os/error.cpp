#include "platform/os/error.hpp"

#include <cstring>

namespace yeb::os {

void throw_errno(const std::string& what, int err) {
    char buf[256];
    // GNU strerror_r answers a pointer that may or may not be buf.
    const char* msg = strerror_r(err, buf, sizeof buf);
    throw OsError(what + ": " + msg, err);
}

}  // namespace yeb::os
