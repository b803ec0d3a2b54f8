// libFuzzer target: every text operation agrees on what a character is, whatever the
// bytes, and the code page conversions keep what they promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmake/fuzz_check.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"

namespace t = yeb::text;

using yeb::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    const auto pieces = t::chars(s);
    check(pieces.size() == t::char_count(s));
    std::string joined;
    for (auto p : pieces) joined += p;
    check(joined == s);
    const std::size_t n = size % 13;
    check(t::chars(t::pad(s, n)).size() == n);
    check(t::char_count(t::cut(s, n)) == std::min(n, pieces.size()));
    check(t::char_count(t::sub(s, 1 + size % 5, n)) <= n);
    const std::size_t b = t::boundary_before(s, n);
    check(b <= n && t::chars(s.substr(0, b)).size() + t::chars(s.substr(b)).size() == pieces.size());
    check(t::byte_offset(s, n) <= s.size());
    // Any bytes read as the code page give UTF-8 that goes back to the same bytes.
    const std::string utf8 = t::cp1250_to_utf8(s);
    check(t::is_utf8(utf8));
    const auto back = t::utf8_to_cp1250(utf8);
    check(back && *back == s);
    if (t::is_utf8(s)) {
        std::string again;
        for (std::size_t pos = 0; pos < s.size();) t::append_char(again, t::next_char(s, pos));
        check(again == s);
    }
    return 0;
}
