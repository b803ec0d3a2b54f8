// The Central European code page (windows-1250) against UTF-8. Used where a value is
// stored or digested as single bytes. The five bytes the code page leaves undefined
// (81 83 88 90 98) travel as the C1 controls of the same value, so any byte string
// survives a round trip.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yeb::text {

// The character of one byte.
char32_t cp1250_char(unsigned char b);

// The byte of one character, or -1 when the code page has no such character.
int cp1250_byte(char32_t c);

std::string cp1250_to_utf8(std::string_view bytes);

// nullopt when some character has no byte in the code page (or the text is not UTF-8).
std::optional<std::string> utf8_to_cp1250(std::string_view text);

}  // namespace yeb::text
