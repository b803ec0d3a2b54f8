// The control module: registers the class "QZ.WpfOle.OfertaCOM" when our COM stand-in
// loads it.
#include "devices/offer-control/offer_control.hpp"
#include "devices/simulator-kit/component.hpp"
#include "shared/offer_control.hpp"

namespace yeb::offer_control_sim {
namespace {

namespace oc = offer_control;


class Offer : public simulator::Component {
public:
    explicit Offer(std::string description) : Component(simulator::Setup{&files, &defaults}, std::move(description)) {}

    // Slot 0 is answered at once and bypasses method(). The two setters share one path, differing
    // just in the reported name and the state key, and other slots fall to the base class.
    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override {
        switch (slot) {
        case 0: return 0;
        case oc::kSlotEnglish:
        case oc::kSlotFragment: {
            const bool english = slot == oc::kSlotEnglish;
            // One text serves as the journalled argument and the stored value, so both show the
            // same number. args[0] must exist.
            const std::string value = std::to_string(args[0].as_integer());
            return method(english ? "UstawAngielski" : "UstawFragment", {value}, com::Variant{},
                          [&](simulator::State& s) {
                              // Runs only when no fault rule stops the call, so a failed setter
                              // leaves the earlier value standing.
                              s.set(english ? "english" : "fragment", value);
                              return com::Variant{};
                          });
        }
        default: return Component::invoke(slot, args);
        }
    }
};

}  // namespace
}  // namespace yeb::offer_control_sim

// C linkage keeps the name unmangled and default visibility exports it, so the loader can look it
// up by name.
extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    using namespace yeb;
    // The older control showed no fragments.
    simulator::register_component(offer_control::kProgId, "", {&offer_control_sim::files, &offer_control_sim::defaults},
                                  offer_control::kInterface, "|UstawFragment|USTAWFRAGMENT(LONG);",
                                  [](const std::string& d) { return std::make_shared<offer_control_sim::Offer>(d); });
}
