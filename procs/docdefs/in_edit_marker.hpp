// The in-edit marker of document and object headers: a header that a session opens for
// editing carries that session's id (SesjaId) in its marker column; a second session is
// refused while the holder's session lives, and told who edits it and where. A marker of a
// session that is gone counts as free and is taken over.
//
// The marker is taken by one conditional write that succeeds only while the marker is still
// what was read (free, the caller's own, or a dead session's), so of any number of sessions
// racing for one header exactly one wins. A plain clear clears only the caller's own marker
// or a dead session's; the clear of a header together with its linked document (-2) clears
// whatever session holds them.
//
// Expects: the thread's connection, SesjaId of the configuration group, the session rows
// and their locks (procs/startup) to tell a live holder from a dead one.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

// tryb > 0 sets (2 also the linked trade document), 0 clears, -2 clears both, any other
// negative value tests; `gid` names the object (12 bytes of a TGID, or the row id as text),
// omitted: the row in the thread's record buffer of the kind's table. TRUE when done.
BYTE USTAWAKTYWNY(SHORT GIDTyp, LONG tryb, BYTE komunikaty, std::optional<std::string> gid,
                  LONG* poprzedniaSesja);

// The table the marker of a kind is kept in ("TraNagAlias" for a negative trade kind).
std::string marker_table_of(SHORT kind);

}  // namespace yeb::docdefs
