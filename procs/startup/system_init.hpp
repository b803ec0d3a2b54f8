// The initialisation sequence: catalogue, module checks, splash window, login driver,
// system tables, the server clock against the workstation's, configuration, the operator's
// centre, warehouses and the fiscal hand-off. Results: 0 the module may run; 1 a failure
// or a cancel (also a refused procedure frame); -9 the operator has no centre; any other
// the login driver's.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"
#include "shared/start_params.hpp"

namespace yeb::ui {
class Window;
}

namespace yeb::startup {

LONG INICJALIZUJ_SYSTEM(shared::T_G_INICJALIZUJSYSTEMPARAMS& params);

// Fills the splash window's controls 2, 3 and 4; false when the right alignment is off.
bool PokazWinieteStartowa(ui::Window& w, SHORT winieta);
// The splash window as the resource describes it (not opened).
void prepare_splash(ui::Window& w);

// The server's time as a workstation time stamp (seconds since 1990-01-01 local time,
// the server's moment read in UTC so both sides count in one time zone); false when the
// query failed.
bool server_timestamp(LONG& out);

// Logs the operator out (mode 0) when a start in programming-interface mode ends for want
// of a centre; installed by the operator log-in. Without one the operator block and the
// centre of the configuration group are cleared.
void set_operator_logout(std::function<void(LONG mode)> f);

}  // namespace yeb::startup
