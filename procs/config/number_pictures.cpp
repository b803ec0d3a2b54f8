/*
 * Rewrites "@N" number pictures to the configured separators and decimal places, rounds values to
 * those places, and picks the colours that mark a rounded value. Each exported procedure takes one
 * NumberStyle copy from the configuration group and hands it to rewrite_picture, round_for_kind or
 * both, which work from their arguments alone. rewrite_picture first measures the original
 * picture, then replaces separators and places, and last resizes the width from those first
 * measurements, so the order matters. The formatting procedure rounds before it formats, with the
 * same style for both.
 */
#include "procs/config/number_pictures.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/num/decimal.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::size_t kPictureWidth = 512;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII letters only, so the bytes of multi-byte UTF-8 characters in a picture's literal text pass
// unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `what` (upper-case ASCII) in `s` from `from`, without regard to case.
std::size_t find_nocase(std::string_view s, std::string_view what, std::size_t from = 0) {
    if (what.size() > s.size()) return npos;
    for (std::size_t i = from; i + what.size() <= s.size(); ++i) {
        bool hit = true;
        // Only `s` is folded: a lower-case letter in `what` would never match.
        for (std::size_t k = 0; k < what.size() && hit; ++k) hit = upper(s[i + k]) == what[k];
        if (hit) return i;
    }
    return npos;
}

bool blank_separator(std::string_view s) { return text::clip(s).empty(); }

// Blank and comma both give an empty symbol; rewrite_picture tells them apart by thousands_blank
// and writes the blank as "_" itself. A separator with no symbol of its own falls back to "_".
std::string grouping_symbol(std::string_view thousands) {
    if (blank_separator(thousands) || thousands == ",") return "";
    if (thousands == ".") return ".";
    return "_";
}

// Everything but "." and a lower-case "v" becomes the backquote, the comma included.
std::string decimal_symbol(std::string_view decimal) {
    if (decimal == ".") return ".";
    if (decimal == "v") return "v";
    return "`";
}

struct Combination {
    std::string_view text;
    std::size_t at = npos;
};

// The first of the combinations, in their order, that occurs from `from` on.
std::optional<Combination> find_combination(std::string_view s, std::size_t from) {
    // Order outranks position. The pairs come first so that a grouping character is replaced
    // together with its decimal symbol: in "@n10_.2" a bare "." would match too and leave the "_"
    // behind.
    static constexpr std::array<std::string_view, 5> kOrder{"_.", "_`", ".`", ".", "`"};
    if (from == npos) return std::nullopt;
    for (std::string_view c : kOrder)
        if (std::size_t p = s.find(c, from); p != npos) return Combination{c, p};
    return std::nullopt;
}

// The prefix ("@N-" when the text has one, else the first "@N") and where it ends.
std::size_t after_prefix(std::string_view s) {
    if (std::size_t m = find_nocase(s, "@N-"); m != npos) return m + 3;
    if (std::size_t n = find_nocase(s, "@N"); n != npos) return n + 2;
    return npos;
}

}  // namespace

NumberStyle current_number_style() {
    return shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) {
        NumberStyle s;
        s.thousands = g.SeparatorTysiecy.str();
        s.decimal = g.SeparatorDziesietny.str();
        s.places_kind1 = g.MiejscaDziesietneRodzaj1;
        s.places_kind2 = g.MiejscaDziesietneRodzaj2;
        s.mark_rounded = g.OznaczajZaokraglone;
        s.rounded_colour = g.KolorZaokraglonych;
        return s;
    });
}

