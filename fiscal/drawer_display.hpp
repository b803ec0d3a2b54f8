// The cash drawer attached to the printer and the printer's customer display (the
// welcome text, the item being sold). The display is laid out by its kind and width
// from the legacy status word and is driven on the legacy back-end only.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::fis {

void DF_OTWORZ_SZUFLADE(std::optional<BYTE> drawer);
void DF_POKAZ_POWITANIE();
void ex_df_pokaz_pozycje(CString& name, REAL quantity, REAL price);

// The three display lines (each at most 50 characters) for a layout kind and width.
using DisplayLines = std::array<std::string, 3>;
DisplayLines welcome_lines(int kind, std::string_view version);
DisplayLines item_lines(bool text_display, int kind, int width, std::string_view name,
                        std::string_view quantity, std::string_view price);

}  // namespace yeb::fis
