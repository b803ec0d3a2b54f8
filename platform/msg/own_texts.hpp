// A module's own texts for message numbers that the catalogue it runs with may lack. Each
// module keeps one table of them; before it shows such a number it makes sure the entry is
// in the catalogue (the catalogue may be refilled at any time), then shows it by number
// like any other, so programming-interface mode collects it as usual.
#pragma once

#include <cstdint>
#include <span>

#include "platform/exports/types.hpp"

namespace yeb::msg {

struct OwnText {
    LONG number;
    std::uint8_t kind;  // 1 information, 2 warning, 3 error (one OK button)
    const char* text;
};

// Adds the entry of `number` from `texts` when the catalogue has none; an entry the
// catalogue holds is kept. False when `number` is not in `texts`.
bool ensure_own_text(std::span<const OwnText> texts, LONG number);

}  // namespace yeb::msg
