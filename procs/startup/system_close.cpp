#include "procs/startup/system_close.hpp"

#include <cstdlib>
#include <string>

#include "platform/log/debug_trace.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/exports.hpp"
#include "procs/startup/global_queues.hpp"
#include "procs/startup/session_row.hpp"

namespace yeb::startup {

void ZAMKNIECIE_SYSTEMU() {
    // The terminal has no busy cursor to show, and the common library keeps no usage
    // statistics here: the close begins with the day of the close.
    stop_pending_loads();
    const LONG today = time::TODAY();
    const std::string last = config::Pobierz_Zmienna_Konfig(
        std::string(), -105, 0, "0", "Data ostatniego zamknięcia aplikacji");
    if (std::atol(last.c_str()) != today) config::Ustaw_zmienna_konfig(-105, 0, std::to_string(today));
    if (log::ODL().CZYAKTYWNY() != 0) log::ODL().STOP();
    ZamknijSesje();
    ZwolnijKolejkiGlobalne();
    rt::wipe_secrets();
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("ZAMKNIECIE_SYSTEMU@F", yeb::startup::ZAMKNIECIE_SYSTEMU)
