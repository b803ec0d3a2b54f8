/*
 * Checks that the connected database suits the program, and runs SQL texts handed in by other
 * modules. Database type, version and company number are rows of the system table, read through
 * system_row into one record buffer per thread, which each read overwrites. SPRAWDZBAZE and
 * POBIERZ_FIRMAID open that table before reading it, while SPRAWDZKOLEJNOSCSORTOWANIA starts from
 * the configured DSN and borrows or opens a connection. The company number found is kept in the
 * shared configuration group.
 */
#include "procs/startup/database_checks.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/db/dialect.hpp"
#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/text/utf8.hpp"
#include "procs/exports.hpp"
#include "procs/startup/connection_strings.hpp"
#include "procs/startup/connection_strings_text.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

#ifndef YEB_VERSION_MAJOR
// With both fallback values SPRAWDZBAZE requires version "0.0", because only the leading number of
// the minor part counts.
#define YEB_VERSION_MAJOR "0"
#endif
#ifndef YEB_VERSION_MINOR
#define YEB_VERSION_MINOR "0.0"
#endif

namespace yeb::startup {

namespace {

// Guards g_version, which is read and replaced under this lock; readers get a copy.
std::mutex g_version_mu;
std::optional<ProgramVersion> g_version;

// A Polish pair that differs only in case: the database must hold them equal.
constexpr const char* kProbeUpper = "ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
constexpr const char* kProbeLower = "zażółć gęślą jaźń";

db::Table<dict::SystemYebRec>& system_table() { return db::thread_table<dict::SystemYebRec>(); }
std::int32_t& system_counter() { return db::use_counter<dict::SystemYebRec>(); }

// Reads a system row into the buffer; false when it is missing.
bool system_row(std::int32_t number) {
    auto& t = system_table();
    t.clear();
    // The key goes in after clear, which would otherwise wipe it. The number is compared again
    // after the read, so a different row in the buffer does not count as found.
    t.rec.SYS_Numer = number;
    return t.get(0) && t.rec.SYS_Numer == number;
}

}  // namespace

std::string_view database_type_word(db::Engine e) { return db::dialect_for(e).database_type_word(); }

ProgramVersion POBIERZWERSJEPROGRAMU() {
    std::lock_guard l(g_version_mu);
    if (g_version) return *g_version;
    return {YEB_VERSION_MAJOR, YEB_VERSION_MINOR};
}

// Passing no value brings back the version set at compile time.
void set_program_version(std::optional<ProgramVersion> v) {
    std::lock_guard l(g_version_mu);
    g_version = std::move(v);
}

BYTE ROZKODUJNUMERBAZY(std::string_view stored, LONG& firma) {
    std::string_view s = conntext::rtrim(stored);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // Ten characters are enough for the largest LONG and keep the sum far from overflowing long
    // long. Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return 0;
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    // Zero is refused, and so is a ten-digit number above the limit such as 2147483648. On failure
    // firma keeps its old value.
    if (n <= 0 || n > 0x7fffffff) return 0;
    firma = static_cast<LONG>(n);
    return 1;
}

BYTE SPRAWDZBAZE() {
    frame::ProcedureFrame f("SprawdzBaze");
    if (!f) return 0;
    if (db::open_table<dict::SystemYebRec>() == nullptr) return 0;
    const ProgramVersion v = POBIERZWERSJEPROGRAMU();

    if (!system_row(dict::kSystemType)) {
        msg::YEBERR(5008, "Brak typu bazy.");
        return 0;
    }
    auto* conn = system_table().connection();
    // Copied, because the version read below overwrites the record buffer.
    const std::string type(conntext::rtrim(system_table().rec.SYS_Wartosc));
    if (conn == nullptr || type != conn->dialect().database_type_word()) {
        msg::YEBERR(5005);
        return 0;
    }
    if (!system_row(dict::kSystemVersion)) {
        msg::YEBERR(5008, "Brak wersji bazy.");
        return 0;
    }
    const std::string have(conntext::rtrim(system_table().rec.SYS_Wartosc));
    // The minor part is cut to its leading number without zeros in front: major "3" and minor
    // "05.2" require "3.5". The stored text must match this exactly, apart from trailing blanks.
    const std::string required = v.major + "." + std::to_string(std::atol(v.minor.c_str()));
    if (have != required) {
        msg::YEBERR(5201, have, required);
        return 0;
    }
    return 1;
}

LONG SPRAWDZKOLEJNOSCSORTOWANIA(LONG) {
    // The file driver's credentials, no application name: the DSN from SERVER on.
    const std::string dsn = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.PolaczenieBazy.DSN.str(); });
    std::string_view from = dsn;
    // The search ignores case, and the position is valid in dsn because upper-casing keeps the
    // length. Without SERVER the first three characters are dropped instead.
    auto at = conntext::upper_ascii(dsn).find("SERVER");
    from = at != std::string::npos ? from.substr(at) : (from.size() > 3 ? from.substr(3) : std::string_view{});
    // The text counts as whole only if Connect_DSN2 was not cut and this part has at most 255
    // characters; otherwise engine_connection refuses it.
    ConnectionText text{std::string(kDriverPrefix) + std::string(from),
                        Connect_DSN2().whole && text::char_count(from) <= kAdoWidth};

    auto ado_error = [](const std::string& description) {
        msg::OGE().THROW(1219, "Błąd połączenia ADO: " + description);
        return 0;
    };
    EngineConnection target;
    std::string why;
    bool ok = engine_connection(text, target, &why);
    // Wiped before the result is looked at, so the failing path clears it too.
    os::wipe(text.text);
    if (!ok) return ado_error(why);
    db::Source src;
    if (!db::parse_source(target.source, src)) return ado_error("niepoprawne źródło bazy");
    // Where the main connection stands for any login on this source, a second one would
    // only read the company's schema again.
    std::optional<db::Lease> lease;
    std::unique_ptr<db::Connection> own;
    // main_serves needs target.source, so the wipe has to come after it.
    if (db::main_serves(target.source)) lease.emplace();
    os::wipe(target.source);
    // A lease that was not granted is dropped, and the check opens its own connection instead.
    if (!lease || !*lease) {
        lease.reset();
        db::DriverError err;
        own = db::Connection::open(src, db::OpenOptions{}, &err);
        if (!own) {
            os::wipe(src.target);
            return ado_error(err.message);
        }
    }
    os::wipe(src.target);
    // conn only borrows: lease and own are declared at function level so that the connection
    // outlives the statement below.
    db::Connection* conn = own ? own.get() : lease->get();

    // The comparison runs in the collation of the system table's text column.
    const std::string probe =
        "SELECT COUNT(*) FROM (SELECT SYS_Wartosc AS w FROM YEB.SYSTEMYEB WHERE 1 = 0 "
        "UNION ALL SELECT ?) v WHERE v.w = ?";
    // The branch with 1 = 0 adds no row and only lends its column's collation. The single row is
    // the upper-case probe, compared with the lower-case one, so the count is 1 when case is
    // ignored and 0 when it is not.
    db::Statement* st = conn->prepare(probe);
    const db::Param params[] = {kProbeUpper, kProbeLower};
    if (st == nullptr || !st->execute(params)) return ado_error(conn->last_error().message);
    std::int64_t equal = st->next_row() ? st->get_int(0) : -1;
    // Tested before the count, so a driver error while fetching is reported as a connection error
    // and not as a wrong sort order.
    if (!conn->last_error().ok()) return ado_error(conn->last_error().message);
    st->reset();
    if (equal != 1) {
        msg::OGE().THROW(1034);
        return 0;
    }
    return 1;
}

