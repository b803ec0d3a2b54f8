// The module's last call: records the day of the close, stops the debug trace, closes the
// session row and frees the global queues. Every step runs whatever the previous did;
// the typed password is wiped at the end.
#pragma once

namespace yeb::startup {

void ZAMKNIECIE_SYSTEMU();

}  // namespace yeb::startup
