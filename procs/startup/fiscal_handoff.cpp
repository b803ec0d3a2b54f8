/*
 * Gathers the cashier's log-in data from the registry and the shared configuration, then passes it
 * to the fiscal library. One of two registry keys supplies the settings. The library is first
 * asked for its state word, and the log-in call follows just when that word and the suppress
 * setting allow it. Each obstacle ends the procedure quietly.
 */
#include "procs/startup/fiscal_handoff.hpp"

#include <optional>
#include <string>
#include <vector>

#include "platform/exports/call.hpp"
#include "platform/num/decimal.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {
namespace {

constexpr const char* kObjectKey = "Software\\YEB\\DFiskalne";
constexpr const char* kLegacyKey = "Software\\YEB\\Fiskalne";

// A registry text read as a LONG, of which only the low byte is kept.
BYTE low_byte(std::string_view text) {
    auto d = num::Decimal::parse(text);
    if (!d) return 0;
    num::int128 v = d->coefficient();
    for (int i = 0; i < d->scale(); ++i) v /= 10;
    return static_cast<BYTE>(static_cast<std::uint64_t>(v) & 0xff);
}

std::string cashier_mark() {
    return shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return text::cut(g.sOpeNrKasjera.str(), 10); });
}

}  // namespace

void OBSLUGADRUKARKIFISKALNEJ() {
    using store::GETFROMREGISTRY;
    BYTE suppress = 0;
    std::string station, mark;
    if (low_byte(GETFROMREGISTRY(kObjectKey, "Posnet", store::HKEY_CURRENT_USER)) != 0) {
        suppress = low_byte(GETFROMREGISTRY(kObjectKey, "NieDrukujInformacjiNaStarcie", store::HKEY_CURRENT_USER));
        station = text::cut(GETFROMREGISTRY(kObjectKey, "Stanowisko", store::HKEY_CURRENT_USER), 10);
        mark = cashier_mark();
    } else {
        std::string driver = text::cut(GETFROMREGISTRY(kLegacyKey, "Driver", store::HKEY_CURRENT_USER), 8);
        // A blank Driver under the user's key moves the two reads below to the machine's key, so
        // both come from the same root.
        ULONG root = text::clip(driver).empty() ? store::HKEY_LOCAL_MACHINE : store::HKEY_CURRENT_USER;
        suppress = low_byte(GETFROMREGISTRY(kLegacyKey, "NieDrukujInformacjiNaStarcie", root));
        station = text::cut(GETFROMREGISTRY(kLegacyKey, "NumerKasy", root), 10);
        // "OznaczenieOperatora" holds only the switch for printing the marks; the
        // cashier's own mark is that of the configuration group, as on the driver object.
        mark = cashier_mark();
    }

    auto fis = config::fiscal_library();
    if (!fis) return;
    const yeb_export* fiskalny = fis->find("DF_FISKALNY@FPSC");
    if (fiskalny == nullptr) return;
    std::vector<exports::Arg> args;
    args.push_back(exports::Arg::omitted());
    exports::CallResult word = exports::call(*fiskalny, args);
    // Goes on when the bit of value 2 is clear: a word of 5 passes, 6 stops. The suppress setting
    // is tested after the call, so the library is asked even when it is set.
    if (!word.ok() || (word.i & 2) != 0 || suppress != 0) return;

    const yeb_export* zaloguj = fis->find("DF_ZALOGUJ@FRSCRSC");
    if (zaloguj == nullptr) return;
    std::vector<exports::Arg> login;
    // Both texts are passed by reference and must live until the call returns. Its result is not
    // looked at.
    login.push_back(exports::Arg::ref(station));
    login.push_back(exports::Arg::ref(mark));
    exports::call(*zaloguj, login);
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("OBSLUGADRUKARKIFISKALNEJ@F", yeb::startup::OBSLUGADRUKARKIFISKALNEJ)
