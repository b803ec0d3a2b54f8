// Our offer control: the maker's offer as a simulator, a class of our COM stand-in
// (shared/offer_control.hpp) loaded from the module libyeb_offer_control.so. It keeps
// what it was last told, the interface language and the fragment, in a state file that
// the CLI `offer-control` shows; every call goes to its journal. Files, fault plan and
// journal as devices/simulator-kit/simulator.hpp describes them, prefix
// YEB_OFFER_CONTROL, folder offer-control.
#pragma once

#include <string>

#include "devices/simulator-kit/simulator.hpp"

namespace yeb::offer_control_sim {

simulator::Files files();
simulator::State defaults();  // told nothing yet
std::string describe(const simulator::State&);

}  // namespace yeb::offer_control_sim
