// The look of list controls per operator (UstawieniaList): USTAWLISTE applies it to a list
// of the calling window and hands the alternate row colours back; the text colours that
// the company gave a dictionary entry (ODCZYTAJKOLORZESLOWNIKA, cached process-wide in the
// colour queue OQZKOLORY); the column of a list that shows a field.
// A list control is named by its control number in the calling thread's innermost open
// window.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::config {

// The alternate-colouring switch; row height, font and the two colours from the row of
// (procedure, list, operator), else from the operator's row for all lists (0, 0,
// operator), else the built-in look (height 11, on, -1 and 0xF8F8F8).
BYTE USTAWLISTE(std::string procedura, LONG nrListy, LONG operatorId, LONG kontrolka, LONG& kolor1, LONG& kolor2);

// "NORMALFG", "SELECTEDFG", "NORMALBG" or "SELECTEDBG" (any case) of a dictionary entry;
// -1 when none.
LONG ODCZYTAJKOLORZESLOWNIKA(SHORT gidTyp, LONG id, std::string rodzajKoloru, BYTE wgId);

// The first column of the list that shows field `pole`, else the number of columns + 1.
LONG PODAJPOZYCJEKOLUMNYNALISCIE(LONG lista, LONG pole);

// One entry of the colour cache, and its row in the colour queue
// ("kind;id;normal text;normal background;selected text;selected background").
struct ColourEntry {
    LONG kind = 0;  // the absolute GID type of the dictionary
    LONG id = 0;
    LONG normal_text = -1, normal_background = -1, selected_text = -1, selected_background = -1;
};
std::string colour_row(const ColourEntry& e);
std::optional<ColourEntry> parse_colour_row(const std::string& row);

inline constexpr LONG kDefaultRowHeight = 11;
inline constexpr LONG kDefaultSecondColour = 0xF8F8F8;

}  // namespace yeb::config
