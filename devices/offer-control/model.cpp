/*
 * Supplies the file locations, empty defaults and status text used by both the CLI and the
 * control.
 */
#include "devices/offer-control/offer_control.hpp"

namespace yeb::offer_control_sim {

simulator::Files files() { return simulator::Files::from_environment("YEB_OFFER_CONTROL", "offer-control"); }

simulator::State defaults() { return {}; }

std::string describe(const simulator::State& s) {
    const std::string english = s.get("english", "-");
    // "0" gives " (Polish)", "-" no suffix, anything else " (English)".
    const std::string language = english == "0" ? " (Polish)" : english == "-" ? "" : " (English)";
    return "english=" + english + language + "\nfragment=" + s.get("fragment", "-") + "\n";
}

}  // namespace yeb::offer_control_sim
