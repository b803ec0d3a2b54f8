#include "procs/startup/session_row.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/db/session_lock.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/ext/tools.hpp"
#include "platform/frame/frame.hpp"
#include "platform/log/system_log.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/exports.hpp"
#include "procs/startup/administrator_records.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/global_queues.hpp"
#include "procs/startup/system_close.hpp"
#include "procs/startup/thread_connection.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {
namespace {

using dict::OpeKartyRec;
using dict::SesjeRec;
using Group = shared::Grupa_konfiguracji;

std::atomic<LONG> g_silenced{0};

// The single-sign-on client's ends, installed when the library loads: reached through a
// function-local static so that no load order can reset them.
struct SsoEnds {
    std::mutex mu;
    std::function<void()> own;
    std::function<void(LONG)> of_row;
};
SsoEnds& sso_ends() {
    static SsoEnds e;
    return e;
}

// ---- the liveness lock ------------------------------------------------------------

// The lock of this process's own session, and the database the session is in: the same
// id in another database is someone else's session.
struct OwnLock {
    std::mutex mu;
    LONG id = 0;
    std::string source;
    db::SessionLock lock;
};
OwnLock& own() {
    static OwnLock o;
    return o;
}

void release_locked(OwnLock& o) {
    o.lock.unlock();
    o.id = 0;
    o.source.clear();
}

void release_own_lock() {
    auto& o = own();
    std::lock_guard l(o.mu);
    release_locked(o);
}

// Takes the lock of a new session id.
db::LockTake take_own_lock(LONG id) {
    auto& o = own();
    std::lock_guard l(o.mu);
    release_locked(o);
    std::string source = db::main_source();
    const db::LockTake take = o.lock.try_lock(source, id);
    if (take == db::LockTake::taken) {
        o.id = id;
        o.source = std::move(source);
    }
    return take;
}

// After a stale row was closed its lock has no further use.
void forget_lock(LONG id) { db::forget_session_lock(db::main_source(), id); }

// ---- helpers ------------------------------------------------------------------------

std::string module_name() { return text::cut(rt::APPLICATIONID.get(), 40); }

LONG now() { return time::TIMESTAMP(); }

bool is_deadlock() { return db::FILEERRORCODE() == db::kDeadlock; }

struct Start {
    LONG window = 0;
    std::string module, computer;
    OpeKartyRec card;
    bool multi = false;
    LONG centre = 0;
    std::string other_computer;
    std::string last_stale_ident;
    bool stale_closed = false;
    std::vector<std::pair<std::string, std::string>> deferred_7007;  // shown after the lock
    std::vector<LONG> closed_in_lock;  // stale rows the scan closed: locks forgotten at the commit
    LONG new_id = 0;
};

std::string file_error_text() {
    std::string t = db::FERROR();
    std::string f = db::FILEERROR();
    if (!f.empty()) t += (t.empty() ? "" : " ") + f;
    return t;
}

// Closes a stale row through a view positioned on it; false when the write failed. Its
// lock is forgotten at once, or, inside a transaction, collected in `after_commit`: a
// rollback opens the row again, and its lock must still tell that its process is gone.
bool close_stale(db::View<SesjeRec>& v, db::Table<SesjeRec>& t, std::vector<LONG>* after_commit = nullptr) {
    end_sso_session_if_open();
    const LONG id = t.rec.SES_SesjaID;
    end_sso_session_of_row(id);
    t.rec.SES_Aktywna = 2;
    t.rec.SES_Stop = now();
    if (!v.put()) return false;
    if (after_commit) after_commit->push_back(id);
    else forget_lock(id);
    return true;
}

enum class Insert { added, failed, ask_first };

// The insert step: the row with id MAX + 1, its lock taken first. `in_lock`: the update
// lock is held, so no question may be asked: after the third failed try the caller lets
// go of the lock before warning 25 is shown (ask_first).
Insert insert_row(Start& s, bool in_lock) {
    auto& t = db::thread_table<SesjeRec>();
    ProgramVersion v = POBIERZWERSJEPROGRAMU();
    SHORT file_spid = 0, ado_spid = 0;
    POBIERZSPID(file_spid, ado_spid);
    SesjeRec row;
    row.SES_Aktywna = 0;
    row.SES_Modul = s.module;
    row.SES_OpeIdent = text::cut(text::clip(s.card.Ope_Ident), 8);
    row.SES_Komputer = s.computer;
    row.SES_Okno = s.window;
    row.SES_Start = now();
    row.SES_Wersja = text::cut(std::string(text::clip(v.major)) + "." + v.minor, 20);
    row.SES_SpidPliku = file_spid;
    row.SES_SpidADO = ado_spid;
    row.SES_Jezyk = "PL";
    row.SES_CentrumId = s.centre;

    int tries = 0;
    LONG floor_id = 0;  // ids at or below it are being taken by other starts
    for (;;) {
        std::int32_t max_id = 0;
        if (db::GETSQL_LONG("SELECT MAX(SES_SesjaID) FROM YEB.Sesje", max_id) == 0) return Insert::failed;
        const LONG id = std::max<LONG>(max_id + 1, floor_id);
        bool added = false;
        const db::LockTake take = take_own_lock(id);
        if (take == db::LockTake::held_elsewhere) {
            // Another start holds this id and is about to insert it: the next one is free.
            floor_id = id + 1;
            continue;
        }
        if (take == db::LockTake::taken) {
            t.restore_buffer(row);
            t.rec.SES_SesjaID = id;
            added = t.add();
            if (added) {
                s.new_id = id;
                return Insert::added;
            }
            release_own_lock();
        }
        ++tries;
        if (!added && is_deadlock()) tries = 3;
        if (tries >= 3) {
            if (in_lock) return Insert::ask_first;
            if (msg::STANDARDWARNING(25) == msg::RETRY) {
                tries = 0;
                continue;
            }
            return Insert::failed;
        }
    }
}

void insert_failed() {
    auto& tm = db::transactions();
    if (tm.active()) tm.rollback();
    msg::OGE().THROW(7028);
}

// Every active row of a filter, closed as stale, each followed by 7021.
void sweep(const Start& s, const std::string& filter, std::vector<db::Value> params,
           bool only_dead) {
    auto& t = db::thread_table<SesjeRec>();
    db::View<SesjeRec> v(t, 0);
    if (!v.set_filter(filter, std::move(params)) || !v.open()) {
        msg::STANDARDWARNING(36, "YEB.Sesje");
        return;
    }
    std::vector<std::string> closed;
    while (v.next()) {
        if (t.rec.SES_SesjaID == s.new_id) continue;
        if (only_dead && session_alive(t.rec.SES_SesjaID) != 0) continue;
        std::string ident = t.rec.SES_OpeIdent;
        if (!close_stale(v, t)) {
            msg::YEBERR(7007, "SesView", file_error_text());
            continue;
        }
        closed.push_back(std::move(ident));
    }
    v.close();
    for (const auto& ident : closed) msg::YEBERR(7021, s.module, ident);
}

void operator_sweep(const Start& s, const std::string& computer) {
    sweep(s,
          "SES_Aktywna = 0 AND SES_Modul = ? AND SES_Komputer = ? AND SES_OpeIdent = ?",
          {s.module, computer, std::string(text::clip(s.card.Ope_Ident))}, false);
}

void start_loaders_if_configured() {
    std::string v = config::Pobierz_Zmienna_Konfig(
        std::string(), -143, 0, "1",
        "Czy ładować ustawienia globalne przy pierwszym użyciu czy już podczas startu modułu");
    if (std::atol(v.c_str()) != 0) start_global_queue_loaders();
}

void close_row() {
    LONG id = Group::read([](const Group& g) { return g.SesjaId; });
    if (id != 0) {
        auto v = db::query_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = ?", {id});
        if (v && db::value_integer(*v) != 0) {
            Group::update([](Group& g) { g.SesjaId = 0; });
            release_own_lock();
            id = 0;
        }
    }
    if (id == 0) return;
    end_sso_session_if_open();
    if (db::EXECSQL("UPDATE YEB.Sesje SET SES_Stop = ?, SES_Aktywna = 1 WHERE SES_SesjaID = ?",
                    {now(), id}) != 0) {
        msg::YEBERR(1012, "Sesje", "Błąd: " + db::FERROR() + " " + db::FILEERROR());
        return;
    }
    Group::update([](Group& g) { g.SesjaId = 0; });
    release_own_lock();
}

}  // namespace

