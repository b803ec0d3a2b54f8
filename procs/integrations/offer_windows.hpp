// The maker's offer inside the ERP: a full window and a fragment window that the operator
// can switch off, each on a thread of its own, hosting the offer control; and the two
// older windows that draw the offer natively.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"
#include "shared/offer_control.hpp"

namespace yeb::integrations {

inline constexpr std::string_view kOfferProgId = offer_control::kProgId;

// The offer control as the windows drive it: any class registered under kOfferProgId
// that answers offer_control::kInterface; one written in C++ may derive from this. A
// method raising com::Error is a failed call; the window stays.
class OfferControl : public com::Object {
public:
    virtual void UstawAngielski(LONG english) = 0;
    virtual void UstawFragment(LONG fragment) = 0;

    std::string_view interface_description() const override { return offer_control::kInterface; }
    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override;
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
