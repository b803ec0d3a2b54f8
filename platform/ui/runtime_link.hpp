// What windows use of the runtime (platform/rt: the programming-interface mode, the
// open-message-window flag, the thread's request, response and mailbox, the global
// threads table) and of the per-user settings store, where window placements live.
#pragma once

#include <string>
#include <string_view>

namespace yeb::ui {

bool api_mode();             // QZAPIACTIVE: no windows, no questions
bool message_window_open();  // G_OTWARTEOKNOYEBERR: windows end at once

// The running application's per-user settings (GETCONFIGW / PUTCONFIGW under
// APPLICATIONID).
std::string get_setting(std::string_view section, std::string_view key, std::string_view fallback = {});
void put_setting(std::string_view section, std::string_view key, std::string_view value);

}  // namespace yeb::ui
