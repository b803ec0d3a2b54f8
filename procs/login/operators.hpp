// Operators of a running module: logging an operator in and out without a window, ending the
// module's session, the operator change, the operator's centre, centre paths and week codes,
// rights to procedures, and the silent log-in of an outside production application.
//
// Expects: the thread's connection, the message catalogue, a logged-in module (the
// configuration group holds the operator, the centre and the session id).
#pragma once

#include <optional>
#include <string>

#include "platform/dictionary/operators_tables.hpp"
#include "platform/exports/types.hpp"

namespace yeb::login {

// --- centre paths and week codes -------------------------------------------------------
// The ids from a centre up to the root, comma-separated, at most 500 characters; empty
// when the centre is not in the centre list. A parent chain that comes back to a centre
// it passed ends there.
std::string SCIEZKADOKORZENIA(LONG centre);
// DokCentrumBiezace and DokCentraWspolne with their arguments omitted.
std::string QZDokCentrumBiezace();
std::string QZDokCentraWspolne();
// Without a code: the date's week code, year * 100 + week (ISO-8601 weeks). With one: the
// Monday of that week (week 0 is the Monday before week 1; a week past the year's last goes
// on into the next year). Dates and week years outside 1..9999 give 0.
LONG TYDZIENDIN1355(LONG date, std::optional<LONG> code);

// --- rights to procedures ----------------------------------------------------------------
// Whether the logged-in operator may open procedure `procId` in `mode` (1 add, 2 change,
// 3 delete, 6 view): 1 allowed (mode 6 when changing is refused but viewing is not), 0
// refused, with error 6022 pending (shown for komunikaty 1 outside a transaction; inside
// one logged unless -1). Answers are kept for this operator and session; a read error of
// the prohibitions refuses and is not kept.
LONG MaPrawo(LONG procId, LONG& mode, LONG komunikaty, BYTE CzyAtr);
// What one prohibition row answers for a mode (mode may become 6).
bool answer_of_prohibitions(const dict::OpeZakazyRec& row, BYTE attr, LONG& mode);
// Forgets every kept answer (log-in, log-out, operator change).
void clear_rights_cache();

}  // namespace yeb::login
