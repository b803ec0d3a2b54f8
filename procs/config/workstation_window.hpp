// The window "Parametry komputera": everything that belongs to this computer (databases at
// start, terminal work, start-up language and commands, both fiscal printers with their
// tests, the data collector, prints and charts, exports, list filters, data-exchange
// folders, the proxy), loaded by workstation::load() and written by workstation::save()
// only on "Zapisz". "Anuluj" discards every edit, the cashier mark included;
// GLOBALRESPONSE is 1 after a save, 2 after a cancel.
#pragma once

#include <functional>

#include "platform/exports/types.hpp"

namespace yeb::config {

void KONFIGURACJAKOMPUTERA();

// The collector's record window (mode 1 standard, 2 IMT) that the two collector buttons
// open; the dictionaries subsystem, which owns it, hands it over when it loads.
void set_collector_layout_window(std::function<void(SHORT mode)> window);

}  // namespace yeb::config