namespace {
// Until a single-sign-on client is installed, an open sign-on session can only be noted
// for the administrator.
void default_sso_session_end() {
    msg::system_log().DOPISZ("Sesja logowania jednokrotnego nie została zakończona: brak klienta", 1);
}
}  // namespace

void set_sso_session_end(std::function<void()> end) {
    std::lock_guard l(sso_ends().mu);
    sso_ends().own = std::move(end);
}

void set_sso_session_end_of_row(std::function<void(LONG)> end) {
    std::lock_guard l(sso_ends().mu);
    sso_ends().of_row = std::move(end);
}

void end_sso_session_of_row(LONG id) {
    std::function<void(LONG)> end;
    {
        std::lock_guard l(sso_ends().mu);
        end = sso_ends().of_row;
    }
    if (end) end(id);
}

void end_sso_session_if_open() {
    bool open = Group::read([](const Group& g) { return !g.SSOParametrySesji.empty(); });
    if (!open) return;
    std::function<void()> end;
    {
        std::lock_guard l(sso_ends().mu);
        end = sso_ends().own;
    }
    if (end) end();
    else default_sso_session_end();
}

void USTAWFLAGESS(LONG flag) { g_silenced = flag; }
LONG silencing_flag() { return g_silenced.load(); }

LONG session_alive(LONG id) {
    const std::string source = db::main_source();
    {
        auto& o = own();
        std::lock_guard l(o.mu);
        if (o.id != 0 && o.id == id && o.source == source) return 1;
    }
    switch (db::probe_session_lock(source, id)) {
        case db::LockState::held: return 1;
        case db::LockState::free: return 0;
        case db::LockState::unknown: break;
    }
    return -1;
}

