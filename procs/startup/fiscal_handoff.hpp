// The fiscal printer hand-off at start: OBSLUGADRUKARKIFISKALNEJ asks the fiscal printer
// library whether the printer is active and, unless the workstation suppresses it, logs
// the cashier in with the station text and the operator mark.
//
// The fiscal library (libyeb_fis) is loaded from this library's own folder and bound by
// its export table; when it cannot be loaded the hand-off does nothing. Nothing is
// reported here: the start goes on whatever happens.
#pragma once

namespace yeb::startup {

void OBSLUGADRUKARKIFISKALNEJ();

}  // namespace yeb::startup
