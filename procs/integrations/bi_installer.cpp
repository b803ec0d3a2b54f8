/*
 * Chooses how to bring up the BI service for the current database: run it, upgrade it, install it,
 * or just open its address. ZAINSTALUJPALVIO reads the server and database from the shared
 * configuration, remembers the service address for bi_service_address, then looks for the database
 * in the local registry and, failing that, asks the add-on checker or the user. The first three
 * outcomes start the external updater with the operation among its arguments; the last opens the
 * address and starts nothing.
 */
#include "procs/integrations/bi_installer.hpp"

#include <mutex>

#include "platform/com/com.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/own_texts.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/process.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/exports.hpp"
#include "procs/integrations/url_opener.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {

namespace {

constexpr LONG kCheckFailed = 30415, kAskInstall = 30750;
constexpr const char* kInstallQuestion =
    "Rozpocznie się proces instalacji usługi PALVIO, która powinna zostać wykonana na serwerze bazy danych "
    "Velmora ERP QZ. Po jego zakończeniu zostanie uruchomione okno przeglądarki z adresem dostępu do Velmora "
    "Palvio dla wszystkich użytkowników. Zostanie on zapisany w oknie konfiguracji/BI/Datrel/Palvio, aby umożliwić "
    "korzystanie z funkcjonalności pozostałym użytkownikom. Czy chcesz kontynuować?";
constexpr const char* kCheckFailedText = "Wystąpił błąd podczas sprawdzania Velmora Palvio.";
constexpr const char* kStartFailedText = "Nie udało się uruchomić programu aktualizującego usługi PALVIO.";

const msg::OwnText kTexts[] = {{kCheckFailed, 2, "%1"}};

// Registers the message once, with a bare "%1" as its text, so that the same number can carry both
// the install question and the start failure.
void ensure_question() {
    auto& oge = msg::OGE();
    if (oge.find_entry(kAskInstall)) return;
    msg::Entry e;
    e.id = kAskInstall;
    e.text = "%1";
    e.kind = 4;
    e.buttons = msg::OK | msg::CANCEL;
    e.default_button = msg::OK;
    oge.add_entry(e);
}

// Held for as long as the reference from address_copy is in use, since that reference leads to the
// shared string itself.
std::mutex g_address_mu;
std::string& address_copy() {
    static std::string a;
    return a;
}

std::string registry_text(const std::string& key) {
    return std::string(text::clip(text::cut(store::GETFROMREGISTRY(key, "DbName", store::HKEY_LOCAL_MACHINE), 100)));
}

// Uses the Wow6432Node branch when it has any sub-keys. If the branch cannot be read, the flag
// stays false and the plain key is used.
std::string product_key() {
    bool wow64 = false;
    try {
        wow64 = !store::sub_keys(store::Hive::LocalMachine, "SOFTWARE\\Wow6432Node").empty();
    } catch (const std::exception&) {
    }
    return wow64 ? "SOFTWARE\\Wow6432Node\\VELMORA\\PALVIO" : "SOFTWARE\\VELMORA\\PALVIO";
}

// Tries the product key, then the same key with 1, 2 and so on up to 1000 appended. A gap in the
// numbering does not end the search, so a database that is not found costs 1001 reads.
bool registered(const std::string& database) {
    const std::string key = product_key();
    if (registry_text(key) == database) return true;
    for (int i = 1; i <= 1000; ++i)
        if (registry_text(key + std::to_string(i)) == database) return true;
    return false;
}

// Returns 0 when the component is missing or its call fails, as well as when the checker itself
// answers 0; the caller treats these alike.
LONG checker(const std::string& database) {
    com::Instance o = com::CCCREATEINSTANCE(kAddOnsProgId, kAddOnsMethodList);
    if (com::CCCATCH(0) || !o) return 0;
    const LONG r = static_cast<LONG>(o.call("RUNVELMORAPALVIOCHECKER", {database}).as_integer());
    // Taken before the release and kept, so the component is released on success and failure
    // alike.
    const bool failed = com::CCCATCH(0);
    if (failed && msg::ensure_own_text(kTexts, kCheckFailed)) msg::YEBERR(kCheckFailed, kCheckFailedText);
    o.release();
    return failed ? 0 : r;
}

}  // namespace

// The installation setting wins. An exception while building the default path gives an empty
// folder name.
std::string bi_updater_folder() {
    std::string f = startup::installation_setting("bi_updater_folder");
    if (!f.empty()) return f;
    try {
        return os::join_path(os::install_folder(), "Palvio/updater");
    } catch (const std::exception&) {
        return {};
    }
}

// Blanks are clipped from the names, as the database name becomes part of a folder: "ERP  " gives
// DbName=ERP and ../Palvio_ERP.
std::vector<std::string> bi_updater_arguments(std::string_view operation, std::string_view server,
                                              std::string_view database) {
    const std::string db(text::clip(database));
    return {"OPERATION=" + std::string(operation), "DbHost=" + std::string(text::clip(server)), "DbName=" + db,
            "MainProduct=2", "InstallationPath=../Palvio_" + db};
}

// Returns a copy made under the lock; it is empty until ZAINSTALUJPALVIO has run once.
std::string bi_service_address() {
    std::lock_guard l(g_address_mu);
    return address_copy();
}

void ZAINSTALUJPALVIO() {
    const auto [server, database] = shared::Grupa_konfiguracji::read([](const auto& g) {
        return std::pair{std::string(text::clip(g.PolaczenieBazy.Serwer.str())),
                         std::string(text::clip(g.PolaczenieBazy.Baza.str()))};
    });
    const std::string address = text::cut(
        config::Pobierz_Zmienna_Konfig("", kVarBiAddress, 0, "", "Adres usługi Velmora Palvio"), 255);
    {
        // Stored before any question, so the address is known even if the user declines. The lock
        // ends with this block and is not held while a message or the browser opens.
        std::lock_guard l(g_address_mu);
        address_copy() = address;
    }

    // RUN stands when the registry knows the database. Otherwise an address with checker result 0
    // is opened, one with another result means UPGRADE, and no address means INSTALL, after the
    // user agrees.
    const char* operation = "RUN";
    if (!registered(database)) {
        if (!text::clip(address).empty()) {
            if (checker(database) == 0) {
                WywolajURL(1, 0, address);
                return;
            }
            operation = "UPGRADE";
        } else {
            ensure_question();
            if (msg::YEBERR(kAskInstall, kInstallQuestion) != msg::OK) return;
            operation = "INSTALL";
        }
    }
    const std::string program = os::join_path(bi_updater_folder(), kUpdaterName);
    if (os::start_detached(program, bi_updater_arguments(operation, server, database)) != os::StartResult::started) {
        // Needed here too, because the RUN and UPGRADE paths have not registered the message yet.
        // Only a failure to start is reported; how the updater ends is not seen here.
        ensure_question();
        msg::YEBERR(kAskInstall, kStartFailedText);
    }
}

}  // namespace yeb::integrations

YEB_PROC_EXPORT("ZAINSTALUJPALVIO@F", yeb::integrations::ZAINSTALUJPALVIO)
