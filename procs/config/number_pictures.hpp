// Number pictures in the company's style and rounding to the configured places. The
// separators, places and the rounding mark come from the configuration group; nothing
// here touches the database or opens a procedure frame, so any thread may call it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::config {

// The settings the three procedures read, as one value.
struct NumberStyle {
    std::string thousands;  // one character; empty or " " = blank
    std::string decimal;    // one character
    BYTE places_kind1 = 0;
    BYTE places_kind2 = 0;
    BYTE mark_rounded = 0;
    LONG rounded_colour = 0;
};
NumberStyle current_number_style();  // from the configuration group

// The picture rewritten for the style; kinds 1 and 2 also take the configured places.
std::string rewrite_picture(std::string_view picture, BYTE rodzaj, const NumberStyle& style);
double round_for_kind(double x, BYTE rodzaj, LONG& kolorTekstu, LONG& kolorTla, std::optional<LONG> kolor,
                      const NumberStyle& style);

std::string USTAWFORMAT(std::string obraz, BYTE rodzaj);
REAL ZAOKRAGLAJWGKONFIGURACJI(REAL x, BYTE rodzaj, LONG& kolorTekstu, LONG& kolorTla, std::optional<LONG> kolor);
std::string ZAOKRAGLAJWGKONFIGURACJIIFORMATUJ(REAL x, BYTE rodzaj, LONG& kolorTekstu, LONG& kolorTla,
                                              std::optional<std::string> obraz, std::optional<LONG> kolor);

}  // namespace yeb::config
