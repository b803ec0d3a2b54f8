// The window "Ustawienia użytkownika": the interface type, the window scale, the desktop
// wallpaper (for this module or for all) and the operator's desktop switch. The values go
// to the per-user settings store, the switch to the operator card; nothing is applied at
// once: a saved change is announced for the next start (message 2862). A company-wide
// wallpaper in the database locks the wallpaper fields and keeps the user's values as they
// are. GLOBALRESPONSE is 1 after a save, else 2.
//
// BROWSEFOLDERWIN asks for a folder (file-system folders only, none preselected) and puts
// the chosen path into the caller's text; cancelled, the text stays as it was.
#pragma once

#include "platform/exports/types.hpp"

namespace yeb::config {

// Application and sections of the settings store. The all-modules switch and the shared
// wallpaper are read and written in the same place, "YEBQZ".
inline constexpr const char* kSharedApplication = "YEBQZ";

void UstawieniaUzytkownika();
void BROWSEFOLDERWIN(CString& folder);

}  // namespace yeb::config
