/*
 * Runs one log-in as a chain of steps in which the first failure ends the chain and its code goes
 * back to the caller. The database and login steps are function pointers kept in this unit under a
 * mutex, and they must be registered before the driver is called. The caller's text buffers carry
 * data both ways: a hand-over may fill them, the database choice reads them, and the login
 * window's answers are written back. Work that needs a logged-in operator, such as the system
 * table and the thread's connection, follows the login step.
 */
#include "procs/startup/login_driver.hpp"

#include <cstdlib>
#include <mutex>

#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/ext/tools.hpp"
#include "platform/frame/frame.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "procs/startup/administrator_records.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/thread_connection.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {
namespace {

using Group = shared::Grupa_konfiguracji;

// A null buffer reads as an empty string, so the driver treats an absent argument like a blank
// one.
std::string clipped(const std::string* s) { return s ? std::string(text::clip(*s)) : std::string(); }

std::mutex g_steps_mu;
// Constant initialisation puts the null pointers in place before any dynamic initialiser runs, so
// steps registered while the library loads are not overwritten later.
constinit LoginSteps g_steps;

}  // namespace

std::string shell_handover_key() {
    ProgramVersion v = POBIERZWERSJEPROGRAMU();
    const std::string major(text::clip(text::cut(v.major, 8)));
    // Reading the build as a number drops leading zeros: major "10", minor "0305" and session 2
    // end the key with "10.305:2".
    const long build = std::strtol(text::cut(v.minor, 8).c_str(), nullptr, 10);
    return "YEBQZSHELLMSSQL" + major + "." + std::to_string(build) + ":" +
           std::to_string(ext::NUMERSESJITERMINALOWEJ());
}

void set_login_steps(const LoginSteps& steps) {
    std::lock_guard l(g_steps_mu);
    g_steps = steps;
}

// Returns a copy, so the mutex is free again while the steps run.
LoginSteps login_steps() {
    std::lock_guard l(g_steps_mu);
    return g_steps;
}

LONG Obsluga_logowania(const LoginBuffers& b, LONG trybAS, LONG utworzWlasnaSesje, SHORT trybWsadowy) {
    frame::ProcedureFrame f("Obsluga_logowania");
    if (!f) return 1;
    const LoginSteps steps = login_steps();
    if (steps.choose_database == nullptr || steps.set_up_session == nullptr || steps.log_in == nullptr) return 1;

    Group::update([](Group& g) {
        if (g.PolaczenieBazy.Schemat.empty()) g.PolaczenieBazy.Schemat = "YEB";
    });

    LONG handed_over = 0;
    std::string db_handed;
    // Either flag being non-zero leaves the hand-over unread and handed_over at 0.
    if (trybAS == 0 && utworzWlasnaSesje == 0) {
        std::string op_handed;
        if (ext::QZSharedOnGet(shell_handover_key(), db_handed, op_handed) != 0) {
            db_handed = std::string(text::clip(db_handed));
            if (!db_handed.empty()) {
                if (b.baza) *b.baza = text::cut(db_handed, b.baza_size);
                const std::string op = text::cut(text::clip(op_handed), b.op_size);
                if (b.op) *b.op = op;
                // A hand-over that names a database but no operator still fills in the database,
                // yet the log-in stays an ordinary one.
                if (!op.empty()) {
                    handed_over = 1;
                    if (b.haslo) *b.haslo = text::cut(rt::G_SOPEPASS.get(), b.haslo_size);
                }
            }
        } else {
            // With the name emptied, the comparison after the database choice is skipped.
            db_handed.clear();
        }
    }

    LONG code = steps.choose_database(clipped(b.baza), trybWsadowy);
    if (code != 0) return code;

    // The hand-over holds only while the caller's buffer has the whole handed name. A null buffer,
    // or a 300-character name cut to 254, turns it back into an ordinary log-in.
    if (!db_handed.empty() && db_handed != clipped(b.baza)) handed_over = 0;

    // Here 0 means the check failed, unlike the other steps. The name is cleared so that the
    // configuration does not keep naming a rejected database.
    if (SPRAWDZBAZE() == 0) {
        Group::update([](Group& g) { g.PolaczenieBazy.NazwaBazy = ""; });
        return 1;
    }
    steps.set_up_session();

    // The login step takes references and may change both texts, so it works on local copies that
    // exist even when the caller passed null.
    CString op(b.op ? *b.op : std::string());
    CString haslo(b.haslo ? *b.haslo : std::string());
    const LONG rodzaj = Group::read([](const Group& g) { return g.RodzajAplikacji; });
    code = steps.log_in(rodzaj, op, haslo, handed_over, trybAS, trybWsadowy);
    // Stands before the result is tested, because a refused log-in returns a few lines below.
    record_refused_login(op, Group::read([](const Group& g) { return g.PolaczenieBazy.NazwaBazy.str(); }), code);
    if (b.op) *b.op = text::cut(op, b.op_size);
    if (b.haslo) *b.haslo = text::cut(haslo, b.haslo_size);
    // The local password is wiped on the successful and the refused path alike.
    os::cleanse(haslo);
    if (code != 0) return code;

    auto& sys = db::thread_table<dict::SystemYebRec>();
    // Closing first makes the check below open the table anew, after the database has been chosen.
    sys.close();
    db::use_counter<dict::SystemYebRec>() = 1;
    if (db::CHECKOPEN(rt::LOKALNY_KATALOG.get(), sys) != 0) return 1;

    code = 0;
    if (CREATEOGLOBALADOCONNECTION() != 0) return 1;

    if (rt::APPLICATIONID.get() != "Menu ERP QZ") {
        db::Lease l;
        // The dialect may answer with an empty statement, in which case nothing is executed; a
        // missing lease is a failure.
        const std::string sql = l ? l->dialect().read_uncommitted() : std::string();
        if (!l) return 1;
        if (!sql.empty() && db::EXECSQL(sql) != 0) return 1;
    }
    // The session setup is repeated once the thread's connection has been made.
    steps.set_up_session();
    return code;
}

LONG OBSLUGA_LOGOWANIA(CString* baza, CString* op, CString* haslo, std::optional<LONG> trybAS,
                       std::optional<LONG> utworzWlasnaSesje, std::optional<SHORT> trybWsadowy) {
    LoginBuffers b;
    b.baza = baza;
    b.op = op;
    b.haslo = haslo;
    // Omitted arguments count as 0, so a call without them allows the hand-over; the buffer sizes
    // stay at their default of 254.
    return Obsluga_logowania(b, trybAS.value_or(0), utworzWlasnaSesje.value_or(0),
                             trybWsadowy.value_or(0));
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("OBSLUGA_LOGOWANIA@FPSCPSCPSCOLOLOS", yeb::startup::OBSLUGA_LOGOWANIA)
