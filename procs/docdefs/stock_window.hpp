// The stock and reservations window: for one item the stock and the reservations in every
// warehouse as YEB.DokStanRezerwacjiWszystkichDeb gives them, and the total reserved in
// the warehouses the definition at the node allows.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs {

// The document number of a TGID as the number formatters give it: 0 with the text, 1 no
// such document, 2 a kind without a formatter. FORMATUJNUMERDOK is installed when the
// library loads (numbering_hooks.cpp); without a formatter every kind answers 2.
using DocumentNumberFormatter = std::function<LONG(const shared::TGID&, std::string& text)>;
void set_document_number_formatter(DocumentNumberFormatter f);
DocumentNumberFormatter document_number_formatter();

// The window (frame "DokTwrStanyRez"); `data` 0 is today.
void DokTwrStanyRez(const std::string& towar, const std::string& opis, LONG data, LONG frsId, LONG frsIdW,
                    LONG typDokumentu, LONG dalej1, LONG dalej2);

}  // namespace yeb::docdefs
