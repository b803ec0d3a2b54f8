// The runtime's date pictures used by the system, over day numbers (day 0 = 1800-12-28):
//   "@D6"  / "d06": dd/mm/yyyy ("0": the day keeps its leading zero, else a blank)
//   "@D17" / "d17": the workstation's short date, here always yyyy-mm-dd
// The "@" is optional and the letter either case. Day 0 (no date) shows as blank text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yeb::num {

// "" for a picture outside the list above and for day numbers <= 0.
std::string format_date(std::int32_t day_number, std::string_view picture);

// The day number of a text in the picture's form; blank text is 0; nullopt for a text
// that is not a valid date in that form (or an unknown picture).
std::optional<std::int32_t> deformat_date(std::string_view text, std::string_view picture);

}  // namespace yeb::num
