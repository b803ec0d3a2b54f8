// Operators of a running module: logging an operator in and out without a window, ending the
// module's session, the operator change, the operator's centre, centre paths and week codes,
// rights to procedures, and the silent log-in of an outside production application.
//
// Expects: the thread's connection, the message catalogue, a logged-in module (the
// configuration group holds the operator, the centre and the session id).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dictionary/operators_tables.hpp"
#include "platform/exports/types.hpp"

namespace yeb::login {

// --- log-in and log-out without a window -------------------------------------------------
// WynikZalogujOperatora.
enum ZalogujWynik : LONG {
    kZalogujOk = 0,
    kZalogujBrakKarty = 5,          // no card with the ident
    kZalogujZleHaslo = 6,
    kZalogujZablokowany = 7,
    kZalogujTylkoNT = 8,            // NT-integrated login only, and it is on
    kZalogujTerminal = 9,           // the card is marked for terminal work
    kZalogujPierwszeLogowanie = 10, // the first-login mark could not be cleared
    kZalogujKonfiguracja = 11,
    kZalogujBrakCentrum = 12,
    kZalogujCentrumOddzialu = 13,   // a branch (offline) centre
    kZalogujSesja = 14,             // the session row could not be opened; the operator is in
    kZalogujNieRozpoczete = 15,     // refused frame or tables not opened: nobody logged in
};
// Logs `ident` in: card, password (check_password 0 skips it; at most 16 characters are
// digested), account rules, card into the context, configuration, centre, warehouses, the
// fiscal printer, a new session row. Only on 0 is the password kept as the operator's.
LONG ZalogujOperatora(std::string ident, std::string password, BYTE check_password);

// Results of ZakonczSesje.
enum ZakonczWynik : LONG {
    kZakonczOk = 0,
    kZakonczBrakTransakcji = 2,
    kZakonczBrakWiersza = 3,
    kZakonczBladZapisu = 4,
    kZakonczBrakTabeli = 5,  // Sesje could not be opened while a session is open
};
// Ends the module's cloud session when one is open, then closes its Sesje row (SesjaId 0).
LONG ZakonczSesje();
// end_session 1: ZakonczSesje first, and on its failure nothing is cleared (its code is
// returned). Then the operator block and both centre fields are cleared; 0.
LONG WylogujOperatora(BYTE end_session);

// --- operator change ---------------------------------------------------------------------
// Hands the module to another operator: 0 changed, or the window cancelled, or the new
// operator refused and the previous one back (its ident then in `ident`); 1 other windows
// are open (8124); 2-5 the session could not be ended (ZakonczSesje) and the previous
// operator stays. Mode 2 works without a window, the error manager collecting. When not
// even the previous operator can be brought back (30170) the module is forced out: in mode
// 2 the system is closed and the process ends with status 1, else the main thread gets
// notification 280. `password` comes back emptied.
LONG API_ZmianaOperatora(CString& ident, CString& password, BYTE mode);
void ZmianaOperatora();
// The registration windows: ident (9) and password (17) in and out; GLOBALRESPONSE 1 when
// confirmed (the password upper-cased for a card of the old password kind), else 2.
void RejestracjaOperatora(CString& ident, CString& password);
void RejestracjaOperatora_DETAL(CString& ident, CString& password);
// How a forced end leaves the process (tests put their own; nullptr restores it).
void set_process_exit(std::function<void(int status)> f);

// --- the operator's centre --------------------------------------------------------------
// A centre the operator may work in.
struct CentreChoice {
    std::string name;  // as the centre list names it, else the structure row
    LONG id = 0;
    LONG companion = 0;
};
// The centres above the operator's places in the company structure, once each, branch
// centres left out. A chain that comes back to a node it passed gives no centre.
std::vector<CentreChoice> operator_centres();
// Makes `e` the module's centre: the centre list reloaded, CentrumId and CentrumPowiazaneId
// set, the centre's data reloaded (set_centre_reloader), the session row's centre written.
void apply_centre(const CentreChoice& e, LONG& centre);
// What else follows the centre (series, definitions, cash registers...), installed by the
// subsystems that keep them.
void set_centre_reloader(std::function<void(LONG centre)> reload);
// centre 0: the window lets the operator choose (other threads get events 523 and 1538);
// else that centre is applied without a window. `result`: 6121 one centre only, 1002 not
// one of the operator's centres, 8124 other windows open; else left as it was.
void API_ZmianaKontekstuOperatora(LONG& centre, LONG& result);
void ZmianaKontekstuOperatora();

// --- the silent log-in of an outside production application ---------------------------
// Mode 1: the runtime's texts set to Polish, programming-interface mode on (no window
// from the first step), the login driver in batch form with the password checked, the
// operator's queue, centres and configuration loaded, a session row opened (its id in
// `session` whatever its start answered); the session start's result, 1 when a table or
// the card is missing, else the login driver's code. An operator already logged in is
// logged out first. Any other mode logs out (WylogujOperatora(1)) and ends the
// programming-interface mode.
LONG LOGOWANIE_MES(BYTE mode, CString& database, CString& op, CString& password, LONG& session);
// The warehouses that the production documents may use at each centre, rebuilt at every
// silent log-in; installed by the subsystem that keeps the document definitions.
void set_production_documents_loader(std::function<void()> load);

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