namespace {

// What the start knows before it takes the update lock: this module, this computer, the
// operator's card and the configuration's settings.
Start begin_start(LONG window) {
    Start s;
    s.window = window;
    s.module = module_name();
    s.computer = ext::POBIERZNAZWEKOMPUTERA();
    const Group g = Group::get();
    s.multi = g.WielokrotneLogowanie != 0;
    s.centre = g.CentrumId;

    auto& cards = db::thread_table<OpeKartyRec>();
    cards.clear();
    cards.rec.Ope_GIDNumer = g.OperatorGID.GIDNumer;
    if (!cards.get(0)) {
        msg::YEBERR(2861, "Inicjalizacja sesji: Błąd pobrania operatora");
        cards.clear();
    }
    s.card = cards.rec;
    return s;
}

// The scan step, under the update lock: this module's open rows of the operator. A row
// here whose process is gone is closed as stale (a failed close is told after the lock,
// and ends the scan); the first row that stands in the way ends it with its state.
SesjaStan scan_rows(Start& s) {
    const std::string ident(text::clip(s.card.Ope_Ident));
    SesjaStan state = kSesjaOk;
    auto& t = db::thread_table<SesjeRec>();
    db::View<SesjeRec> v(t, 0);
    bool ok = v.set_filter("SES_Aktywna = 0 AND SES_Modul = ? AND SES_OpeIdent = ?", {s.module, ident}) &&
              v.open();
    while (ok && v.next()) {
        if (!text::equal_clipped(t.rec.SES_Komputer, s.computer)) {
            if (s.multi) continue;
            s.other_computer = t.rec.SES_Komputer;
            state = s.card.Ope_PracaTerminalowa != 0 ? kSesjaTerminal : kSesjaInnyKomputer;
            break;
        }
        const LONG alive = session_alive(t.rec.SES_SesjaID);
        if (alive == 1) {
            state = kSesjaOknoIstnieje;
            break;
        }
        if (alive < 0) {
            state = kSesjaNieWiadomo;
            continue;
        }
        std::string stale_ident = t.rec.SES_OpeIdent;
        if (!close_stale(v, t, &s.closed_in_lock)) {
            s.deferred_7007.emplace_back("Sesje", file_error_text());
            break;
        }
        s.last_stale_ident = std::move(stale_ident);
        s.stale_closed = true;
        state = kSesjaStaraZamknieta;
    }
    v.close();
    return state;
}

bool nothing_in_the_way(SesjaStan state) { return state == kSesjaOk || state == kSesjaStaraZamknieta; }

// The locked part of the start, one transaction: the update lock, the scan, and the
// insert when nothing stands in the way. kSesjaBladZalozenia when it failed (told);
// nullopt when the insert failed three times and the lock was let go, nothing told yet.
std::optional<SesjaStan> scan_and_insert_once(Start& s) {
    auto& tm = db::transactions();
    if (!tm.start("InicjujSesje")) {
        msg::STANDARDWARNING(34, "Sesje");
        return kSesjaBladZalozenia;
    }
    // The update lock: serialises the session starts of every workstation until the commit.
    {
        db::Lease l;
        const std::string lock = l ? l->dialect().lock_table("YEB.Sesje") : std::string();
        std::int32_t max_id = 0;
        bool ok = l && (lock.empty() || db::EXECSQL(lock) == 0) &&
                  db::EXECSQL_LONG("SELECT MAX(SES_SesjaID) FROM YEB.Sesje", max_id) == 0;
        if (!ok) {
            tm.rollback();
            if (msg::OGE().pending()) msg::OGE().THROW();
            else msg::STANDARDWARNING(35, "Sesje");
            rt::notify(1, 280);
            return kSesjaBladZalozenia;
        }
    }
    const SesjaStan state = scan_rows(s);
    if (nothing_in_the_way(state) && s.deferred_7007.empty()) {
        switch (insert_row(s, true)) {
            case Insert::added: break;
            case Insert::failed: insert_failed(); return kSesjaBladZalozenia;
            case Insert::ask_first: tm.rollback(); return std::nullopt;
        }
    }
    if (!tm.commit()) {
        if (tm.active()) tm.rollback();
        if (s.new_id != 0) release_own_lock();
        s.new_id = 0;
        msg::OGE().THROW(7028);
        return kSesjaBladZalozenia;
    }
    for (LONG id : s.closed_in_lock) forget_lock(id);
    s.closed_in_lock.clear();
    return state;
}

// Warning 25 is asked with the update lock let go, so that no other workstation's start
// waits on the question; Retry runs the locked part again from its start (the rows the
// rolled-back scan closed are open again and are found again).
SesjaStan scan_and_insert(Start& s) {
    for (;;) {
        const std::optional<SesjaStan> state = scan_and_insert_once(s);
        if (state) return *state;
        if (msg::STANDARDWARNING(25) != msg::RETRY) {
            msg::OGE().THROW(7028);
            return kSesjaBladZalozenia;
        }
        s.other_computer.clear();
        s.last_stale_ident.clear();
        s.stale_closed = false;
        s.deferred_7007.clear();
        s.closed_in_lock.clear();
    }
}

// The report step, after the lock: what the scan found is told, the questions it leaves
// are asked (and may still insert the row), dead rows of this computer are swept.
SesjaStan report(Start& s, SesjaStan state) {
    for (const auto& [a1, a2] : s.deferred_7007) msg::YEBERR(7007, a1, a2);
    if (!s.deferred_7007.empty() && s.new_id == 0 && nothing_in_the_way(state)) {
        msg::OGE().THROW(7028);
        return kSesjaBladZalozenia;
    }

    const bool silenced = g_silenced.load() != 0;
    if (s.stale_closed && !silenced) msg::YEBERR(7021, s.module, s.last_stale_ident);
    if (s.stale_closed && silenced) {
        // Not shown, still the administrator's to learn.
        const std::string text =
            msg::GLOBALERRORS().compose(kStaleSessionMessage, {s.module, s.last_stale_ident, "", ""}, msg::error_state())
                .entry.text;
        log::administrator_record("[" + std::to_string(kStaleSessionMessage) + "] " + text.substr(0, text.find('|')));
    }
    switch (state) {
        case kSesjaStaraZamknieta: state = kSesjaOk; break;
        case kSesjaOknoIstnieje: msg::YEBERR(7020, s.module); break;
        case kSesjaInnyKomputer: msg::YEBERR(7022, s.module, s.other_computer); break;
        case kSesjaNieWiadomo: {
            const LONG answer = silenced ? msg::CANCEL : msg::YEBERR(7024, s.module);
            if (answer == msg::CANCEL) return kSesjaBladZalozenia;  // no row: the module may not go on
            if (answer == msg::YES) operator_sweep(s, s.computer);
            if (insert_row(s, false) != Insert::added) {
                insert_failed();
                return kSesjaBladZalozenia;
            }
            state = kSesjaOk;
            break;
        }
        case kSesjaTerminal: {
            if (silenced) return kSesjaTerminal;
            if (msg::YEBERR(7027, s.module) != msg::YES) return kSesjaTerminal;
            operator_sweep(s, s.other_computer);
            if (insert_row(s, false) != Insert::added) {
                insert_failed();
                return kSesjaBladZalozenia;
            }
            state = kSesjaOk;
            break;
        }
        default: break;
    }

    // Rows of this module on this computer whose process is gone, whatever their operator;
    // only a start with a window sweeps (a silent start leaves other operators' rows be).
    if (s.window != 0)
        sweep(s, "SES_Aktywna = 0 AND SES_Modul = ? AND SES_Komputer = ?", {s.module, s.computer},
              true);

    if (s.new_id != 0) {
        Group::update([&](Group& gr) { gr.SesjaId = s.new_id; });
        start_loaders_if_configured();
    }
    return state;
}

}  // namespace

