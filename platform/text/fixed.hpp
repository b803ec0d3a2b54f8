// Fixed-width texts of the runtime: a STRING(n) holds n characters, a CSTRING(n) n-1.
// Widths count characters (code points), never bytes; cutting never splits a character.
// Blanks are U+0020. Values are kept clipped; pad only where a fixed width is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yeb::text {

// Trailing blanks cut.
std::string_view clip(std::string_view s);

// The first n characters.
std::string cut(std::string_view s, std::size_t n);

// Exactly n characters: cut, or blank-padded at the right.
std::string pad(std::string_view s, std::size_t n);

// What a STRING(n) / CSTRING(n) field keeps of s, clipped.
std::string string_value(std::string_view s, std::size_t n);
std::string cstring_value(std::string_view s, std::size_t n);

// Characters from the 1-based position `start`, at most `len` of them (empty past the end).
std::string sub(std::string_view s, std::size_t start, std::size_t len);

// Width n, text moved to the left / right edge / centre (extra blank of the centre goes
// to the right); blanks around the text are not counted, a longer text is cut.
std::string left(std::string_view s, std::size_t n);
std::string right(std::string_view s, std::size_t n);
std::string centre(std::string_view s, std::size_t n);

// Character comparison (by code point) with trailing blanks ignored: <0, 0, >0.
int compare_clipped(std::string_view a, std::string_view b);
bool equal_clipped(std::string_view a, std::string_view b);

// Every occurrence of `from`, left to right, without rescanning what was put in;
// an empty `from` changes nothing.
void replace_all(std::string& target, std::string_view from, std::string_view to);

// The common library's entry point for replace_all.
void STRINGREPLACE(std::string& target, std::string_view old_text, std::string_view new_text);

}  // namespace yeb::text
