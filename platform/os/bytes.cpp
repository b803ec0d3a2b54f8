/*
 * Fills buffers with random bytes from the kernel and converts bytes to hex text and back. The
 * overload taking a size allocates a buffer and passes it to the one taking a span, where the
 * system calls are made. The hex functions keep no state, and from_hex reads whatever to_hex
 * writes, in either case.
 */
#include "platform/os/bytes.hpp"

#include <cerrno>
#include <sys/random.h>

#include "platform/os/error.hpp"

namespace yeb::os {

void random_bytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // The call may deliver fewer bytes than asked, so each turn requests only the remainder.
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno("getrandom", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

Bytes random_bytes(std::size_t n) {
    Bytes b(n);
    random_bytes(b);
    return b;
}

std::string to_hex(ByteView b, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    for (std::uint8_t c : b) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Bytes> from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        // One bad digit drops the whole result; no partial bytes are returned.
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

}  // namespace yeb::os
