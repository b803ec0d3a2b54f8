/*
 * Decodes and encodes UTF-8 one character at a time and builds counting, cutting, splitting and
 * validation on that single decoder. Because each walk advances through next_char, they agree on
 * where characters lie even in malformed text. Nothing is stored between calls; the position
 * belongs to the caller.
 */
#include "platform/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace yeb::text {

char32_t next_char(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len = 0;
    char32_t c = 0;
    // Smallest code point that needs this many bytes. It rejects overlong forms: E0 80 80 decodes
    // to 0, below 0x800.
    char32_t min = 0;
    // C0 and C1 could only start overlong forms and F5 upward would pass U+10FFFF, so they fall to
    // the last branch with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacementChar;
    }
    if (pos + len > s.size()) {
        ++pos;
        return kReplacementChar;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is given up, so a valid character behind it is not swallowed: E2
            // 82 61 reads as two replacements and then 'a'.
            ++pos;
            return kReplacementChar;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += len;
    return c;
}

void append_char(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) next_char(s, pos);
    return n;
}

std::size_t byte_offset(std::string_view s, std::size_t n) {
    // Every character takes a byte at least: n of them reach past a text of n bytes, and an
    // ASCII run needs no decoding.
    if (n >= s.size()) return s.size();
    std::size_t pos = 0;
    while (pos < n && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
    // In the ASCII run bytes and characters are the same number, so pos is also the count of
    // characters already passed.
    n -= pos;
    while (n > 0 && pos < s.size()) {
        next_char(s, pos);
        --n;
    }
    return pos;
}

bool is_utf8(std::string_view s) {
    std::size_t pos = 0;
    // Most texts are ASCII: eight bytes at a time until the first that is not.
    while (pos + 8 <= s.size()) {
        std::uint64_t w;
        // memcpy reads the eight bytes without requiring the text to be aligned.
        std::memcpy(&w, s.data() + pos, 8);
        // The mask tests the top bit of each byte. On a hit pos stays at the start of the block,
        // and the byte loop below finds the exact place.
        if ((w & 0x8080808080808080ULL) != 0) break;
        pos += 8;
    }
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
    while (pos < s.size()) {
        const std::size_t from = pos;
        // U+FFFD written out is three bytes; a malformed byte reads as it after one.
        if (next_char(s, pos) == kReplacementChar && pos - from != 3) return false;
    }
    return true;
}

std::vector<std::string_view> chars(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t from = pos;
        next_char(s, pos);
        out.push_back(s.substr(from, pos - from));
    }
    return out;
}

std::size_t boundary_before(std::string_view s, std::size_t max_bytes) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Decodes on a copy of the position, so a character that would end past max_bytes is left
        // out whole.
        std::size_t next = pos;
        next_char(s, next);
        if (next > max_bytes) break;
        pos = next;
    }
    return pos;
}

}  // namespace yeb::text
