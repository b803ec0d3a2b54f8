#include "platform/text/polish.hpp"

#include <array>
#include <cstdint>

#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::text {
namespace {

// The n-th letter of the first half is the upper case of the n-th of the second.
constexpr std::u32string_view kUpperLetters =
    U"ÁÂÄĂĄČÇĆĎĐÉËĚĘÍÎĹĽŁŇŃÔÖŐÓŔŘŠŞŚŤŢÚÜŮŰÝŽŹŻ";
constexpr std::u32string_view kLowerLetters =
    U"áâäăąčçćďđéëěęíîĺľłňńôöőóŕřšşśťţúüůűýžźż";
static_assert(kUpperLetters.size() == 40 && kLowerLetters.size() == 40);

// Collating sequence: the bytes before the letters, then the letters.
constexpr unsigned char kLeadBytes[] = {
    0xA0, 0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29,
    0x2A, 0x2C, 0x2E, 0x2F, 0x3A, 0x3B, 0x3F, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B,
    0x7C, 0x7D, 0x7E, 0xA6, 0xA8, 0xB4, 0xB8, 0xA1, 0xA2, 0xFF, 0xB2, 0xBD, 0x91, 0x92, 0x82,
    0x93, 0x94, 0x84, 0x8B, 0x9B, 0x2B, 0x3C, 0x3D, 0x3E, 0xB1, 0xAB, 0xBB, 0xD7, 0xF7, 0xA4,
    0xA7, 0xA9, 0xAC, 0xAE, 0xB0, 0xB5, 0xB6, 0xB7, 0x86, 0x87, 0x95, 0x85, 0x89,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C,
    0x1D, 0x1E, 0x1F, 0x7F, 0x80, 0x81, 0x83, 0x88, 0x90, 0x98, 0x27, 0x2D, 0xAD, 0x96, 0x97,
};
constexpr std::u32string_view kLetterOrder =
    U"AaÁáÂâÄäĂăĄąBbCcČčÇçĆćDdĎďĐđEeÉéËëĚěĘęFfGgHhIiÍíÎîJjKkLlĹĺĽľŁłMmNnŇňŃńOoÔôÖöŐőÓó"
    U"PpQqRrŔŕŘřSsŠšŞşßŚśTtŤťŢţ™UuÚúÜüŮůŰűVvWwXxYyÝýZzŽžŹźŻż";
static_assert(sizeof(kLeadBytes) + kLetterOrder.size() == 255);

struct Tables {
    std::array<std::uint8_t, 256> rank{};     // byte -> position in the sequence
    std::array<std::uint8_t, 256> rank_ci{};  // byte -> position of its upper case
    std::array<std::uint8_t, 256> up{};       // byte -> byte of the upper case
    std::array<std::uint8_t, 256> low{};
};

const Tables& tables() {
    static const Tables t = [] {
        Tables t{};
        unsigned r = 1;
        for (unsigned char b : kLeadBytes) t.rank[b] = static_cast<std::uint8_t>(r++);
        for (char32_t c : kLetterOrder)
            t.rank[static_cast<unsigned char>(cp1250_byte(c))] = static_cast<std::uint8_t>(r++);
        for (unsigned b = 0; b < 256; ++b) t.up[b] = t.low[b] = static_cast<std::uint8_t>(b);
        for (unsigned b = 'a'; b <= 'z'; ++b) {
            t.up[b] = static_cast<std::uint8_t>(b - 32);
            t.low[b - 32] = static_cast<std::uint8_t>(b);
        }
        for (std::size_t i = 0; i < kUpperLetters.size(); ++i) {
            const auto u = static_cast<std::uint8_t>(cp1250_byte(kUpperLetters[i]));
            const auto l = static_cast<std::uint8_t>(cp1250_byte(kLowerLetters[i]));
            t.up[l] = u;
            t.low[u] = l;
        }
        for (unsigned b = 0; b < 256; ++b) t.rank_ci[b] = t.rank[t.up[b]];
        return t;
    }();
    return t;
}

std::string map_case(std::string_view s, char32_t (*f)(char32_t)) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) append_char(out, f(next_char(s, pos)));
    return out;
}

// Rank of the character at pos (advancing it); case-folded when ci.
unsigned next_rank(std::string_view s, std::size_t& pos, bool ci) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    const Tables& t = tables();
    if (b0 < 0x80) {
        ++pos;
        return ci ? t.rank_ci[b0] : t.rank[b0];
    }
    const char32_t c = next_char(s, pos);
    const int b = cp1250_byte(c);
    if (b < 0) return 256 + static_cast<unsigned>(c);
    return ci ? t.rank_ci[b] : t.rank[b];
}

int compare(std::string_view a, std::string_view b, bool ci) {
    a = clip(a);
    b = clip(b);
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Equal ASCII bytes (the common case) need no table.
        if (a[i] == b[j] && static_cast<unsigned char>(a[i]) < 0x80) {
            ++i, ++j;
            continue;
        }
        const unsigned ra = next_rank(a, i, ci);
        const unsigned rb = next_rank(b, j, ci);
        if (ra != rb) return ra < rb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

char32_t upper_char(char32_t c) {
    const int b = cp1250_byte(c);
    return b < 0 ? c : cp1250_char(tables().up[static_cast<unsigned>(b)]);
}

char32_t lower_char(char32_t c) {
    const int b = cp1250_byte(c);
    return b < 0 ? c : cp1250_char(tables().low[static_cast<unsigned>(b)]);
}

std::string upper(std::string_view s) { return map_case(s, upper_char); }
std::string lower(std::string_view s) { return map_case(s, lower_char); }

int compare_ci(std::string_view a, std::string_view b) { return compare(a, b, true); }
int compare_cs(std::string_view a, std::string_view b) { return compare(a, b, false); }

unsigned collation_rank(char32_t c) {
    const int b = cp1250_byte(c);
    return b < 0 ? 256 + static_cast<unsigned>(c) : tables().rank[static_cast<unsigned>(b)];
}

std::string sort_key_ci(std::string_view s) {
    s = clip(s);
    std::string key;
    key.reserve(s.size() + 1);
    // One byte per character of the code page: its folded rank, at most 254 (the only
    // rank 255, the last letter, folds to its upper case), so 0xFF can announce a
    // character outside the code page, followed by three bytes of its code point.
    for (std::size_t pos = 0; pos < s.size();) {
        const unsigned r = next_rank(s, pos, true);
        if (r < 255) {
            key.push_back(static_cast<char>(r));
        } else {
            const unsigned c = r - 256;
            key.push_back(static_cast<char>(0xFF));
            key.push_back(static_cast<char>((c >> 16) & 0xFF));
            key.push_back(static_cast<char>((c >> 8) & 0xFF));
            key.push_back(static_cast<char>(c & 0xFF));
        }
    }
    return key;
}

}  // namespace yeb::text
