// What windows use of the runtime (platform/rt: the programming-interface mode, the
// open-message-window flag, the thread's request, response and mailbox, the global
// threads table) and of the per-user settings store, where window placements live.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace yeb::ui {

bool api_mode();             // QZAPIACTIVE: no windows, no questions
bool message_window_open();  // G_OTWARTEOKNOYEBERR: windows end at once

// The per-user settings of the running application.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string get(std::string_view section, std::string_view key, std::string_view fallback) = 0;
    virtual void put(std::string_view section, std::string_view key, std::string_view value) = 0;
};

SettingsStore& settings();
void set_settings_store(std::shared_ptr<SettingsStore> s);  // nullptr = the default

}  // namespace yeb::ui
