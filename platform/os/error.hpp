// The error every os helper throws: what failed, with the system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace yeb::os {

class OsError : public std::runtime_error {
public:
    explicit OsError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
    // The errno value behind it; 0 when none.
    int code() const { return code_; }

private:
    int code_;
};

// "what: strerror(err)".
[[noreturn]] void throw_errno(const std::string& what, int err);

}  // namespace yeb::os
