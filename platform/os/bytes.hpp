// Byte buffers of the os helpers, random bytes from the system, and hex text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yeb::os {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline std::string to_string(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Fills `out` from the kernel's generator (getrandom); throws OsError.
void random_bytes(std::span<std::uint8_t> out);
Bytes random_bytes(std::size_t n);

// Two hex digits a byte (lower case unless `upper`).
std::string to_hex(ByteView b, bool upper = false);
// Either case; nullopt on an odd length or a non-hex character.
std::optional<Bytes> from_hex(std::string_view hex);

}  // namespace yeb::os
