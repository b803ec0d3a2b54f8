// The error every store operation throws. A damaged store file is moved aside (kept,
// never overwritten) and reported with both names; the store then starts empty.
#pragma once

#include <stdexcept>
#include <string>

namespace yeb::store {

class StoreError : public std::runtime_error {
public:
    enum class Kind {
        Io,       // the file could not be read or written
        Corrupt,  // the file is damaged; `aside` names where it was kept
        BadName,  // a key, section or value name that the store cannot hold
        Denied,   // no right to change the file
    };
    StoreError(Kind kind, std::string file, const std::string& message, std::string aside = {})
        : std::runtime_error(message), kind_(kind), file_(std::move(file)), aside_(std::move(aside)) {}

    Kind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    const std::string& aside() const { return aside_; }

private:
    Kind kind_;
    std::string file_;
    std::string aside_;
};

}  // namespace yeb::store
