/*
 * Parses number pictures and uses them to show decimals in a fixed width and to read such text
 * back. parse_number_picture turns the picture into a NumberPicture that both directions share;
 * the overloads taking picture text parse it and hand over to those taking the struct. Formatting
 * rounds first and derives sign, blanking and digits from the rounded value, while reading strips
 * the literals and rebuilds a plain number for Decimal::parse.
 */
#include "platform/num/number_picture.hpp"

#include <stdexcept>

#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::num {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "~text~" at pos; false when there is none or it is not closed.
bool read_literal(std::string_view p, std::size_t& pos, std::string& out) {
    // On false pos has not moved, so an unclosed "~" stays in place and makes the picture fail at
    // the caller's next check.
    if (pos >= p.size() || p[pos] != '~') return false;
    const std::size_t close = p.find('~', pos + 1);
    if (close == std::string_view::npos) return false;
    out.assign(p.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return true;
}

int read_number(std::string_view p, std::size_t& pos) {
    int v = 0;
    while (pos < p.size() && is_digit(p[pos])) {
        // Stops growing past 99999, so v is at most 999999 and cannot overflow; further digits are
        // still consumed.
        if (v < 100000) v = v * 10 + (p[pos] - '0');
        ++pos;
    }
    return v;
}

bool is_decimal_symbol(char c) { return c == '.' || c == '`' || c == 'v'; }

char decimal_char(char symbol) { return symbol == '`' ? ',' : symbol; }

std::string hashes(int width) { return std::string(static_cast<std::size_t>(width), '#'); }

}  // namespace

std::optional<NumberPicture> parse_number_picture(std::string_view p) {
    p = text::clip(p);
    NumberPicture pic;
    std::size_t pos = 0;
    if (pos < p.size() && p[pos] == '@') ++pos;
    if (pos >= p.size() || (p[pos] != 'n' && p[pos] != 'N')) return std::nullopt;
    ++pos;
    if (pos < p.size() && p[pos] == '-') {
        pic.minus = true;
        ++pos;
    }
    read_literal(p, pos, pic.prefix);
    bool no_grouping = false;
    if (pos < p.size() && p[pos] == '_') {
        no_grouping = true;
        ++pos;
    }
    if (pos >= p.size() || !is_digit(p[pos])) return std::nullopt;
    // The leading zero is only looked at here and read again as part of the width: "015" means
    // zero fill and width 15.
    pic.zero_fill = p[pos] == '0';
    pic.width = read_number(p, pos);

    // Grouping symbol, then decimal symbol; a lone "." before a digit is the decimal one.
    char group = '\0';
    const char c1 = pos < p.size() ? p[pos] : '\0';
    const char c2 = pos + 1 < p.size() ? p[pos + 1] : '\0';
    // The two-symbol case must come first. In "n13_`2" the "_" groups and the "`" gives a decimal
    // comma, while in "n15.2" a digit follows the "." and makes it the decimal symbol.
    if ((c1 == '.' || c1 == '_') && is_decimal_symbol(c2)) {
        group = c1;
        pic.decimal = decimal_char(c2);
        pos += 2;
    } else if (c1 == '.' && is_digit(c2)) {
        pic.decimal = '.';
        ++pos;
    } else if (c1 == '.' || c1 == '_') {
        group = c1;
        ++pos;
    } else if (c1 == '`' || c1 == 'v') {
        pic.decimal = decimal_char(c1);
        ++pos;
    }
    if (pic.decimal != '\0') {
        pic.places = read_number(p, pos);
        if (pic.places > Decimal::kMaxScale) return std::nullopt;
        // A symbol without places is dropped, so in a parsed picture decimal is set exactly when
        // places is above 0.
        if (pic.places == 0) pic.decimal = '\0';
    }
    if (no_grouping || pic.zero_fill) pic.grouping = '\0';
    else if (group == '.') pic.grouping = '.';
    else if (group == '_') pic.grouping = ' ';
    else pic.grouping = ',';

    read_literal(p, pos, pic.suffix);
    if (pos < p.size() && (p[pos] == 'B' || p[pos] == 'b')) {
        pic.blank_when_zero = true;
        ++pos;
    }
    // Any text left over makes the whole picture invalid, including a second literal that was not
    // closed.
    if (pos != p.size()) return std::nullopt;
    return pic;
}

