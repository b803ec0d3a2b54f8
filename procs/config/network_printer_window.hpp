// The window "Parametry drukarki sieciowej": the print server's address and TCP port and
// the network printer's model, port, speed and flow control, kept for the current user
// under Software\YEB\DFiskalne, where the fiscal library reads them. GLOBALRESPONSE is 1
// when they were written, else 2. A registry write that fails is reported (message 30416)
// and the window stays open: nothing is answered as saved that was not.
#pragma once

namespace yeb::config {

void PARAMETRYDRUKARKISIECIOWEJ();

}  // namespace yeb::config
