// Our cloud-backup component: the maker's backup service as a simulator, a class of our
// COM stand-in (shared/tovel_backup.hpp) loaded from the module libyeb_cloud_backup.so.
// Its state file says what the person does in the component's windows and what the
// service answers; it records what the procedures handed it. Its windows call the
// procedures library's callbacks, bound by name from its export table, as any outside
// component binds them. Files, fault plan and journal as
// devices/simulator-kit/simulator.hpp describes them, prefix YEB_CLOUD_BACKUP, folder
// cloud-backup.
//
// Settings (the CLI's `set KEY=VALUE`):
//   installed=1|0           whether the component counts itself installed
//   install-window=accept|decline   and install-login=TEXT: the login the person enters
//                           in the installation window (stored through TovelZmienLogin)
//   api=1|0                 the service's API test
//   token=TEXT              the token a log-in gives ("" = the log-in is refused)
//   configure=accept|decline and schedule=TEXT: the schedule chosen in the configuration
//                           window (stored through TovelZmienHarmonogram)
//   list=none|disconnect    disconnect: in the next backup list the person disconnects
//                           the account (the token and the schedule cleared), once
// Recorded: operator, company, connection (given or not), account-login, account-token
// (issued, other or empty: the token itself is not kept), account-schedule, lists.
#pragma once

#include <string>
#include <string_view>

#include "devices/simulator-kit/simulator.hpp"

namespace yeb::cloud_backup_sim {

simulator::Files files();
simulator::State defaults();
// False for an unknown key or a bad value.
bool apply_setting(simulator::State&, std::string_view key, std::string_view value);
std::string describe(const simulator::State&);

}  // namespace yeb::cloud_backup_sim