BYTE POBIERZ_FIRMAID() {
    frame::ProcedureFrame f("Pobierz_FirmaID");
    if (!f) return 0;
    if (db::open_table<dict::SystemYebRec>() == nullptr) return 0;
    // Cleared first, so a missing or unreadable number leaves 0 and not the previous company.
    shared::Grupa_konfiguracji::update([](shared::Grupa_konfiguracji& g) { g.FirmaId = 0; });
    if (!system_row(dict::kSystemCompany)) {
        msg::YEBERR(5008, "Brak numeru bazy.");
        return 0;
    }
    LONG firma = 0;
    BYTE r = ROZKODUJNUMERBAZY(system_table().rec.SYS_Wartosc, firma);
    if (r) shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) { g.FirmaId = firma; });
    return r;
}

BYTE GETSQL_STRING(std::string sql, Untyped& result, std::optional<LONG> flag) {
    frame::ProcedureFrame f("GetSQL_String");
    if (!f) return 0;
    if (db::open_table<dict::SlownikiRec>() == nullptr) return 0;
    const BYTE option = (!flag || *flag == 0) ? 1 : 0;
    (void)option;  // the option of the one-value query; our driver has a single form
    std::string out;
    // Zero means success here; on failure result is left as the caller passed it.
    if (db::EXECSQL_STRING(sql, out) != 0) return 0;
    result = Untyped(std::move(out));
    return 1;
}

std::string SENDTODRV(std::string command) {
    auto& t = system_table();
    if (system_counter() == 0 || !t.is_open()) {
        // The table is opened only when it is unused or closed. The answer "90" means that opening
        // failed and the command was not run.
        if (db::CHECKOPEN(rt::LOKALNY_KATALOG.get(), t) != 0) return "90";
    }
    ++system_counter();
    // Clears what an earlier call left, so the code read below belongs to this command.
    db::clear_error();
    db::EXECSQL(conntext::rtrim(command));
    std::string answer = std::to_string(db::ERRORCODE());
    // For a driver error the bare code says little, so the answer becomes the driver's own text,
    // or the general error text when that is empty. Otherwise callers get the code as digits.
    if (db::ERRORCODE() == db::kErrDriver) {
        answer = db::FILEERROR();
        if (answer.empty()) answer = db::FERROR();
    }
    return std::string(conntext::rtrim(answer));
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("SPRAWDZBAZE@F", yeb::startup::SPRAWDZBAZE)
YEB_PROC_EXPORT("SPRAWDZKOLEJNOSCSORTOWANIA@FL", yeb::startup::SPRAWDZKOLEJNOSCSORTOWANIA)
YEB_PROC_EXPORT("POBIERZ_FIRMAID@F", yeb::startup::POBIERZ_FIRMAID)
YEB_PROC_EXPORT("GETSQL_STRING@FSBRUOL", yeb::startup::GETSQL_STRING)
YEB_PROC_EXPORT("SENDTODRV@FSB", yeb::startup::SENDTODRV)
