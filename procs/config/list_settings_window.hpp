// The window "Ustawienia wyglądu listy": how one list looks to an operator (alternate row
// colouring and its two colours, row height, font and size), kept in UstawieniaList and
// picked up by USTAWLISTE when the list next opens. An administrator also names the
// operators the same look is written for; anyone may apply the look to all of an
// operator's lists. An operator who is not an administrator writes only the row the window
// was opened for. "Zastosuj do wszystkich list" replaces an operator's rows in one
// transaction: a failure leaves every old row in place.
//
// The operator picker and editor are those of the configuration library (platform/ext).
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::config {

// This window's own procedure number, under which its operators list keeps its look.
inline constexpr LONG kListSettingsProcedure = 8;
inline constexpr LONG kListSettingsOperatorsList = 5;
// The runtime event that ends the window as completed.
inline constexpr int kCompleteEvent = 549;

void USTAWIENIALISTY(std::string procedura, LONG nrListy, LONG operatorId);

}  // namespace yeb::config
