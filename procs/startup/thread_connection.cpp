/*
 * Gives the calling thread a database connection of its own, opened from the main ADO string, and
 * takes it away again at the session's end. Each runtime context holds an ownership flag and the
 * connection text, while one process-wide instance number tells whether the main thread's
 * connection is made. CREATEOGLOBALADOCONNECTION builds the text, opens the connection, sets
 * isolation and then the role, and raises the flag last; a step that fails goes through one helper
 * that takes the state back.
 */
#include "procs/startup/thread_connection.hpp"

#include "platform/db/dialect.hpp"
#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/exports.hpp"
#include "procs/startup/connection_strings_text.hpp"
#include "procs/startup/stored_logins.hpp"

namespace yeb::startup {

namespace {

std::atomic<std::uint64_t> g_main_inst{0};
// Starts at 1 because 0 in g_main_inst means there is no main connection; a remade connection gets
// the next number.
std::atomic<std::uint64_t> g_next_inst{1};

struct AdoState {
    bool own = false;
    ConnectionText text;
};
AdoState& ado() { return rt::context().slot<AdoState>(); }

// An inner double quote is doubled so that it cannot end the identifier early: a"b becomes "a""b".
std::string quote_identifier(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        r += c;
        if (c == '"') r += '"';
    }
    return r + "\"";
}

std::string driver_description() {
    std::string d = db::FILEERROR();
    return d.empty() ? db::FERROR() : d;
}

// opened says whether there is already a connection to close. The result is always 1, so a failing
// step can return this call directly.
BYTE fail(std::string_view step, const std::string& description, bool opened, bool main) {
    msg::OGE().THROW(1219, std::string(step) + description);
    if (opened) db::close_thread();
    ado().own = false;
    if (main) g_main_inst = 0;
    return 1;
}

}  // namespace

// With LQZMAINTHREAD at 7 only thread 7 is the main one; while it is still 0, thread 1 is.
bool is_main_thread() {
    LONG m = rt::LQZMAINTHREAD.load();
    LONG me = rt::thread_number();
    return m != 0 ? me == m : me == 1;
}

std::uint64_t LQZOGLOBALADOINST() { return g_main_inst.load(); }

ConnectionText GlobalADOConnectStringThr() { return ado().text; }

std::string application_role() { return installation_setting("application_role"); }

// An empty statement from the dialect counts as success, just like an empty role name. why is
// written only on failure and may be null.
bool set_application_role(std::string* why) {
    std::string role = application_role();
    if (role.empty()) return true;
    db::Lease l;
    if (!l) {
        if (why) *why = driver_description();
        return false;
    }
    std::string sql = l->dialect().set_role(quote_identifier(role));
    if (sql.empty()) return true;
    if (!l->exec(sql)) {
        if (why) *why = l->last_error().message;
        return false;
    }
    return true;
}

void carry_session_settings(db::OpenOptions& opt, bool read_uncommitted) {
    opt.read_uncommitted = read_uncommitted;
    const std::string role = application_role();
    opt.role = role.empty() ? std::string() : quote_identifier(role);
}

bool has_own_connection() {
    auto& st = ado();
    if (!st.own) return false;
    // The main thread's may have been closed under it (a failed rebuild of the texts).
    return !is_main_thread() || (g_main_inst.load() != 0 && db::is_main_thread());
}

// The flag must drop first: while has_own_connection() is true, CREATEOGLOBALADOCONNECTION returns
// 0 without opening anything.
BYTE reopen_thread_connection() {
    auto& st = ado();
    st.own = false;
    if (is_main_thread()) g_main_inst = 0;
    return CREATEOGLOBALADOCONNECTION();
}

void forget_thread_connection() {
    auto& st = ado();
    st.own = false;
    os::wipe(st.text.text);
    if (is_main_thread()) g_main_inst = 0;
}

BYTE CREATEOGLOBALADOCONNECTION() {
    auto& st = ado();
    const bool main = is_main_thread();
    if (has_own_connection()) return 0;

    // The main string without an application name of its own, then this thread's.
    ConnectionText global = GlobalADOConnectString();
    std::string base(conntext::rtrim(global.text));
    // The text stored back below already carries a thread's suffix, so without this cut a rebuild
    // would add a second one. A marker at position 0 is not cut.
    auto at = base.find(kApplicationNameMarker);
    if (at != std::string::npos && at > 0) base.resize(at);
    ConnectionText thr = with_suffix(base, rt::thread_number(), kAdoWidth);
    thr.whole = thr.whole && global.whole;
    os::wipe(base);
    os::wipe(global.text);
    st.text = thr;
    // While no main thread is known, whichever thread gets here also replaces the global string.
    if (main || rt::LQZMAINTHREAD.load() == 0) set_global_ado_connect_string(thr);

    EngineConnection c;
    std::string why;
    if (!engine_connection(thr, c, &why)) return fail("Błąd połączenia ADO-1: ", why, false, main);
    carry_session_settings(c.options, true);
    bool ok = main ? db::open_main(c.source, c.options) : db::open_thread(c.source, c.options);
    os::wipe(c.source);
    if (!ok) return fail("Błąd połączenia ADO-2: ", driver_description(), false, main);
    {
        // The block ends this lease before set_application_role takes its own. From here on a
        // failure must also close the connection, hence opened = true.
        db::Lease l;
        if (!l) return fail("Błąd połączenia ADO-4: ", driver_description(), true, main);
        std::string iso = l->dialect().read_uncommitted();
        if (!iso.empty() && !l->exec(iso))
            return fail("Błąd połączenia ADO-4: ", l->last_error().message, true, main);
    }
    if (!set_application_role(&why)) return fail("Nie udało się ustawić roli aplikacji: ", why, true, main);
    st.own = true;
    if (main) g_main_inst = g_next_inst++;
    return 0;
}

void WYWOLAJAPPROLE() {
    auto& t = db::thread_table<dict::SystemYebRec>();
    t.close();
    db::use_counter<dict::SystemYebRec>() = 0;
    std::string why;
    if (!set_application_role(&why)) msg::OGE().THROW(1219, "Nie udało się ustawić roli aplikacji: " + why);
}

// Each output is set only when its own query returns 0; otherwise, or without a lease, it keeps
// the caller's value.
void POBIERZSPID(SHORT& fileSpid, SHORT& adoSpid) {
    std::string q;
    {
        db::Lease l;
        if (!l) return;
        q = l->dialect().connection_id_query();
    }
    std::int32_t id = 0;
    if (db::EXECSQL_LONG(q, id) == 0) fileSpid = static_cast<SHORT>(id);
    if (db::EXECSQL_LONG(q, id) == 0) adoSpid = static_cast<SHORT>(id);
}

void ZamknijPolaczenieWatku() {
    auto& st = ado();
    const bool main = is_main_thread();
    if (!st.own) return;  // none of its own: a worker leaves the main connection alone
    // Reached only by a thread that owns its connection; clearing the flag makes a second call do
    // nothing.
    db::close_thread();
    st.own = false;
    os::wipe(st.text.text);
    if (main) g_main_inst = 0;
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("CREATEOGLOBALADOCONNECTION@F", yeb::startup::CREATEOGLOBALADOCONNECTION)
YEB_PROC_EXPORT("WYWOLAJAPPROLE@F", yeb::startup::WYWOLAJAPPROLE)
YEB_PROC_EXPORT("POBIERZSPID@FRSRS", yeb::startup::POBIERZSPID)
