// UTF-8 walking: text inside the system is UTF-8; a malformed byte reads as U+FFFD and
// moves on by one byte, so every walk terminates and nothing is lost silently twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yeb::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character at `pos` and moves `pos` past it (pos < s.size()).
char32_t next_char(std::string_view s, std::size_t& pos);

// Appends `c` as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void append_char(std::string& out, char32_t c);

// Number of characters (code points).
std::size_t char_count(std::string_view s);

// Byte offset of the character number `n` (0-based), or s.size() when s is shorter.
std::size_t byte_offset(std::string_view s, std::size_t n);

// True when every byte belongs to a well-formed UTF-8 character.
bool is_utf8(std::string_view s);

// Each character as next_char walks it: a malformed byte is a character of its own, so
// these pieces are exactly char_count(s) and rejoin to s.
std::vector<std::string_view> chars(std::string_view s);

// Length of the longest prefix of at most `max_bytes` bytes that ends where a character
// ends (as next_char walks s).
std::size_t boundary_before(std::string_view s, std::size_t max_bytes);

}  // namespace yeb::text
