// Our BI service simulator, two pieces over one state file: the add-ons component (a
// class of our COM stand-in, shared/addons.hpp, in the module libyeb_bi_service.so)
// whose checker answers the number set with `checker=N`, and the updater program
// Velmora.BI.Palvio.Updater, which records the operation it was asked for and its
// arguments. The CLI `bi-service` shows and shapes both. Files, fault plan and journal
// as devices/simulator-kit/simulator.hpp describes them, prefix YEB_BI_SERVICE, folder
// bi-service; the updater obeys the rules for the target `updater` (refuse N: it ends
// with status N, having recorded nothing but the refusal).
#pragma once

#include <string>
#include <string_view>

#include "devices/simulator-kit/simulator.hpp"

namespace yeb::bi_service {

simulator::Files files();
simulator::State defaults();  // checker 0: nothing to upgrade
// checker=N (a LONG); false for an unknown key or a bad value.
bool apply_setting(simulator::State&, std::string_view key, std::string_view value);
std::string describe(const simulator::State&);

}  // namespace yeb::bi_service
