// Fixed number forms of the registers kept outside the trade and warehouse headers.
#include <cstdio>
#include <string>

#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"

namespace yeb::numbering {

namespace {

// Builds the printed numbers of registers, either from a packed byte group or from parts that are
// already split. The packed forms first bring the group to a fixed length, then read little-endian
// integers and short NUL-ended texts at fixed offsets, and join them with slashes. The other forms
// take a year, series and number directly and differ in field order, year width and prefix. Many
// results are cut to a length limit and then clipped, so a prefix uses up part of that limit. The
// upper-case functions are exported by name at the end.
std::string digits(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}
// Pads with blanks where digits() pads with zeros: spaced(7, 4) gives three blanks and a 7.
std::string spaced(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*lld", width, v);
    return buf;
}
// The year modulo 100, never negative, with a leading zero.
std::string yy_mod(SHORT year) { return digits(((year % 100) + 100) % 100, 2); }
// The third and fourth characters of the year's text.
std::string yy_text(SHORT year) { return text::sub(std::to_string(year), 3, 2); }
std::string clipped(std::string_view s) { return std::string(text::clip(s)); }
std::string tr(const std::string& s) { return ui::translator().translate_text(s); }
std::string year_of(LONG date) { return std::to_string(time::civil_date(date).year); }

// Each byte passes through unsigned char, otherwise one above 127 would sign-extend and set all
// the higher bits. Bytes 0x34 0x12 read as 0x1234, which is 4660. The caller keeps at + n inside
// the string and n at 4 or less.
std::uint32_t le(const std::string& b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}
// Narrowing through uint16_t keeps the sign of the stored value: bytes FF FF come out as -1, not
// 65535.
SHORT s16(const std::string& b, std::size_t at) { return static_cast<SHORT>(static_cast<std::uint16_t>(le(b, at, 2))); }
LONG s32(const std::string& b, std::size_t at) { return static_cast<LONG>(le(b, at, 4)); }
// Takes at most width - 1 characters, since the last byte of a field belongs to the terminator; a
// field of width 2 therefore yields one character at most. Blanks are kept, so callers clip the
// result.
std::string cstr(const std::string& b, std::size_t at, std::size_t width) {
    std::string s;
    for (std::size_t i = 0; i + 1 < width && b[at + i] != '\0'; ++i) s += b[at + i];
    return s;
}
// A group handed over as a STRING: shorter ones are blank-filled, longer ones cut.
std::string group_of(std::string g, std::size_t n) {
    // The fixed offsets read afterwards rely on this length; without it a short group would be
    // indexed past its end.
    g.resize(n, ' ');
    return g;
}

}  // namespace

// Gives the prefix of a document kind after translation. An unlisted kind returns the question
// marks at once, without going through the translator.
std::string SRTPRFDOK(SHORT kind) {
    const char* p = nullptr;
    switch (kind) {
        case 2048: p = "OT"; break;
        case 2050: p = "ZPA"; break;
        case 2051: p = "ZPK"; break;
        case 2064: p = "AM"; break;
        case 2080: p = "PK"; break;
        case 2096: p = "LT"; break;
        case 2112: p = "WN"; break;
        case 2128: p = "RN"; break;
        case 2144: p = "ZO"; break;
        case 2160: p = "ZM"; break;
        case 2176: p = "OTK"; break;
        case 2192: p = "AMK"; break;
        case 2224: p = "LTK"; break;
        case 2288: p = "ZW"; break;
        case 2304: p = "AK"; break;
        case 2432: p = "MW"; break;
        case 2496: p = "MWK"; break;
        case 2532: p = "RT"; break;
        case 2548: p = "ZMT"; break;
        case 2552: p = "ZKZ"; break;
        case 2556: p = "ZSA"; break;
        case 6208: p = "AMP"; break;
        default: return "???";
    }
    // The cut comes after translation because a translated prefix may be longer than the source
    // text.
    return text::cut(tr(p), 3);
}

// With number 42, a date in 2024 and suffix A, kind 2048 gives "OT 00042/2024/A" when its prefix
// translates to itself. The last slash stays even when the suffix is empty.
std::string SRTSYMDOK(SHORT kind, std::string suffix, LONG date, LONG number) {
    return clipped(SRTPRFDOK(kind)) + " " + digits(number, 5) + "/" + spaced(time::civil_date(date).year, 4) + "/" +
           clipped(suffix);
}

std::string FORMATUJNUMERRATYULR(LONG instalment, LONG date) {
    return std::to_string(instalment) + "/" + year_of(date);
}

// Reads a 16-byte group: two one-character texts at 0 and 2, 16-bit integers at 4 and 6, 32-bit
// integers at 8 and 12. The values A, B, 2024, 5, 123 and 1 give "A/B/2024.05/0000123/1".
std::string FORMATUJNUMERDOKUMENTUISN(std::string group, SHORT) {
    const std::string g = group_of(std::move(group), 16);
    const std::string out = clipped(cstr(g, 0, 2)) + "/" + clipped(cstr(g, 2, 2)) + "/" + spaced(s16(g, 4), 4) + "." +
                            digits(s16(g, 6), 2) + "/" + digits(s32(g, 8), 7) + "/" + digits(s32(g, 12), 1);
    return clipped(text::cut(out, 30));
}

// Reads a 12-byte group: the year at 0, a series of up to five characters at 2 and the number at
// 8. Number 15 of 2024 in series ABC gives "IMT-15/2024/ABC"; an empty series drops its slash too.
std::string FORMATUJNUMERDOKUMENTUIMT(std::string group) {
    frame::ProcedureFrame f("FormatujNumerDokumentuIMT");
    if (!f) return {};
    const std::string g = group_of(std::move(group), 12);
    const std::string series = clipped(cstr(g, 2, 6));
    std::string out = "IMT-" + std::to_string(s32(g, 8)) + "/" + std::to_string(s16(g, 0));
    if (!series.empty()) out += "/" + series;
    return clipped(text::cut(out, 39));
}

// Reads the year at 2, the series at 5 and the number at 11 of a 17-byte group. Number 7 of 2024
// in series AB with instalment 3 dated 2024 gives "UML-7/2024/AB 3/2024".
std::string FORMATUJNUMERDOKUMENTUUML(std::string blok, std::optional<LONG> instalment, std::optional<LONG> date) {
    frame::ProcedureFrame f("FormatujNumerDokumentuUML");
    if (!f) return {};
    const std::string g = group_of(std::move(blok), 17);
    const std::string series = clipped(cstr(g, 5, 6));
    std::string out = "UML-" + std::to_string(s32(g, 11)) + "/" + std::to_string(s16(g, 2));
    if (!series.empty()) out += "/" + series;
    // The date matters only together with an instalment; an instalment without a date is formatted
    // with date 0.
    if (instalment) out += " " + FORMATUJNUMERRATYULR(*instalment, date.value_or(0));
    return clipped(text::cut(out, 39));
}

// The two forms order the fields differently. Number 12 of 2024 in series A is "12/2024/A" in the
// hr form and "24/A/12" otherwise.
std::string reminder_number(const RegisterParts& r, bool hr_form) {
    const std::string series = clipped(r.series);
    std::string out;
    if (hr_form) {
        out = std::to_string(r.number) + "/" + text::cut(std::to_string(r.year), 4);
        if (!series.empty()) out += "/" + series;
    } else {
        out = yy_mod(r.year);
        if (!series.empty()) out += "/" + series;
        out += "/" + std::to_string(r.number);
    }
    // Kinds other than these two get no prefix. It is added before the cut, so it counts towards
    // the 19 characters.
    if (r.kind == 2832) out = "NO-" + out;
    else if (r.kind == 2833) out = "UP-" + out;
    return clipped(text::cut(out, 19));
}

// Number 15 of 2024 in series ABC gives "PRG-24/ABC/15" for kind 7942 and "PRK-24/ABC/15" for
// other kinds. The payment flag puts "KF " in front, inside the same limit of 20.
std::string prolongation_number(const RegisterParts& r, bool payment_flag) {
    std::string out = r.kind == 7942 ? "PRG-" : "PRK-";
    out += yy_text(r.year) + "/";
    const std::string series = clipped(text::cut(r.series, 5));
    if (!series.empty()) out += series + "/";
    out += std::to_string(r.number);
    if (payment_flag) out = "KF " + out;
    return clipped(text::cut(out, 20));
}

// The series keeps its place even when empty, so two slashes then stand side by side, and the
// result has no length limit.
std::string schedule_number(const RegisterParts& r) {
    return std::string(r.kind == 7684 ? "PRP" : "PRW") + "-" + std::to_string(r.year) + "/" + clipped(r.series) + "/" +
           std::to_string(r.number);
}

std::string internal_order_number(LONG number, SHORT year) {
    return clipped("ZL " + std::to_string(number) + "/" + std::to_string(year));
}

// For 2024, symbol KASA and number 7 this gives "RKB-2024/KASA/7" in the hr form and
// "RKB-24/KASA/7" otherwise.
std::string cash_report_number(SHORT year, std::string_view symbol, LONG number, bool hr_form) {
    const std::string out = "RKB-" + (hr_form ? std::to_string(year) : yy_mod(year)) + "/" + clipped(symbol) + "/" +
                            std::to_string(number);
    return clipped(text::cut(out, 20));
}

// Kind 2, year 2024 and number 7 give "BOK/24/7" when the prefix translates to itself. A kind
// outside 1 to 4 still yields a number, with a question mark as its prefix.
std::string opening_balance_number(BYTE kind, SHORT year, LONG number) {
    const char* w = kind == 1 ? "BO" : kind == 2 ? "BOK" : kind == 3 ? "BOA" : kind == 4 ? "BOAK" : "?";
    return tr(w) + "/" + yy_text(year) + "/" + std::to_string(number);
}

std::string compensation_number(const RegisterParts& r) {
    std::string out = "KMP-" + std::to_string(r.year) + "/";
    const std::string series = clipped(r.series);
    if (!series.empty()) out += series + "/";
    out += std::to_string(r.number);
    return clipped(text::cut(out, 19));
}

// For kinds 4145 and 4146 the prefix depends on whether the company equals hr_main_company(); for
// 4144 it does not. Other kinds get no prefix.
std::string memorial_number(SHORT kind, std::string_view series, LONG period, LONG number, LONG company) {
    const bool customer = company == hr_main_company();
    std::string out;
    if (kind == 4144) out = "NM-";
    else if (kind == 4145) out = customer ? "NMU-" : "UNM-";
    else if (kind == 4146) out = customer ? "NUK-" : "UNK-";
    const std::string s = clipped(series);
    if (!s.empty()) out += s + "/";
    // The period carries the year times 100 plus the month: 202405 splits into 2024 and 05.
    out += digits(period / 100, 4) + "/" + digits(period % 100, 2) + "/" + std::to_string(number);
    return clipped(text::cut(out, 40));
}

// Prints b before a: number 12 with a = 2024 and b = 5 gives "LP-12 5/2024" for kind 2976, and the
// LPK- prefix for any other kind.
std::string pik_number(SHORT kind, SHORT a, SHORT b, LONG number) {
    const std::string out = std::string(kind == 2976 ? "LP-" : "LPK-") + std::to_string(number) + " " +
                            std::to_string(b) + "/" + std::to_string(a);
    return clipped(text::cut(out, 40));
}

}  // namespace yeb::numbering

// The letters after the @ follow the parameters in order: S for SHORT, L for LONG, SB for a
// string, with O before an optional one. A changed parameter list therefore needs a changed name
// here.
YEB_PROC_EXPORT("SRTPRFDOK@FS", yeb::numbering::SRTPRFDOK)
YEB_PROC_EXPORT("SRTSYMDOK@FSSBLL", yeb::numbering::SRTSYMDOK)
YEB_PROC_EXPORT("FORMATUJNUMERRATYULR@FLL", yeb::numbering::FORMATUJNUMERRATYULR)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUISN@FSBS", yeb::numbering::FORMATUJNUMERDOKUMENTUISN)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUIMT@FSB", yeb::numbering::FORMATUJNUMERDOKUMENTUIMT)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUUML@FSBOLOL", yeb::numbering::FORMATUJNUMERDOKUMENTUUML)