// With blank thousands, a comma and two places for kind 1, "@n-15.4" has room 15 - 4 - 1 - 1 = 9.
// The separators and places turn it into "@n-15`2", the blank grouping into "@n-_15`2", and the
// width drops by 9 / 4 = 2, giving "@n-_13`2".
std::string rewrite_picture(std::string_view picture, BYTE rodzaj, const NumberStyle& style) {
    const std::string pic = text::cut(picture, kPictureWidth);
    // A picture of another type, such as a date, is returned without any rewriting.
    if (find_nocase(pic, "@N") == npos) return std::string(text::clip(pic));
    const std::size_t minus_at = find_nocase(pic, "@N-");
    const bool minus = minus_at != npos;
    const std::size_t prefix_at = minus ? minus_at : find_nocase(pic, "@N");

    // Width, places and the room left for the integer digits.
    bool blank_fill = false, zero_fill = false;
    std::size_t i = prefix_at;
    while (i < pic.size() && !is_digit(pic[i])) {
        if (pic[i] == '_') blank_fill = true;
        ++i;
    }
    if (i < pic.size() && pic[i] == '0') zero_fill = true;
    // The cap is applied at every digit, so a long run of digits cannot overflow the long.
    long width = 0;
    for (; i < pic.size() && is_digit(pic[i]); ++i) width = std::min(width * 10 + (pic[i] - '0'), 1000000L);
    while (i < pic.size() && !is_digit(pic[i])) ++i;
    long places = 0;
    for (; i < pic.size() && is_digit(pic[i]); ++i) places = std::min(places * 10 + (pic[i] - '0'), 1000000L);
    const std::size_t scan_end = i;
    // What is left for integer digits and their separators once the places, the decimal symbol and
    // a leading minus have taken their positions.
    long room = width - places - (places > 0 ? 1 : 0) - (minus ? 1 : 0);
    // Literal text after the places shares the width, counted in characters, not bytes: "@n10.2~
    // kg~" has room 10 - 2 - 1 - 3 = 4.
    if (std::size_t last = pic.rfind('~'); last != npos && last >= scan_end) {
        const std::size_t before = last == 0 ? npos : pic.rfind('~', last - 1);
        const std::string_view literal = before == npos ? std::string_view(pic).substr(0, last)
                                                        : std::string_view(pic).substr(before + 1, last - before - 1);
        room -= static_cast<long>(text::char_count(literal));
    }

    const bool thousands_blank = blank_separator(style.thousands);
    const std::string group = grouping_symbol(style.thousands);
    const std::string dec = decimal_symbol(style.decimal);

    // The separators the picture has, outside its literal text.
    std::optional<Combination> comb = find_combination(pic, 0);
    const std::size_t open_tilde = pic.find('~');
    // A match inside the first literal is text, not a separator. In "~Nr.~@n10.2" the point at 3
    // lies between the tildes at 0 and 4, so the search resumes at 4 and finds the one at 9. An
    // unclosed literal leaves no match.
    if (comb && open_tilde != npos && comb->at >= open_tilde) {
        comb = find_combination(pic, open_tilde);
        const std::size_t close_tilde = pic.find('~', open_tilde + 1);
        if (comb && !(close_tilde != npos && comb->at > close_tilde))
            comb = find_combination(pic, close_tilde == npos ? npos : close_tilde);
    }

    std::string work;
    if (comb) {
        work = pic.substr(0, comb->at);
        // Blank grouping is written in one of two places: before the decimal symbol here, or after
        // the prefix below when there is a minus or the decimal is a point. "@n15.4" thus becomes
        // "@n15_`2" for a blank, a comma and two places.
        if (thousands_blank && !minus && style.decimal != ".") work += '_';
        work += group;
        work += dec;
        std::size_t rest = comb->at + comb->text.size();
        // Other kinds keep the picture's own places, copied with the rest of the text.
        if (rodzaj == 1 || rodzaj == 2) {
            work += std::to_string(rodzaj == 1 ? style.places_kind1 : style.places_kind2);
            while (rest < pic.size() && is_digit(pic[rest])) ++rest;
        }
        work += pic.substr(rest);
        const std::size_t h = after_prefix(work);
        if (h != npos) {
            // The "_" after the prefix is added only if absent; in every other style one left from
            // the old picture is dropped.
            if (thousands_blank && (minus || style.decimal == ".")) {
                if (h >= work.size() || work[h] != '_') work.insert(h, "_");
            } else if (h < work.size() && work[h] == '_') {
                work.erase(h, 1);
            }
        }
    } else {
        work = pic;
        const std::size_t first_at = work.find('@');
        if (!thousands_blank) {
            const std::string g = zero_fill ? std::string() : group;
            if (pic.front() == '@') {
                if (!group.empty() && work.find(group) == npos) {
                    const std::size_t t = work.find('~');
                    work.insert(t == npos ? work.size() : t, g);
                }
            } else if (first_at != npos) {
                if (!group.empty()) {
                    // Removed before it is inserted again below, so the symbol is not doubled.
                    if (std::size_t gp = work.find(group); gp != npos && gp > first_at) work.erase(gp, group.size());
                }
                // The symbol must stay ahead of a trailing B: "~x~@n10b" becomes "~x~@n10.b" for a
                // point.
                const std::size_t last_b = work.find_last_of("Bb");
                if (last_b != npos && last_b > work.find('@')) work.insert(last_b, g);
                else work.insert(work.rfind('@'), g);
            }
        } else {
            // An underscore before the "@" belongs to leading text and stays; one after it is
            // moved to just behind the prefix.
            if (std::size_t u = work.find('_'); u != npos && first_at != npos && u > first_at) work.erase(u, 1);
            if (!zero_fill) {
                const std::size_t h = after_prefix(work);
                if (h != npos) work.insert(h, "_");
            }
        }
    }

    // About one position in four of the room goes to group separators, in whole numbers. The width
    // changes only when the picture and the style disagree about blanks: it grows when a "_"
    // picture gets a visible separator and shrinks in the opposite case.
    if (room > 0 && !zero_fill) {
        long new_width = -1;
        if (blank_fill && !thousands_blank) new_width = width + room / 4;
        else if (!blank_fill && thousands_blank) new_width = width - room / 4;
        if (new_width >= 0) {
            // Searching from the prefix keeps digits in leading literal text from being taken for
            // the width.
            std::size_t d = find_nocase(work, "@N");
            if (d != npos) {
                while (d < work.size() && !is_digit(work[d])) ++d;
                std::size_t e = d;
                while (e < work.size() && is_digit(work[e])) ++e;
                if (d < work.size()) work.replace(d, e - d, std::to_string(new_width));
            }
        }
    }
    return std::string(text::clip(work));
}

