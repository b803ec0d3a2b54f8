// The maker's offer control's contract, one header for both sides: the offer windows
// host it, our simulator (devices/offer-control) is a control built to it. Header only.
// The interface is bound by order, the three IUnknown slots first.
#pragma once

#include <string_view>

namespace yeb::offer_control {

inline constexpr std::string_view kProgId = "QZ.WpfOle.OfertaCOM";
inline constexpr std::string_view kInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|RELEASE(),LONG;"
    "|UstawAngielski|USTAWANGIELSKI(LONG);|UstawFragment|USTAWFRAGMENT(LONG);";

// Slots of kInterface: the interface language (0 Polish, 1 English) and the fragment
// to show (1 to 6).
inline constexpr int kSlotEnglish = 3, kSlotFragment = 4;

}  // namespace yeb::offer_control
