// The module's row of `Sesje`: opened at the session start, asked whether alive, polled by
// the host, closed at the system close.
//
// A session that died without closing its row is told by its session lock on the session
// id (db::SessionLock), which dies with its process. The lock is taken before the row is inserted and let go
// after the row is closed, so an open row whose lock can be taken is stale; one whose lock
// cannot be asked (no lock file) is taken as a session started without a window: the user
// is asked. SES_Okno still records the window handle given.
//
// Expects: the thread's connection, the configuration group with the operator and the
// centre, the message catalogue. Questions are never asked while the update lock on
// `Sesje` is held.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::startup {

// Session start states: what a start found of this module's open rows. INICJUJSESJE
// answers 0, 2, 3, 5 or 61; 1 and 4 are settled before it returns.
enum SesjaStan : LONG {
    kSesjaOk = 0,              // nothing in the way: this module's row is written
    kSesjaStaraZamknieta = 1,  // a stale row of the operator here was closed; then as 0
    kSesjaOknoIstnieje = 2,    // a live session of this module and operator here: no row
    kSesjaInnyKomputer = 3,    // the operator's session is active on another computer: no row
    kSesjaNieWiadomo = 4,      // a row here whose process cannot be asked: the user decides
    kSesjaTerminal = 5,        // as 3 with terminal work: asked; answered when the old one is kept
    kSesjaBladZalozenia = 61,  // no row could be written
};

// Opens this module's row; 0, 2, 3, 5, or 61 for every way that leaves no row (SesjaStan).
LONG INICJUJSESJE(LONG window);
// 1 open (texts filled, cut to 8 and 40 characters), 0 no such row or closed (texts
// emptied), -1 the answer could not be had (callers treat it as alive).
LONG SESJAAKTYWNA(LONG id, CString* op, CString* computer);
LONG SesjaAktywna(LONG id, std::string* op, std::size_t op_size, std::string* computer,
                  std::size_t computer_size);
// The host's poll: a closed or missing row shuts the module down (forced log-out); a
// failed query leaves the module running.
void SPRAWDZSESJE();
void USTAWFLAGESS(LONG flag);
LONG silencing_flag();
// Closes the thread's connection by the close rule and this module's row (state 1).
void ZamknijSesje();

// Whether a session's process still lives: 1 alive, 0 gone, -1 cannot tell.
LONG session_alive(LONG id);

// Ends the single-sign-on session of this process; installed by the single-sign-on
// client. Without one, an open cloud session is only written to the system log.
void set_sso_session_end(std::function<void()> end);
void end_sso_session_if_open();
// Ends the cloud session that the module of the session row `id` left open, when the
// client kept one for it: a stale row's process can no longer end its own.
void set_sso_session_end_of_row(std::function<void(LONG id)> end);
void end_sso_session_of_row(LONG id);

}  // namespace yeb::startup
