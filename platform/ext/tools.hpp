// Stand-ins for the tools library the start-up calls: the computer name, the terminal
// session, the module checks, the automatic-monitoring information and the shell
// hand-over of a log-in through shared memory.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::ext {

// This computer's name (at most 40 characters). YEB_COMPUTER_NAME names it instead of the
// host name, as a terminal server gives each of its sessions a name of its own.
std::string POBIERZNAZWEKOMPUTERA();

// The login session the process runs in (the audit session of the kernel); 0 when unknown.
LONG NUMERSESJITERMINALOWEJ();

// The installed modules and the workstation's configuration (nothing to check here).
LONG SPRAWDZWERSJEMODULOW();
LONG WCZYTAJKONFIGURACJEKOMPUTERA();
// Tells the automatic monitoring that the module is up.
void QZINFOAUTOMATMONIT(std::string_view a1 = {}, std::string_view a2 = {});

// --- shell hand-over ----------------------------------------------------------------
// A shell that starts a module leaves the database, the operator and the password under a
// key; the module takes them over once. The store is a POSIX shared-memory object of
// mode 0600 owned by the user; it is unlinked when read. Objects of other owners or with a
// wider mode are refused (and removed when they are ours).
//
// The module's side: non-zero when a hand-over was found; the password goes into
// rt::G_SOPEPASS. Texts longer than 254 characters are cut.
LONG QZSharedOnGet(std::string_view key, std::string& database, std::string& op);
// The shell's side: false when the object could not be written.
bool QZSharedOnSet(std::string_view key, std::string_view database, std::string_view op,
                   std::string_view password);
// The object's name for a key ("/" + the key, "/" in the key replaced).
std::string shared_object_name(std::string_view key);

}  // namespace yeb::ext
