// Amounts of money in Polish words for printed documents: Slownie spells the integer part
// with the currency word in its grammatical form and adds the hundredths as "NN/100".
// With a foreign interface language the database function YEB.Slownie answers first.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/number.hpp"
#include "platform/exports/types.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::dictionaries {

using Number = yeb::Number;

// The absolute amount, rounded to 2 places, as "n015.2" shows it (000000001234.50);
// empty when it has more than 12 integer digits.
std::string amount_digits(const num::Decimal& amount);

// The built-in Polish words of a 15-character amount text (at most 255 characters).
std::string polish_words(std::string_view digits);

// The whole procedure: database function for a foreign language, else Polish words.
std::string Slownie(Number& amount);

}  // namespace yeb::dictionaries
