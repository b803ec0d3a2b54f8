// TGID, the identifier of every object: 12 bytes, little-endian, no padding.
//   offset 0 GIDTyp SHORT, 2 GIDFirma LONG, 6 GIDNumer LONG, 10 GIDLp SHORT (0 = header)
// A procedure that takes a GID as text takes these 12 bytes in a STRING.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::shared {

struct TGID {
    static constexpr std::size_t kSize = 12;
    using Bytes = std::array<std::uint8_t, kSize>;

    SHORT GIDTyp = 0;
    LONG GIDFirma = 0;
    LONG GIDNumer = 0;
    SHORT GIDLp = 0;

    constexpr Bytes to_bytes() const {
        Bytes b{};
        put(b, 0, static_cast<std::uint16_t>(GIDTyp), 2);
        put(b, 2, static_cast<std::uint32_t>(GIDFirma), 4);
        put(b, 6, static_cast<std::uint32_t>(GIDNumer), 4);
        put(b, 10, static_cast<std::uint16_t>(GIDLp), 2);
        return b;
    }

    static constexpr TGID from_bytes(const Bytes& b) {
        TGID g;
        g.GIDTyp = static_cast<SHORT>(static_cast<std::uint16_t>(get(b, 0, 2)));
        g.GIDFirma = static_cast<LONG>(get(b, 2, 4));
        g.GIDNumer = static_cast<LONG>(get(b, 6, 4));
        g.GIDLp = static_cast<SHORT>(static_cast<std::uint16_t>(get(b, 10, 2)));
        return g;
    }

    // The 12 bytes as a STRING value (always 12 bytes, never clipped).
    std::string to_string() const {
        const Bytes b = to_bytes();
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }

    // A shorter text reads as the STRING(12) that holds it, blank-padded, so a value
    // whose trailing blank bytes were clipped comes back unchanged; bytes past 12 are ignored.
    static TGID from_string(std::string_view s) {
        Bytes b;
        b.fill(0x20);
        for (std::size_t i = 0; i < kSize && i < s.size(); ++i) b[i] = static_cast<std::uint8_t>(s[i]);
        return from_bytes(b);
    }

    friend constexpr bool operator==(const TGID&, const TGID&) = default;

private:
    static constexpr void put(Bytes& b, std::size_t at, std::uint32_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    static constexpr std::uint32_t get(const Bytes& b, std::size_t at, std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
        return v;
    }
};

}  // namespace yeb::shared
