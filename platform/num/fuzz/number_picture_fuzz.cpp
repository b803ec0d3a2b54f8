// libFuzzer target: any picture and any value format without harm; a number picture shows
// exactly its width, and what it shows reads back as the value it shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmake/fuzz_check.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/text/utf8.hpp"

using yeb::fuzz::check;
namespace num = yeb::num;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    // The picture, a 0x01 byte, the value's text.
    const auto cut = in.find('\x01');
    const std::string_view picture = in.substr(0, cut);
    const std::string_view value_text = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
    const num::Decimal value = num::Decimal::parse(value_text).value_or(num::Decimal::from_units(
        static_cast<long long>(size) * 7919 - 400000, static_cast<int>(size % 6)));
    const std::string shown = num::format_number(value, picture);
    num::deformat_number(shown, picture);
    num::deformat_number(value_text, picture);
    if (auto p = num::parse_number_picture(picture); p && p->width < 4096) {
        const std::string exact = num::format_number(value, *p);
        check(yeb::text::char_count(exact) == static_cast<std::size_t>(p->width));
        // A value that does not fit shows "#" in every place (nothing in a width of 0).
        const bool fits = !exact.empty() && exact.find('#') == std::string::npos;
        if (fits && p->prefix.empty() && p->suffix.empty()) {
            const auto back = num::deformat_number(exact, *p);
            check(back.has_value() && *back == value.round(p->places));
        }
    }
    return 0;
}
