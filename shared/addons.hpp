// The maker's add-ons component's contract, one header for both sides: the BI installer
// asks its checker through it, our simulator (devices/bi-service) is a component built
// to it. Header only. The interface is bound by order, the three IUnknown slots first.
#pragma once

#include <string_view>

namespace yeb::addons {

inline constexpr std::string_view kProgId = "Yeb.QZDodatki";
inline constexpr std::string_view kInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|RELEASE(),LONG;"
    "|KonwertujPlikBmpNaPng|KONWERTUJPLIKBMPNAPNG(STRING,BOOL),STRING;"
    "|ZapiszZrzutDoPliku|ZAPISZZRZUTDOPLIKU(STRING,LONG),STRING;"
    "|RunVelmoraPalvioChecker|RUNVELMORAPALVIOCHECKER(STRING),LONG;";

// Slots of kInterface: the BI service's checker (the database name -> 0 nothing to do,
// non-zero an upgrade is due).
inline constexpr int kSlotBmpToPng = 3, kSlotScreenshot = 4, kSlotPalvioChecker = 5;

// The BI service's updater program, in its folder.
inline constexpr const char* kUpdaterName = "Velmora.BI.Palvio.Updater";

}  // namespace yeb::addons
