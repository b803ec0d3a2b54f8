/*
 * Turns an amount into words in two steps: first a fixed 15-character digit text, then words made
 * from that text. Slownie picks the source of the words: with a foreign interface language it asks
 * the database function, and when that gives no value, or the language is Polish, it uses the
 * built-in words. Both sources get the same digit text, so rounding and the upper limit are
 * settled once, before the choice. An amount too large for the text ends as an empty string.
 */
#include "procs/dictionaries/amount_in_words.hpp"

#include <array>
#include <optional>

#include "platform/db/server_functions.hpp"
#include "platform/db/sql.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"

namespace yeb::dictionaries {

namespace {

constexpr std::size_t kResultWidth = 255;

constexpr std::array<std::string_view, 10> kUnits = {
    "", "jeden", "dwa", "trzy", "cztery", "pięć", "sześć", "siedem", "osiem", "dziewięć"};
constexpr std::array<std::string_view, 10> kHundreds = {
    "", "sto", "dwieście", "trzysta", "czterysta", "pięćset", "sześćset", "siedemset", "osiemset", "dziewięćset"};
constexpr std::array<std::string_view, 10> kTens = {
    "", "", "dwadzieścia", "trzydzieści", "czterdzieści", "pięćdziesiąt", "sześćdziesiąt",
    "siedemdziesiąt", "osiemdziesiąt", "dziewięćdziesiąt"};
constexpr std::array<std::string_view, 10> kTeens = {
    "dziesięć", "jedenaście", "dwanaście", "trzynaście", "czternaście", "piętnaście", "szesnaście",
    "siedemnaście", "osiemnaście", "dziewiętnaście"};

// The singular serves a group of exactly 1, the plural units 2 to 4 outside the teens, and the
// genitive the rest.
struct GroupWord {
    std::string_view singular, plural, genitive;
};
// Milliards, millions, thousands; the units group has none.
constexpr std::array<GroupWord, 3> kGroups = {GroupWord{"miliard", "miliardy", "miliardów"},
                                              GroupWord{"milion", "miliony", "milionów"},
                                              GroupWord{"tysiąc", "tysiące", "tysięcy"}};

// Puts one space before the word, so a non-empty result begins with a space. Empty words, from
// zero digits, add nothing.
void append_word(std::string& out, std::string_view word) {
    if (word.empty()) return;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += ' ';
    out += word;
}

int digit(std::string_view s, std::size_t pos) { return s[pos] - '0'; }

}  // namespace

std::string amount_digits(const num::Decimal& amount) {
    const num::Decimal a = amount.abs().round(2);
    // Tested after rounding: 999999999999.996 becomes a 13-digit number and is refused, though it
    // starts with 12 digits.
    if (a >= num::Decimal(1'000'000'000'000LL)) return {};
    return num::format_number(a, "n015.2");
}

// For 000000001234.50 the groups are 000, 000, 001 and 234, and the result is " jeden tysiąc
// dwieście trzydzieści cztery złote 50/100".
std::string polish_words(std::string_view s) {
    std::string out;
    if (s.size() != 15) return out;
    std::size_t pos = 0;
    for (int g = 0; g < 4; ++g) {
        const std::string_view group = s.substr(pos, 3);
        const GroupWord* word = g < 3 ? &kGroups[g] : nullptr;
        append_word(out, kHundreds[digit(s, pos++)]);
        const int tens = digit(s, pos++);
        // A teen uses up the units digit as well and takes the genitive whatever that digit is:
        // 012 thousand is "dwanaście tysięcy", not "tysiące".
        if (tens == 1) {
            append_word(out, kTeens[digit(s, pos++)]);
            if (word != nullptr) append_word(out, word->genitive);
            continue;
        }
        append_word(out, kTens[tens]);
        const int units = digit(s, pos++);
        append_word(out, kUnits[units]);
        if (word == nullptr) continue;
        // The whole group is compared, not its last digit: 021 thousand gives "dwadzieścia jeden
        // tysięcy".
        if (group == "001") append_word(out, word->singular);
        else if (group != "000") append_word(out, units >= 2 && units <= 4 ? word->plural : word->genitive);
    }
    // Below one there is no currency word: 0.50 gives " 50/100", and 0.00 gives an empty string.
    const bool whole_below_one = s.substr(0, 12) == "000000000000";
    if (!whole_below_one) {
        const int last = digit(s, 11), before = digit(s, 10);
        std::string_view currency = " złotych";
        // Only a whole part of exactly 1 takes "złoty"; 21 and 101 take "złotych". Next, 22 gets
        // "złote" but 12 does not, because its tens digit is 1.
        if (last == 1) currency = s.substr(0, 11) == "00000000000" ? " złoty" : " złotych";
        else if (last >= 2 && last <= 4 && before != 1) currency = " złote";
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += currency;
    }
    if (s.substr(13, 2) != "00") {
        out += ' ';
        out += s.substr(13, 2);
        out += "/100";
    }
    return text::cut(out, kResultWidth);
}

std::string Slownie(Number& amount) {
    const std::string digits = amount_digits(amount.value);
    if (digits.empty()) return {};
    const LONG language = ui::translator().POBIERZJEZYKAKTUALNY();
    if (language != 0) {
        std::string code;
        if (db::EXECSQL_STRING("SELECT SUBSTRING(SLW_WartoscS1,1,2) FROM YEB.Slowniki WHERE SLW_ID=" +
                                   std::to_string(language),
                               code) != 0)
            code = "  ";
        // No value from the function is not an error here; control drops to the Polish words.
        const auto v = db::query_value("SELECT YEB.Slownie(?,'',?)", {digits, text::upper(code)});
        if (v.has_value()) return text::cut(db::value_text(*v), kResultWidth);
    }
    return polish_words(digits);
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT_MIXED_CASE("Slownie@F6Number", yeb::dictionaries::Slownie)
