// Numbers of accounting entries, journal entries, declarations and statistical reports.
#include <cstdio>
#include <string>

#include "platform/text/fixed.hpp"
#include "procs/numbering/formatters.hpp"

namespace yeb::numbering {

namespace {

// The width is a minimum: a longer value comes out whole, and a minus sign takes one of the
// places, so -5 at width 4 gives "-005".
std::string digits(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}
std::string clipped(std::string_view s) { return std::string(text::clip(s)); }

// Stands for a '%' inside a value put into the template, so that a value is never read
// as a code (a label "%B" would otherwise be replaced by itself for ever).
constexpr char kValuePercent = '\x01';

// format_journal turns the marker back into '%' once no codes are left.
std::string value(std::string s) {
    for (char& c : s)
        if (c == '%') c = kValuePercent;
    return s;
}

// Removes the code at `at` with the character before it (the code alone when first).
void remove_code(std::string& t, std::size_t at) {
    // The character in front is the separator that belonged to the missing part: "/%n/%l" becomes
    // "/%n", with no slash left hanging. At position 0 there is none to take.
    if (at == 0) t.erase(0, 2);
    else t.erase(at - 1, 3);
}

std::string mm(SHORT m) { return digits(m, 2); }
std::string yyyy(SHORT y) { return digits(y, 4); }

}  // namespace

std::string format_journal(std::string_view templ, const JournalParts& j) {
    std::string t = text::cut(templ, 50);
    const bool no_line = j.line == 0 || j.no_line != 0;
    for (;;) {
        std::size_t at = std::string::npos;
        char code = 0;
        for (const char c : {'R', 'r', 'M', 'm', 'D', 'd', 'N', 'n', 'L', 'l', 'K', 'k', 'B', 'b'}) {
            at = t.find(std::string("%") + c);
            if (at != std::string::npos) {
                code = c;
                break;
            }
        }
        // The loop ends because every pass takes at least one '%' out of the text and the inserted
        // values bring none in.
        if (code == 0) break;
        std::string v;
        switch (code) {
            case 'R': v = std::to_string(j.year); break;
            // The remainder of a negative year is negative in C++; adding 100 keeps the result
            // within 0 to 99.
            case 'r': v = digits(((j.year % 100) + 100) % 100, 2); break;
            case 'M': v = digits(j.month, 2); break;
            case 'm': v = std::to_string(j.month); break;
            case 'D': v = digits(j.day, 2); break;
            case 'd': v = std::to_string(j.day); break;
            case 'N': v = digits(j.number, 6); break;
            case 'n': v = std::to_string(j.number); break;
            case 'L':
            case 'l':
                if (no_line) {
                    remove_code(t, at);
                    // Goes on with the outer loop, skipping the replacement below: the text has
                    // changed, so `at` no longer points to a code.
                    continue;
                }
                v = code == 'L' ? digits(j.line, 4) : std::to_string(j.line);
                break;
            case 'K':
            case 'k': v = clipped(j.symbol); break;
            case 'B':
            case 'b':
                if (text::clip(j.label).empty()) {
                    remove_code(t, at);
                    continue;
                }
                v = "(" + j.label + ")";
                break;
        }
        t.replace(at, 2, value(v));
        // The limit holds after every replacement, so a long value can push codes not yet handled
        // out of the text.
        t = text::cut(t, 50);
    }
    for (char& c : t)
        if (c == kValuePercent) c = '%';
    return clipped(t);
}

// Kind 7691 builds the text from the definition's symbol and ignores the correction mark; other
// kinds go by `type`, and an unlisted type gives an empty text.
std::string declaration_number(const DeclarationParts& d, std::string_view definition_symbol) {
    const std::string K = d.correction == 1 ? " - korekta" : "";
    std::string out;
    if (d.gid_kind == 7691) {
        out = clipped(definition_symbol);
        // Type 606 alone carries a period letter: symbol "X", month 3 of 2024, number 7 gives
        // "XM/03/2024/7", or "XK/..." when the flag is set.
        if (d.type == 606) out += d.quarterly == 0 ? "M" : "K";
        out += "/" + mm(d.month) + "/" + yyyy(d.year) + "/" + std::to_string(d.number);
        return clipped(text::cut(out, 40));
    }
    const auto quarter = [&](const char* name) -> std::string {
        static const char* const roman[] = {"I", "II", "III", "IV"};
        // `month` holds a quarter here. A value outside 1 to 4 gives an empty text and never
        // reaches the array.
        if (d.month < 1 || d.month > 4) return {};
        return std::string(name) + " " + roman[d.month - 1] + "/" + yyyy(d.year);
    };
    const auto dra = [&](const char* name) {
        // Padding to eight digits guarantees the positions cut below: 1032024 becomes "01032024"
        // and then "DRA 01/03/2024".
        const std::string id = digits(d.identifier, 8);
        return std::string(name) + " " + id.substr(0, 2) + "/" + id.substr(2, 2) + "/" + id.substr(4) + K;
    };
    switch (d.type) {
        case 1: out = "VAT-7 " + mm(d.month) + "/" + yyyy(d.year); break;
        case 3: out = "PIT-4 " + mm(d.month) + "/" + yyyy(d.year) + K; break;
        case 6: out = "PIT-8A " + mm(d.month) + "/" + yyyy(d.year) + K; break;
        case 11:
        case 14:
        case 17:
        case 18: out = "VAT-UE" + mm(d.month) + "/" + yyyy(d.year); break;
        case 15: out = quarter("VAT-7K"); break;
        case 16: out = quarter("VAT-7D"); break;
        case 24:
        case 25:
        case 26:
        case 27: out = "VAT-27 " + mm(d.month) + "/" + yyyy(d.year); break;
        case 120:
        case 126: out = dra("DRA"); break;
        case 500: out = dra("PPK"); break;
        default: break;
    }
    return clipped(text::cut(out, 40));
}

std::string statistical_report_number(const DeclarationParts& d, std::string_view definition_symbol) {
    if (d.gid_kind != 7691) return {};
    const std::string s = clipped(definition_symbol);
    // The annual form leaves out both month and number.
    const std::string out = d.annual != 0
                                ? s + " (" + yyyy(d.year) + ")"
                                : s + "-" + yyyy(d.year) + "/" + mm(d.month) + "/" + std::to_string(d.number);
    return clipped(text::cut(out, 40));
}

std::string entry_number(SHORT year, std::string_view symbol, SHORT report_kind, LONG report_number,
                         SHORT report_line, BYTE entry_flag, bool hr_form) {
    std::string out;
    if (report_kind == 800) {
        out = (hr_form ? std::to_string(year) : digits(((year % 100) + 100) % 100, 2)) + "/" + clipped(symbol) + "/" +
              std::to_string(report_number);
        if (entry_flag == 1) out += "/RBO";
    } else {
        out = "(bufor) " + clipped(symbol);
    }
    if (report_line != 0) out += "/" + std::to_string(report_line);
    return clipped(text::cut(out, 100));
}

}  // namespace yeb::numbering
