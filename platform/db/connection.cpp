/*
 * Turns a source text into an open connection on the engine it names, and holds the Connection
 * members that both engines share. Connection::open goes straight to SQLite, or to PostgreSQL
 * through a library loaded on first use. The engine reports a failure in a DriverError, from which
 * a failed open also writes a log record with the password blotted out. That log path uses the
 * same loaded library to read the URI.
 */
#include "platform/db/connection.hpp"

#include <dlfcn.h>

#include <cctype>
#include <mutex>
#include <optional>
#include <string>

#include "platform/db/dialect.hpp"
#include "platform/log/system_log.hpp"

namespace yeb::db {

std::unique_ptr<Connection> open_sqlite(const Source& src, const OpenOptions& opt,
                                        DriverError* error);

namespace {

using PgOpen = Connection* (*)(const Source*, const OpenOptions*, DriverError*);
using PgTargetForLog = bool (*)(const char* uri, std::string* shown, std::string* password);

// The PostgreSQL engine lives in libyeb_pg beside this library: the client library and
// what it pulls in (TLS, Kerberos, LDAP) are loaded only when a PostgreSQL source is
// opened. Loaded once and kept.
struct PgEngine {
    // Doubles as the "loaded" mark: it stays null until both entries have been found.
    PgOpen open = nullptr;
    PgTargetForLog target_for_log = nullptr;
};

// The mutex lets one thread at a time load the library. A failure fills `why` and leaves the
// engine unset, so the next call tries again.
const PgEngine* pg_engine(std::string* why) {
    static std::mutex mu;
    static PgEngine engine;
    std::lock_guard lock(mu);
    if (engine.open != nullptr) return &engine;
    Dl_info self{};
    std::string dir;
    // dladdr, given a function of this library, tells which file it was loaded from:
    // "/opt/yeb/lib/x.so" gives "/opt/yeb/lib/". Without a slash the directory stays empty, and
    // dlopen searches for the bare name in its usual places.
    if (dladdr(reinterpret_cast<void*>(&source_file), &self) != 0 && self.dli_fname != nullptr) {
        dir = self.dli_fname;
        const auto slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    }
    const std::string path = dir + "libyeb_pg.so";
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at a later
    // call; RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        // dlerror forgets its message once read, so it is called a single time.
        const char* e = dlerror();
        *why = "the PostgreSQL engine cannot be loaded: " + std::string(e ? e : path);
        return nullptr;
    }
    const auto open = reinterpret_cast<PgOpen>(dlsym(h, "yeb_pg_open"));
    const auto target = reinterpret_cast<PgTargetForLog>(dlsym(h, "yeb_pg_target_for_log"));
    if (open == nullptr || target == nullptr) {
        *why = "the PostgreSQL engine cannot be loaded: " + path + " lacks its entries";
        return nullptr;
    }
    engine.target_for_log = target;
    engine.open = open;
    return &engine;
}

std::unique_ptr<Connection> open_postgres(const Source& src, const OpenOptions& opt, DriverError* error) {
    std::string why;
    const PgEngine* pg = pg_engine(&why);
    if (pg == nullptr) {
        *error = {"08001", why};
        return nullptr;
    }
    // The entry returns a raw pointer, which the caller owns from here on; null means failure.
    return std::unique_ptr<Connection>(pg->open(&src, &opt, error));
}

// The parts of a URI that say where it leads (no password), and its password if any; the
// client library reads the URI, so a text it refuses is nullopt.
std::optional<std::string> postgres_target_for_log(const std::string& uri, std::string* password) {
    // The reason is dropped: an engine that does not load and a URI it refuses both end as
    // nullopt.
    std::string why, shown;
    const PgEngine* pg = pg_engine(&why);
    if (pg == nullptr || !pg->target_for_log(uri.c_str(), &shown, password)) return std::nullopt;
    return shown;
}

// Only `s` is folded, so `p` must be given in lower case.
bool starts_with_ci(std::string_view s, std::string_view p) {
    if (s.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
    return true;
}
// "TARGET: the first line of the message", nothing of a password in either: the password
// is blotted out of the message as given and as the URI spells it, and the message of a
// URI that cannot be read (it may quote any part of it) is left out.
std::string where_for_log(const Source& src, const std::string& message) {
    std::string where = "sqlite:" + src.target;
    // The first is the password as the client library reads it, the second as the URI spells it.
    // For user:p%40x@host they are "p@x" and "p%40x", and a message may quote either.
    std::string secrets[2];
    if (src.engine == Engine::postgres) {
        auto target = postgres_target_for_log(src.target, &secrets[0]);
        if (!target) return "a PostgreSQL source that cannot be read";
        where = *target;
        const std::size_t from = src.target.find("://") + 3, at = src.target.find('@', from);
        // A colon is taken to start a password only when it stands before the "@" and no slash
        // comes between; otherwise it may belong to a port.
        const std::size_t colon = src.target.find(':', from);
        if (at != std::string::npos && colon < at && src.target.find('/', from) > at)
            secrets[1] = src.target.substr(colon + 1, at - colon - 1);
    }
    std::string m = message.substr(0, message.find('\n'));
    while (!m.empty() && (m.back() == ' ' || m.back() == '\r')) m.pop_back();
    for (const std::string& secret : secrets)
        if (!secret.empty())
            for (std::size_t at = m.find(secret); at != std::string::npos; at = m.find(secret, at + 3))
                m.replace(at, secret.size(), "***");
    return where + ": " + (m.empty() ? "no cause given" : m);
}

}  // namespace

// pg_engine also uses the address of this function to find the library's own directory.
std::string source_file(const Source& src) { return src.engine == Engine::sqlite ? src.target : std::string(); }

// 3D000 is the SQLSTATE for an unknown database. The message is tested too, for an error that
// carries another code; that test knows the English wording only.
bool missing_database(const Source& src, const DriverError& e) {
    return src.engine == Engine::postgres &&
           (e.code == "3D000" || (e.message.find("database \"") != std::string::npos &&
                                  e.message.find("does not exist") != std::string::npos));
}

// The scheme matches in any letter case. "SQLite:/tmp/a.db" leaves "/tmp/a.db" as the target,
// while a PostgreSQL URI is kept whole and not examined further here.
bool parse_source(std::string_view text, Source& out, std::string* error) {
    if (starts_with_ci(text, "sqlite:")) {
        out.engine = Engine::sqlite;
        out.target = std::string(text.substr(7));
        if (out.target.empty()) {
            if (error) *error = "sqlite: needs a file path";
            return false;
        }
        return true;
    }
    if (starts_with_ci(text, "postgresql://") || starts_with_ci(text, "postgres://")) {
        out.engine = Engine::postgres;
        out.target = std::string(text);
        return true;
    }
    if (error)
        *error = "a database source is sqlite:PATH or postgresql://...; got \"" +
                 std::string(text) + "\"";
    return false;
}

std::unique_ptr<Connection> Connection::open(const Source& src, const OpenOptions& opt,
                                             DriverError* error) {
    DriverError local;
    // The engines and the log need an error to work with even when the caller passes none;
    // clearing it keeps an earlier failure out of this one.
    DriverError& e = error ? *error : local;
    e = {};
    auto c = src.engine == Engine::sqlite ? open_sqlite(src, opt, &e) : open_postgres(src, opt, &e);
    if (!c) log::administrator_record("cannot connect to " + where_for_log(src, e.message));
    return c;
}

const Dialect& Connection::dialect() const { return dialect_for(engine()); }

// The reset comes after a failed execute as well, because the statement stays cached in the
// connection and must not keep an answer open.
bool Connection::exec(std::string_view sql, std::span<const Param> params) {
    Statement* st = prepare(sql);
    if (st == nullptr) return false;
    bool ok = st->execute(params);
    st->reset();
    return ok;
}

// Looks at the first word only, past blanks and opening parentheses: "((SELECT 1))" answers true,
// a query that starts with WITH or a comment answers false.
bool is_read_only_sql(std::string_view sql) {
    std::size_t p = 0;
    while (p < sql.size() && (std::isspace(static_cast<unsigned char>(sql[p])) || sql[p] == '('))
        ++p;
    return starts_with_ci(sql.substr(p), "select");
}

}  // namespace yeb::db
