// The add-ons module: registers the class "Yeb.QZDodatki" when our COM stand-in loads it.
#include "devices/bi-service/bi_service.hpp"
#include "devices/simulator-kit/component.hpp"
#include "shared/addons.hpp"

namespace yeb::bi_service {
namespace {

class AddOns : public simulator::Component {
public:
    explicit AddOns(std::string description)
        : Component(simulator::Setup{&files, &defaults}, std::move(description)) {}

    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override {
        switch (slot) {
        case 0: return 0;
        case addons::kSlotBmpToPng:
        case addons::kSlotScreenshot:
            // Not simulated: a call says so rather than answering an empty file name.
            return method(slot == addons::kSlotBmpToPng ? "KonwertujPlikBmpNaPng" : "ZapiszZrzutDoPliku",
                          {args[0].as_string()}, com::Variant{}, [](simulator::State&) -> com::Variant {
                              throw com::Error(simulator::kNotImplemented, "Not implemented");
                          });
        case addons::kSlotPalvioChecker:
            return method("RunVelmoraPalvioChecker", {args[0].as_string()}, 0,
                          [](simulator::State& s) { return com::Variant(s.number("checker")); });
        default: return Component::invoke(slot, args);
        }
    }
};


}  // namespace
}  // namespace yeb::bi_service

extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    using namespace yeb;
    // The older component carried no checker.
    simulator::register_component(addons::kProgId, "", {&bi_service::files, &bi_service::defaults}, addons::kInterface,
                                  "|RunVelmoraPalvioChecker|RUNVELMORAPALVIOCHECKER(STRING),LONG;",
                                  [](const std::string& d) { return std::make_shared<bi_service::AddOns>(d); });
}
