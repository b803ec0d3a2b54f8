/*
 * Reads a typed document number by cutting it at the separators of a numbering scheme, and packs
 * the parts into a 17-byte block or unpacks them from one. parse_document_number drops a leading
 * (A) or (S), finds the abbreviation before the first dash in the calling thread's list, locates
 * the element boundaries and then reads each element by its scheme digit. That list must be filled
 * beforehand. Nothing is thrown for a text without a dash or with an unknown abbreviation: the
 * result keeps its zero defaults.
 */
#include "procs/numbering/parser.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"

namespace yeb::numbering {

namespace {

// Characters (code points) of a text, each as its own string.
std::vector<std::string> chars(std::string_view s) {
    std::vector<std::string> out;
    for (auto c : text::chars(s)) out.emplace_back(c);
    return out;
}

// An end past the text is cut to it and from > to gives an empty string, but from must be at least
// 1.
std::string join(const std::vector<std::string>& c, std::size_t from, std::size_t to) {  // 1-based, inclusive
    std::string s;
    for (std::size_t i = from; i <= to && i <= c.size(); ++i) s += c[i - 1];
    return s;
}

// The runtime's conversion: leading digits (after blanks and a sign), 0 when none.
long long number_of(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        // Stopping here keeps the value from overflowing: v was at most 2147483647 before the
        // step, so it is at most 21474836479 after it, well within long long.
        if (v > 2147483647LL) break;
    }
    return neg ? -v : v;
}

// Stricter than number_of: empty text, blanks and signs do not pass.
bool numeric(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A series of digits below 13 is taken as the month and emptied: "03" becomes month 3, while "13"
// and "A" stay a series.
void series_as_month(ParsedNumber& p) {
    if (numeric(p.CSERIA) && number_of(p.CSERIA) < 13) {
        p.LMIESIAC = static_cast<BYTE>(number_of(p.CSERIA));
        p.CSERIA.clear();
    }
}

}  // namespace

std::string ParsedNumber::to_block() const {
    std::string b(17, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, static_cast<std::uint16_t>(LTYP), 2);
    put(2, static_cast<std::uint16_t>(LROK), 2);
    put(4, LMIESIAC, 1);
    // At most five bytes are copied, which leaves byte 10 zero after even a full series.
    const std::string s = CSERIA.substr(0, std::min<std::size_t>(CSERIA.size(), 5));
    std::copy(s.begin(), s.end(), b.begin() + 5);
    put(11, static_cast<std::uint32_t>(LNUMER), 4);
    put(15, static_cast<std::uint16_t>(LLP), 2);
    return b;
}

ParsedNumber ParsedNumber::from_block(const std::string& blk) {
    std::string b = blk;
    // A short block is filled with blanks, not zeros, so missing fields read as 0x20 bytes: an
    // empty block gives month 32 and a series of five blanks. A longer one is cut to 17.
    b.resize(17, ' ');
    const auto get = [&](std::size_t at, std::size_t n) {
        std::uint32_t v = 0;
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set
        // all the higher bits.
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        return v;
    };
    ParsedNumber p;
    p.LTYP = static_cast<SHORT>(static_cast<std::uint16_t>(get(0, 2)));
    p.LROK = static_cast<SHORT>(static_cast<std::uint16_t>(get(2, 2)));
    p.LMIESIAC = static_cast<BYTE>(get(4, 1));
    for (std::size_t i = 5; i < 10 && b[i] != '\0'; ++i) p.CSERIA += b[i];
    p.LNUMER = static_cast<LONG>(get(11, 4));
    p.LLP = static_cast<SHORT>(static_cast<std::uint16_t>(get(15, 2)));
    return p;
}

ParsedNumber parse_document_number(std::string_view input, std::string_view scheme_text) {
    ParsedNumber p;
    std::string t(input);
    // The mark is matched in either case. Both marks are removed, but only (A) also changes the
    // kind below.
    const std::string head = text::upper(text::cut(t, 3));
    const bool archival = head == "(A)";
    if (archival || head == "(S)") t = text::sub(t, 4, t.size());

    const std::size_t dash = t.find('-');
    if (dash == std::string::npos) return p;
    const std::string abbr = text::cut(text::upper(t.substr(0, dash)), 3);
    const QueueDocEntry* entry = nullptr;
    for (const auto& e : thread_queue_doc())
        if (text::compare_ci(text::clip(e.skrot), abbr) == 0) {
            entry = &e;
            break;
        }
    if (entry == nullptr) return p;

    p.LTYP = number_kind_of(entry->gidTyp);
    if (archival) {
        if (p.LTYP == 1) p.LTYP = 12;
        else if (p.LTYP == 3 || p.LTYP == 22) p.LTYP = 13;
    }

    // Padding lets the loops index seven scheme places even for a shorter scheme; len then ends at
    // the last one in use, 5 for "1/4/5".
    const auto sc = chars(text::pad(scheme_text, 7));
    std::size_t len = 7;
    while (len > 0 && sc[len - 1] == " ") --len;

    // Positions are counted in characters, not bytes, so a Polish letter in the series does not
    // shift the boundaries.
    const auto c = chars(text::clip(t));
    std::size_t b[6];
    b[1] = chars(t.substr(0, dash)).size() + 1;
    b[5] = c.size() + 1;
    // Boundaries after the scheme's last separator are not given by it: such an element
    // runs to the end of the text.
    b[2] = b[3] = b[4] = b[5];
    // b[1] is the dash and b[5] is one past the end. For "FS-12/24" under "1/4/5/7", b[1] is 3,
    // the first slash gives b[2] = 6, and the two that are not found give b[3] = b[4] = 9. The
    // elements are then 4 to 5, "12", and 7 to 8, "24"; series and month are empty and skipped.
    for (std::size_t k = 2; k <= 6 && k <= len; k += 2) {
        const std::size_t from = b[k / 2];
        std::size_t at = b[5];
        for (std::size_t i = from + 1; i <= c.size(); ++i)
            if (c[i - 1] == sc[k - 1]) {
                at = i;
                break;
            }
        b[k / 2 + 1] = at;
    }
    for (std::size_t k = 1; k <= 7 && k <= len; k += 2) {
        const std::string& code = sc[k - 1];
        const std::size_t from = b[(k + 1) / 2] + 1;
        const std::size_t to = b[(k + 1) / 2 + 1] - 1;
        if (from > to || to > c.size()) continue;
        const std::string span = join(c, from, to);
        if (code == "1" || code == "2") {
            p.LNUMER = static_cast<LONG>(number_of(span));
        } else if (code == "3" || code == "4") {
            long long y = number_of(span);
            // Two-digit years cover 1990 to 2089: 24 gives 34 + 1990 = 2024, and 90 wraps to 0 and
            // gives 1990.
            if (y < 100) y = ((y + 10) % 100) + 1990;
            p.LROK = static_cast<SHORT>(y);
        } else if (code == "5") {
            p.CSERIA = text::cut(span, 5);
        } else if (code == "6" || code == "7") {
            p.LMIESIAC = static_cast<BYTE>(number_of(span));
            if (p.LMIESIAC == 0) series_as_month(p);
        }
    }
    // Covers a text with the series left out: "FS-12/24/3" under "1/4/5/7" first reads 3 as the
    // series, then moves it to the month. A scheme without 6 or 7 leaves it as the series.
    const bool has_month_code = std::any_of(sc.begin(), sc.end(), [](const std::string& ch) { return ch == "6" || ch == "7"; });
    if (p.LMIESIAC == 0 && has_month_code) series_as_month(p);
    p.LLP = 127;
    return p;
}

std::string FORMATUJNRDOKSTR_DOTRN(std::string tekst) {
    return parse_document_number(tekst, company_scheme()).to_block();
}

}  // namespace yeb::numbering

YEB_PROC_EXPORT("FORMATUJNRDOKSTR_DOTRN@FSB", yeb::numbering::FORMATUJNRDOKSTR_DOTRN)
