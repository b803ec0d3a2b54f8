// libFuzzer target: the document-number formatter and parser take any block, scheme and
// text without harm; a number text is at most 30 characters without trailing blanks, a
// parsed number is its 17-byte block, and a number formatted under the company's usual
// schemes reads back as the same number, year, month and series.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cmake/fuzz_check.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "procs/numbering/parser.hpp"

using yeb::fuzz::check;
namespace nb = yeb::numbering;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool kinds = [] {
        nb::thread_queue_doc() = {{"FS", 2033, "Faktura"}, {"PA", 1521, "Paragon"}, {"ZZ", 2036, "Inna"}};
        return true;
    }();
    (void)kinds;
    // The scheme, the text, the block: separated by 0x01 bytes.
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t a = in.find('\x01');
    const std::size_t b = a == std::string_view::npos ? a : in.find('\x01', a + 1);
    const std::string scheme(in.substr(0, a));
    const std::string number_text(a == std::string_view::npos ? std::string_view() : in.substr(a + 1, b - a - 1));
    const std::string block(b == std::string_view::npos ? std::string_view() : in.substr(b + 1));

    for (const std::optional<yeb::SHORT> kind : {std::optional<yeb::SHORT>(), std::optional<yeb::SHORT>(2033),
                                                 std::optional<yeb::SHORT>(static_cast<yeb::SHORT>(size * 131))}) {
        const std::string shown = nb::FORMATUJNUMERDOKUMENTU(block, kind, yeb::SHORT{0}, scheme);
        check(yeb::text::char_count(shown) <= 30);
        check(yeb::text::clip(shown).size() == shown.size());
    }
    check(nb::parse_document_number(number_text, scheme).to_block().size() == 17);
    check(nb::parse_document_number(number_text, nb::format_by_scheme(nb::read_number_block(block, {}), scheme))
              .to_block()
              .size() == 17);

    // The parts, from the block's bytes, kept to what a number of the usual schemes holds.
    const auto byte = [&](std::size_t i) { return i < block.size() ? static_cast<unsigned char>(block[i]) : 0u; };
    nb::NumberParts p;
    p.Numer = static_cast<yeb::LONG>((byte(0) | byte(1) << 8 | byte(2) << 16) % 9999999 + 1);
    p.Rok = static_cast<yeb::SHORT>(2000 + byte(3) % 50);
    p.Miesiac = static_cast<yeb::BYTE>(byte(4) % 13);
    for (std::size_t i = 5; i < 10 && i < block.size(); ++i) p.Seria += static_cast<char>('A' + byte(i) % 26);
    // Under a scheme of 5 characters the month follows the series without a place of its
    // own in the scheme: it is not read back, so such a number has none.
    static const char* const kSchemes[] = {"1/4/5/7", "1/3/5/7", "1-4-5-7", "1/3/5", "1/4/5"};
    const std::string usual = kSchemes[size % 5];
    if (usual.size() < 7) p.Miesiac = 0;
    const std::string text = nb::FORMATUJNUMERDOKUMENTU(nb::full_number_block(p), yeb::SHORT{2033}, std::nullopt, usual);
    const nb::ParsedNumber back = nb::parse_document_number(text, usual);
    check(back.LNUMER == p.Numer);
    check(back.LROK == p.Rok);
    check(back.CSERIA == p.Seria);
    check(back.LMIESIAC == p.Miesiac);
    return 0;
}
