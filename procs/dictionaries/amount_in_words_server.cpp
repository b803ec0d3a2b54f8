// The database function YEB.Slownie(amount text, unused text, language code): the amount
// in the words of a foreign interface language. It knows English ("EN"); any other code
// raises, so that the caller falls back to its own Polish words.
#include <array>
#include <string>
#include <string_view>

#include "platform/db/server_functions.hpp"

namespace yeb::dictionaries {

namespace {

// The index is the number itself, 0 to 19. The SQL array below counts from 1 and therefore has no
// empty first entry.
constexpr std::array<std::string_view, 20> kSmall = {
    "",        "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> kTens = {"", "", "twenty", "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};
// One scale word for each group of three digits, from the highest down; the last group has none.
constexpr std::array<std::string_view, 4> kScale = {" billion", " million", " thousand", ""};

// Turns 000000001234.50 into " one thousand two hundred thirty-four PLN 50/100", with a leading
// space like the Polish words.
std::string english(std::string_view s) {
    if (s.size() != 15) throw db::ServerError("Slownie: amount text of 15 characters expected");
    // Every position is checked before digits are taken by subtraction, since another character
    // would give an index outside the word arrays.
    for (std::size_t i = 0; i < 15; ++i)
        if (i == 12 ? s[i] != '.' : (s[i] < '0' || s[i] > '9'))
            throw db::ServerError("Slownie: amount text of 15 characters expected");
    std::string out;
    for (std::size_t g = 0; g < 4; ++g) {
        const int h = s[g * 3] - '0', t = s[g * 3 + 1] - '0', u = s[g * 3 + 2] - '0';
        // An empty group must skip its scale word too: 1000000 is " one million PLN", without
        // "thousand".
        if (h + t + u == 0) continue;
        if (h != 0) out += " " + std::string(kSmall[h]) + " hundred";
        // From 20 up, tens and units are separate words joined by a hyphen; below 20 the two
        // digits together index one word, so 17 is kSmall[17].
        if (t >= 2) {
            out += " " + std::string(kTens[t]);
            if (u != 0) out += "-" + std::string(kSmall[u]);
        } else if (t * 10 + u != 0) {
            out += " " + std::string(kSmall[t * 10 + u]);
        }
        out += kScale[g];
    }
    // An amount below one has no words, so it gets no currency either: 0.50 gives " 50/100".
    if (!out.empty()) out += " PLN";
    if (s.substr(13, 2) != "00") out += " " + std::string(s.substr(13, 2)) + "/100";
    return out;
}

// The same rules as english() for the PostgreSQL engine; a change to the wording or to the checks
// has to be made in both, or the two databases will answer differently. The pattern asks for 12
// digits, a point and 2 digits, and scale is indexed with g+1 because SQL arrays start at 1.
constexpr const char* kPlpgsql = R"sql(
CREATE OR REPLACE FUNCTION yeb.Slownie(kwota text, opcje text, jezyk text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  small text[] := ARRAY['one','two','three','four','five','six','seven','eight','nine','ten',
    'eleven','twelve','thirteen','fourteen','fifteen','sixteen','seventeen','eighteen','nineteen'];
  tens text[] := ARRAY['','twenty','thirty','forty','fifty','sixty','seventy','eighty','ninety'];
  scale text[] := ARRAY[' billion',' million',' thousand',''];
  result text := '';
  h int; t int; u int;
BEGIN
  IF upper(coalesce(jezyk,'')) <> 'EN' THEN
    RAISE EXCEPTION 'Slownie: no words for language %', jezyk;
  END IF;
  IF kwota IS NULL OR kwota !~ '^[0-9]{12}\.[0-9]{2}$' THEN
    RAISE EXCEPTION 'Slownie: amount text of 15 characters expected';
  END IF;
  FOR g IN 0..3 LOOP
    h := substr(kwota, g*3+1, 1)::int;
    t := substr(kwota, g*3+2, 1)::int;
    u := substr(kwota, g*3+3, 1)::int;
    CONTINUE WHEN h + t + u = 0;
    IF h <> 0 THEN result := result || ' ' || small[h] || ' hundred'; END IF;
    IF t >= 2 THEN
      result := result || ' ' || tens[t];
      IF u <> 0 THEN result := result || '-' || small[u]; END IF;
    ELSIF t*10 + u <> 0 THEN
      result := result || ' ' || small[t*10 + u];
    END IF;
    result := result || scale[g+1];
  END LOOP;
  IF result <> '' THEN result := result || ' PLN'; END IF;
  IF substr(kwota, 14, 2) <> '00' THEN result := result || ' ' || substr(kwota, 14, 2) || '/100'; END IF;
  RETURN result;
END $$)sql";

// The initialiser is run for its effect: it registers the function during static initialisation,
// with no call needed from elsewhere. The flag only gives that code a variable to belong to.
const bool g_defined = [] {
    db::ServerFunction f;
    f.name = "Slownie";
    f.arity = 3;
    f.plpgsql = kPlpgsql;
    // The second argument is accepted but not read. The code is upper-cased by ASCII rules, so
    // "en" works as well, and the check comes before the amount is looked at, as in the SQL text.
    f.sqlite = [](std::span<const db::Value> a) -> db::Value {
        std::string code = db::value_text(a[2]);
        for (char& c : code) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (code != "EN") throw db::ServerError("Slownie: no words for language " + code);
        return english(db::value_text(a[0]));
    };
    db::define_server_function(std::move(f));
    return true;
}();

}  // namespace

}  // namespace yeb::dictionaries