LONG INICJUJSESJE(LONG window) {
    frame::ProcedureFrame f("InicjujSesje");
    if (!f) return kSesjaBladZalozenia;
    if (!db::open_tables<OpeKartyRec, SesjeRec>()) return kSesjaBladZalozenia;
    Start s = begin_start(window);
    const SesjaStan state = scan_and_insert(s);
    if (state == kSesjaBladZalozenia) return kSesjaBladZalozenia;
    return report(s, state);
}

LONG SesjaAktywna(LONG id, std::string* op, std::size_t op_size, std::string* computer,
                  std::size_t computer_size) {
    frame::ProcedureFrame f("SesjaAktywna");
    if (!f) return -1;
    auto& t = db::thread_table<SesjeRec>();
    if (!db::open_table<SesjeRec>()) return -1;
    t.clear();
    t.rec.SES_SesjaID = id;
    const bool found = t.get(0);
    if (!found && db::ERRORCODE() != db::kErrNotFound && db::ERRORCODE() != db::kErrNoRecord)
        return -1;
    if (!found || t.rec.SES_Aktywna != 0) {
        if (op) op->clear();
        if (computer) computer->clear();
        return 0;
    }
    if (op) *op = text::cut(t.rec.SES_OpeIdent, op_size);
    if (computer) *computer = text::cut(t.rec.SES_Komputer, computer_size);
    return 1;
}