std::string format_number(const Decimal& value, const NumberPicture& pic) {
    Decimal r;
    try {
        r = value.round(pic.places);
    } catch (const std::overflow_error&) {
        // Adding places can push a large value past 38 digits; it is then shown as one that does
        // not fit.
        return hashes(pic.width);
    }
    // Tested after rounding, so 0.004 with two places counts as zero and is blanked too.
    if (pic.blank_when_zero && r.is_zero()) return std::string(static_cast<std::size_t>(pic.width), ' ');

    const std::string plain = r.abs().to_string();
    const std::size_t point = plain.find('.');
    // Without places there is no point; find gives npos and substr takes the whole text.
    const std::string_view int_part = std::string_view(plain).substr(0, point);
    std::string body;
    body.reserve(plain.size() + plain.size() / 3 + 2);
    for (std::size_t i = 0; i < int_part.size(); ++i) {
        // A symbol goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one with 6 and with 3 left, giving 1,234,567.
        if (pic.grouping != '\0' && i > 0 && (int_part.size() - i) % 3 == 0) body.push_back(pic.grouping);
        body.push_back(int_part[i]);
    }
    if (pic.places > 0) {
        if (pic.decimal != 'v') body.push_back(pic.decimal);
        body.append(plain, point + 1, std::string::npos);
    }
    // Taken from the rounded value, so -0.004 with two places shows 0.00 without a minus.
    const std::string_view sign = r.sign() < 0 ? "-" : "";
    const std::size_t used = text::char_count(pic.prefix) + sign.size() + body.size() +
                             text::char_count(pic.suffix);
    const auto width = static_cast<std::size_t>(pic.width);
    // Must precede the fill, since width - used is unsigned and would wrap to a huge length.
    if (used > width) return hashes(pic.width);
    const std::string fill(width - used, pic.zero_fill ? '0' : ' ');
    std::string out;
    out.reserve(width + pic.prefix.size() + pic.suffix.size());
    // Zeros go between the sign and the digits, blanks before everything: -12.5 in width 8 with
    // two places is "-0012.50" or "  -12.50".
    if (pic.zero_fill) {
        out.append(pic.prefix).append(sign).append(fill);
    } else {
        out.append(fill).append(pic.prefix).append(sign);
    }
    out.append(body).append(pic.suffix);
    return out;
}

std::string format_number(const Decimal& value, std::string_view picture) {
    const auto pic = parse_number_picture(picture);
    return pic ? format_number(value, *pic) : value.to_string();
}

std::string format_number(double value, std::string_view picture) {
    const auto pic = parse_number_picture(picture);
    const auto d = Decimal::from_double(value);
    if (!pic) return d ? d->to_string() : std::string{};
    // NaN, infinities and doubles too large for a Decimal fill the width with "#".
    return d ? format_number(*d, *pic) : hashes(pic->width);
}

std::optional<Decimal> deformat_number(std::string_view text, const NumberPicture& pic) {
    std::string s(text);
    // The literals go first, as digits, points or a minus inside them would otherwise be read as
    // part of the number.
    if (!pic.prefix.empty()) text::replace_all(s, pic.prefix, "");
    if (!pic.suffix.empty()) text::replace_all(s, pic.suffix, "");
    // Without places a picture that groups by "." shows no decimal point: each "." groups.
    // One that groups by its own decimal symbol shows the places after the last one.
    const char point_char = pic.decimal == 'v'    ? '\0'
                            : pic.decimal != '\0' ? pic.decimal
                            : pic.grouping == '.' ? '\0'
                                                  : '.';
    const char group = pic.grouping;
    // With "n15..2" the text "1.234.50" has its last "." at index 5; the earlier one is skipped as
    // grouping and the result is 1234.50.
    const std::size_t last_point = group != '\0' && group == point_char ? s.rfind(point_char) : std::string::npos;
    std::string digits;
    bool neg = false, point = false, trailing_minus = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (trailing_minus && c != ' ') return std::nullopt;
        if (is_digit(c)) {
            digits.push_back(c);
        } else if (c == point_char && !point && (group != point_char || i == last_point)) {
            point = true;
            digits.push_back('.');
        } else if (c == ' ' || (c == group && !point)) {
            continue;
        } else if (c == '-' && !neg) {
            neg = true;
            // A minus after the first digit ends the number, with only blanks allowed behind it:
            // "12-" is -12, but "1-2" is refused.
            trailing_minus = !digits.empty();
        } else {
            return std::nullopt;
        }
    }
    // Decimal::parse would refuse these, so text of blanks or a lone minus is turned into 0 here.
    if (digits.empty() || digits == ".") return Decimal{};
    if (pic.decimal == 'v' && pic.places > 0) {
        // The places are the last digits shown.
        const auto n = static_cast<std::size_t>(pic.places);
        // Pads until one digit stands before the places: "5" with two places becomes "005" and
        // then "0.05".
        if (digits.size() <= n) digits.insert(0, n + 1 - digits.size(), '0');
        digits.insert(digits.size() - n, ".");
    }
    auto d = Decimal::parse(digits);
    if (!d) return std::nullopt;
    return neg ? -*d : *d;
}

std::optional<Decimal> deformat_number(std::string_view text, std::string_view picture) {
    const auto pic = parse_number_picture(picture);
    // For an unknown picture the default one applies, with "," as grouping and "." as the point,
    // so "1,234.50" still reads as 1234.50.
    return deformat_number(text, pic ? *pic : NumberPicture{});
}

}  // namespace yeb::num
