// The component module: registers the class "Yeb.QZInformacjeOmnibaz" when our COM
// stand-in loads it.
#include <algorithm>

#include "devices/product-news/product_news.hpp"
#include "devices/simulator-kit/component.hpp"
#include "shared/product_information.hpp"

namespace yeb::product_news {
namespace {

namespace pi = product_information;

// The IID of IUnknown, which a COM object has to answer for besides its own interface.
constexpr std::string_view kUnknownIid = "{00000000-0000-0000-C000-000000000046}";


// One class plays both versions of the interface. The version is fixed at creation, and invoke
// translates an older caller's slot numbers to the newer layout before it chooses a case.
class Information : public simulator::Component {
public:
    explicit Information(std::string description, bool older)
        : Component(simulator::Setup{&files, &defaults}, std::move(description)), older_(older) {}

    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override {
        // Must come before the switch. Numbers from kSlotNetwork on move up by one, so an older
        // object can never reach the network case, and its later slots land on the right methods.
        if (older_ && slot >= pi::kSlotNetwork) ++slot;  // the older interface has no network slot
        switch (slot) {
        case 0: {
            std::string iid = args.empty() ? std::string() : args[0].as_string();
            // GUID texts may arrive in either case, so the comparison is made in upper case. The
            // unsigned char parameter matters: toupper is undefined for negative values.
            std::transform(iid.begin(), iid.end(), iid.begin(), [](unsigned char c) { return std::toupper(c); });
            return iid == pi::kIid || iid == kUnknownIid ? 0 : com::kNoInterface;
        }
        case 3:
        case 4:
        case 5:
        case 6: return simulator::kNotImplemented;  // nothing is called by name here
        case pi::kSlotNetwork:
            // kFail is the answer when a fault rule refuses the call without giving a number. On
            // success the method answers 0 and the result travels through the argument.
            return method("GetIsNetworkAvailable", {}, com::kFail, [&](simulator::State& s) {
                // Written inside the action, so a refused call leaves the caller's value as it
                // was.
                args[0] = network(s) ? 1 : 0;
                return 0;
            });
        case pi::kSlotNewOffers:
        case pi::kSlotNewImportant: {
            const bool offers = slot == pi::kSlotNewOffers;
            // Narrowed to the 32-bit type that the item stamps use.
            const auto since = static_cast<std::int32_t>(args[0].as_integer());
            return method(offers ? "SprawdzNoweInfoOmnibaz" : "SprawdzNoweWazneInfo", {std::to_string(since)},
                          com::kFail, [&](simulator::State& s) {
                              args[1] = has_newer(s, offers ? kOffers : kImportant, since) ? 1 : 0;
                              return 0;
                          });
        }
        default: return Component::invoke(slot, args);
        }
    }

private:
    bool older_;
};

}  // namespace
}  // namespace yeb::product_news

extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    using namespace yeb;
    namespace pi = product_information;
    // The older interface had no network question.
    simulator::register_component(pi::kProgId, pi::kClsid, {&product_news::files, &product_news::defaults},
                                  pi::kInterface, "|GetIsNetworkAvailable|GETISNETWORKAVAILABLE(*BYTE),LONG;",
                                  [](const std::string& d) {
                                      // A description other than the current one selects the older
                                      // slot layout.
                                      return std::make_shared<product_news::Information>(d, d != pi::kInterface);
                                  });
}