LONG SESJAAKTYWNA(LONG id, CString* op, CString* computer) {
    return SesjaAktywna(id, op, 8, computer, 40);
}

void SPRAWDZSESJE() {
    if (db::transactions().active()) return;
    const LONG id = Group::read([](const Group& g) { return g.SesjaId; });
    std::optional<db::Value> v;
    {
        db::Lease l;
        if (!l || l->in_transaction()) return;
        v = db::query_value(
            "SELECT COALESCE((SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = ?), 2)", {id});
    }
    if (!v) return;  // the database did not answer: the next poll asks again
    if (db::value_integer(*v) == 0) return;
    msg::OGE().THROW(30218);
    ZAMKNIECIE_SYSTEMU();
    Group::update([](Group& g) { g.SesjaId = 0; });
    rt::notify(1, 280);
}

void ZamknijSesje() {
    frame::ProcedureFrame f("ZamknijSesje");
    if (!f) return;
    if (!db::open_table<SesjeRec>()) return;
    close_row();
    // The row goes through the same physical connection: it is closed first.
    ZamknijPolaczenieWatku();
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("INICJUJSESJE@FL", yeb::startup::INICJUJSESJE)
YEB_PROC_EXPORT("SESJAAKTYWNA@FLPSCPSC", yeb::startup::SESJAAKTYWNA)
YEB_PROC_EXPORT("SPRAWDZSESJE@F", yeb::startup::SPRAWDZSESJE)
YEB_PROC_EXPORT("USTAWFLAGESS@FL", yeb::startup::USTAWFLAGESS)
