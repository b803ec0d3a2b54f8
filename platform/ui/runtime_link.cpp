/*
 * Thin forwarders through which windows read two runtime flags and the settings store; reading and
 * writing pass the same application id and the same empty optional, so both address one entry.
 */
#include "platform/ui/runtime_link.hpp"

#include "platform/rt/globals.hpp"
#include "platform/store/settings.hpp"

namespace yeb::ui {

bool api_mode() { return rt::GETQZAPIACTIVE() != 0; }
bool message_window_open() { return rt::G_OTWARTEOKNOYEBERR.load() != 0; }

std::string get_setting(std::string_view section, std::string_view key, std::string_view fallback) {
    return store::GETCONFIGW(rt::APPLICATIONID.get(), section, key, std::nullopt, fallback);
}

void put_setting(std::string_view section, std::string_view key, std::string_view value) {
    store::PUTCONFIGW(rt::APPLICATIONID.get(), section, key, std::nullopt, value);
}

}  // namespace yeb::ui