namespace {

// The value rounded to the kind's places, and whether that changed it.
struct Rounded {
    double value = 0;
    bool changed = false;
};

Rounded round_value(double x, BYTE rodzaj, const NumberStyle& style) {
    // Any kind other than 1 rounds to places_kind2, and the places are capped at the scale the
    // decimal type can hold.
    const int places = std::min<int>(rodzaj == 1 ? style.places_kind1 : style.places_kind2, num::Decimal::kMaxScale);
    // A value with no decimal form is returned as it came and is not marked; the overflow below
    // ends the same way.
    const auto exact = num::Decimal::from_double(x);
    if (!exact) return {x, false};
    try {
        // At two places 1.234 becomes 1.23 and counts as changed, while 1.230001 also becomes 1.23
        // but does not, since both are 1.23000 at five places.
        const num::Decimal r = exact->round(places);
        // A difference that vanishes at the fifth place does not count.
        return {r.to_double(), r.round(5) != exact->round(5)};
    } catch (const std::overflow_error&) {
        return {x, false};
    }
}

void set_colours(bool changed, LONG& kolorTekstu, LONG& kolorTla, std::optional<LONG> kolor,
                 const NumberStyle& style) {
    // Both colours are set on either path, so the caller's old values never remain. The mark takes
    // precedence over `kolor`.
    if (changed && style.mark_rounded != 0) {
        kolorTekstu = kolorTla = style.rounded_colour;
    } else {
        kolorTekstu = kolor.value_or(-1);
        kolorTla = -1;  // the list's own colour
    }
}

}  // namespace

double round_for_kind(double x, BYTE rodzaj, LONG& kolorTekstu, LONG& kolorTla, std::optional<LONG> kolor,
                      const NumberStyle& style) {
    // The rounded value is returned even when marking is switched off or the change is too small
    // to mark.
    const Rounded r = round_value(x, rodzaj, style);
    set_colours(r.changed, kolorTekstu, kolorTla, kolor, style);
    return r.value;
}

std::string USTAWFORMAT(std::string obraz, BYTE rodzaj) {
    return rewrite_picture(obraz, rodzaj, current_number_style());
}

REAL ZAOKRAGLAJWGKONFIGURACJI(REAL x, BYTE rodzaj, LONG& kolorTekstu, LONG& kolorTla, std::optional<LONG> kolor) {
    return round_for_kind(x, rodzaj, kolorTekstu, kolorTla, kolor, current_number_style());
}

std::string ZAOKRAGLAJWGKONFIGURACJIIFORMATUJ(REAL x, BYTE rodzaj, LONG& kolorTekstu, LONG& kolorTla,
                                              std::optional<std::string> obraz, std::optional<LONG> kolor) {
    // Read once, so a configuration change between the two steps cannot round to one number of
    // places and display another.
    const NumberStyle style = current_number_style();
    const double r = round_for_kind(x, rodzaj, kolorTekstu, kolorTla, kolor, style);
    // A missing or blank picture gets this default, which is then rewritten like any other.
    const std::string picture = obraz && !text::clip(*obraz).empty() ? *obraz : std::string("@n-15.4");
    return num::format_number(r, rewrite_picture(picture, rodzaj, style));
}

}  // namespace yeb::config

YEB_PROC_EXPORT("USTAWFORMAT@FSBUC", yeb::config::USTAWFORMAT)
YEB_PROC_EXPORT("ZAOKRAGLAJWGKONFIGURACJI@FDUCRLRLOL", yeb::config::ZAOKRAGLAJWGKONFIGURACJI)
YEB_PROC_EXPORT("ZAOKRAGLAJWGKONFIGURACJIIFORMATUJ@FDUCRLRLOSBOL",
                yeb::config::ZAOKRAGLAJWGKONFIGURACJIIFORMATUJ)
