// The maker's offer inside the ERP: a full window and a fragment window that the operator
// can switch off, each on a thread of its own, hosting the offer control; and the two
// older windows that draw the offer natively.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"

namespace yeb::integrations {

inline constexpr std::string_view kOfferProgId = "QZ.WpfOle.OfertaCOM";

// The offer control as the windows drive it; a control registered under kOfferProgId
// derives from this. A method raising com::Error is a failed call; the window stays.
class OfferControl : public com::Object {
public:
    virtual void UstawAngielski(LONG english) = 0;
    virtual void UstawFragment(LONG fragment) = 0;
};

// The company for which the fragment windows never open: installation setting
// offer_hidden_company, by default 30040.
LONG offer_hidden_company();

void OKNOOFERTAVELMORAERP(LONG whole);
void OKNOOFERTAVELMORAERPCALOSC();
void OKNOOFERTAVELMORAERPFRAGMENT();
void OKNOOFERTAVELMORAERPCALOSC_OLD();
void OKNOOFERTAVELMORAERPFRAGMENT_OLD();
void PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP();

}  // namespace yeb::integrations
