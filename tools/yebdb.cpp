// yebdb: creates, upgrades and checks a company database, and keeps this user's list of
// known databases.
//
//   yebdb create SOURCE [--name NAME] [--admin-password-file FILE]
//   yebdb upgrade SOURCE | check SOURCE
//   yebdb register NAME SOURCE | unregister NAME | list
//
// SOURCE is sqlite:PATH or a PostgreSQL URI (postgresql://...). Database passwords come from
// the URI's service and password files (or PGPASSWORD), never from the command line.
//
// create is all or nothing: every argument, the administrator's password and the name are
// checked before anything is written; a SQLite file is built beside its target and moved
// into place at the end, and a PostgreSQL schema made by a create that then fails is dropped.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/db/dialect.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/os/crypto.hpp"
#include "procs/login/login.hpp"
#include "procs/login/sso_client.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/message_catalogue.hpp"
#include "procs/startup/stored_logins.hpp"

namespace {

namespace db = yeb::db;
namespace fs = std::filesystem;
namespace dict = yeb::dict;

// Returns the rc it is given, so a caller can print and leave in one statement. A call with rc
// other than 0 gets only the synopsis, so the error line printed before it stays in sight.
int usage(std::ostream& o, int rc) {
    o << "usage: yebdb create SOURCE [--name NAME] [--admin-password-file FILE]\n"
         "       yebdb upgrade SOURCE\n"
         "       yebdb check SOURCE\n"
         "       yebdb load SOURCE FILE\n"
         "       yebdb register NAME SOURCE\n"
         "       yebdb unregister NAME\n"
         "       yebdb list\n"
         "       yebdb sso-certificate FILE --password-file FILE\n"
         "       yebdb --help | --version\n";
    if (rc != 0) return rc;
    o << "\n"
         "  create     makes a new company database: the schema YEB with every table of the\n"
         "             data dictionary, the server functions, the system rows (database type,\n"
         "             version and company number), the company's centre and the first\n"
         "             administrator ADMIN, whose password is the first line of FILE (asked\n"
         "             twice on the terminal when no file is given; refused without either).\n"
         "             With --name it also registers the database under NAME. Nothing is\n"
         "             left behind when it fails. Refuses an existing SQLite file and a\n"
         "             database that already has the system table.\n"
         "  upgrade    adds what an existing database lacks (tables, columns, keys, server\n"
         "             functions) and brings its version row up to date; no row is lost.\n"
         "  check      reports every missing table, column or key and a wrong or missing\n"
         "             system row; exit status 1 when there is any.\n"
         "  load       runs the SQL statements of FILE in the company database, in one\n"
         "             transaction (tables named YEB.<table> on either engine), such as\n"
         "             docs/sample_definitions.sql; nothing is kept when one fails.\n"
         "  register   adds or replaces NAME in this user's known databases (a SQLite file\n"
         "             must exist; it is kept by its absolute path).\n"
         "  unregister removes NAME from the known databases (the database stays).\n"
         "  list       the known databases: name, tab, connection text.\n"
         "  sso-certificate\n"
         "             keeps the application certificate (PKCS#12, DER) that single sign-on\n"
         "             shows the cloud, and its password (the first line of the password\n"
         "             file), in the installation's settings in the installation's cipher;\n"
         "             the settings need their key.\n"
         "\n"
         "  SOURCE     sqlite:PATH (one file) or a PostgreSQL URI as libpq reads it:\n"
         "             postgresql://[user@]host[:port]/db or postgresql://user@/db?host=/socket/dir\n"
         "             (the password from ~/.pgpass, a service file or PGPASSWORD).\n"
         "\n"
         "Exit status: 0 done, 1 failed (the cause on stderr), 2 wrong arguments.\n";
    return rc;
}

// A server's message may run over several lines (DETAIL, HINT): the cause is the first.
std::string first_line(const std::string& m) {
    // Without a line break find() gives npos and the whole message is taken.
    std::string l = m.substr(0, m.find('\n'));
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
    return l;
}

// The command that makes the database a URI names, from the same parts libpq reads.
std::string createdb_command(const std::string& uri) {
    // The URI is turned into a connection text first because that form already has the database
    // and the host apart; only the user is taken from the URI itself. The result is advice to
    // print, and nothing here runs it.
    auto text = yeb::ext::connection_text_for_source(uri);
    if (!text) return "createdb NAME (as the server's administrator)";
    // "NET:db,host[:port]", the elements quoted when they hold a comma
    std::string rest = text->substr(4);
    // Takes the next element off the front of rest, so the order of the calls matters: the
    // database first, then the host. Inside quotes a doubled quote stands for one: from
    // "a,""b",host the first call returns a,"b and leaves host. The erase covers the closing quote
    // and the comma after it. Once rest is empty, a further call returns an empty text.
    auto element = [&rest]() {
        std::string e;
        if (!rest.empty() && rest.front() == '"') {
            std::size_t i = 1;
            for (; i < rest.size(); ++i) {
                if (rest[i] == '"' && i + 1 < rest.size() && rest[i + 1] == '"') e += rest[i++];
                else if (rest[i] == '"') break;
                else e += rest[i];
            }
            rest.erase(0, std::min(rest.size(), i + 2));
        } else {
            const std::size_t comma = rest.find(',');
            e = rest.substr(0, comma);
            rest.erase(0, comma == std::string::npos ? rest.size() : comma + 1);
        }
        return e;
    };
    const std::string name = element();
    std::string host = element(), port;
    // The part after the last colon is a port only when it is not empty and all digits:
    // db.local:5433 splits into db.local and 5433, while a socket folder without a colon stays
    // whole as the host.
    if (std::size_t colon = host.rfind(':'); colon != std::string::npos && colon + 1 < host.size() &&
        host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    std::string user;
    const std::size_t scheme = uri.find("://"), at = uri.find('@');
    // An @ counts only between the scheme and the first slash after it, so one in the path or the
    // query is not taken for the end of a user name. With no slash at all find() gives npos, which
    // is greater than any position, and the test still holds.
    if (at != std::string::npos && at > scheme && uri.find('/', scheme + 3) > at) user = uri.substr(scheme + 3, at - scheme - 3);
    // From anna:x only anna is kept, so a password written into the user part does not show up in
    // the printed command.
    if (std::size_t colon = user.find(':'); colon != std::string::npos) user.resize(colon);
    std::string cmd = "createdb -h '" + host + "'";
    if (!port.empty()) cmd += " -p " + port;
    if (!user.empty()) cmd += " -U '" + user + "'";
    return cmd + " '" + name + "' (a role that may create databases), then run create again";
}

// Says the cause of a failure itself, so callers only test for null and return. The connection
// closes when the returned pointer is reset or leaves its scope, which the create steps rely on.
std::unique_ptr<db::Connection> connect(const std::string& text, bool create) {
    db::Source src;
    std::string why;
    if (!db::parse_source(text, src, &why)) {
        std::cerr << "yebdb: " << why << "\n";
        return nullptr;
    }
    db::OpenOptions o;
    o.application_name = "yebdb";
    o.create = create;
    db::DriverError e;
    auto c = db::Connection::open(src, o, &e);
    if (c) return c;
    std::cerr << "yebdb: cannot open " << text << ": " << first_line(e.message) << "\n";
    // Only a server that was reached but lacks the database gets this second line; other failures
    // have nothing that createdb could mend.
    if (db::missing_database(src, e)) std::cerr << "yebdb: make the empty database first: " << createdb_command(text) << "\n";
    return c;
}

// The test is whether the query runs. The count is not read, so a system table without rows counts
// as present.
bool has_system_table(db::Connection& c) {
    db::Statement* st = c.prepare("SELECT COUNT(*) FROM YEB.SYSTEMYEB");
    bool ok = st && st->execute({});
    if (st) st->reset();
    return ok;
}

// found tells a missing row from a row with an empty value, as both return an empty text. It is
// set to false first, so a caller can use one flag for several rows and a query that fails also
// leaves it false.
std::string system_row(db::Connection& c, int n, bool* found) {
    *found = false;
    db::Statement* st = c.prepare("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = ?");
    db::Param p(n);
    std::string v;
    if (st && st->execute({&p, 1}) && st->next_row()) {
        // The text is copied into v before the statement is reset below.
        v = std::string(st->get_text(0));
        *found = true;
    }
    if (st) st->reset();
    return v;
}

// Looks for the row first so that a repeated upgrade changes it and does not add a second one. The
// parameters follow the order of the placeholders, which differs between the two statements: value
// then number, number then value.
bool set_system_row(db::Connection& c, int n, const std::string& value) {
    bool found = false;
    system_row(c, n, &found);
    if (found) return c.exec("UPDATE YEB.SYSTEMYEB SET SYS_Wartosc = ? WHERE SYS_Numer = ?", {value, n});
    return c.exec("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (?, ?)", {n, value});
}

// A fresh company has one centre, at the company's own node: operators are placed under
// it, and a module may not start for an operator without a centre.
bool add_company_centre(db::Connection& c) {
    // The id and the GID are fixed, so this fits only a database that has no centre yet; upgrade()
    // calls it for a fresh one alone. The company part of the GID is 1, the same number upgrade()
    // writes into the company row just before.
    return c.exec(
        "INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
        "FrS_Typ, FrS_TypOddzialu, FrS_Kod, FrS_Nazwa) VALUES (1, -4272, 1, 1, 0, 1000, 0, ?, ?)",
        {std::string("FIRMA"), std::string("Centrum główne")});
}

// Schema, server functions, system rows and, for a fresh database, the company number and its
// centre go into one transaction, so a failure in one undoes the others. An existing database
// keeps its own company number and centre, which is why those two steps depend on fresh.
bool upgrade(db::Connection& c, bool fresh, bool verbose) {
    std::vector<std::string> log;
    db::DriverError e;
    if (!c.begin()) {
        std::cerr << "yebdb: " << c.last_error().message << "\n";
        return false;
    }
    // The schema comes first: the system rows and the centre go into tables that this step may
    // have to make.
    bool ok = db::upgrade_schema(c, dict::all_tables(), &log, &e);
    if (ok && !db::install_server_functions(c)) {
        e = c.last_error();
        ok = false;
    }
    if (ok) ok = set_system_row(c, dict::kSystemType, std::string(c.dialect().database_type_word())) &&
                 set_system_row(c, dict::kSystemVersion, dict::kDatabaseVersion);
    if (ok && fresh) ok = set_system_row(c, dict::kSystemCompany, "1") && add_company_centre(c);
    // e is filled already when the schema or the server functions failed; for the later steps the
    // cause is on the connection. It is fetched before the rollback, which is itself a call on the
    // connection and could replace it.
    if (!ok && e.ok()) e = c.last_error();
    if (!ok || !c.commit()) {
        if (e.ok()) e = c.last_error();
        c.rollback();
        std::cerr << "yebdb: " << e.message << " (" << e.code << ")\n";
        return false;
    }
    // Printed only after the commit, so the listed changes are ones that stayed.
    if (verbose)
        for (const auto& l : log) std::cout << l << "\n";
    return true;
}

// Gathers the differences before printing, so one run shows them together and does not stop at the
// first. With none it prints ok and returns 0.
int check(db::Connection& c) {
    auto diffs = db::check_schema(c, dict::all_tables());
    bool found = false;
    std::string type = system_row(c, dict::kSystemType, &found);
    if (!found) diffs.push_back("missing system row 4 (database type)");
    else if (type != c.dialect().database_type_word()) diffs.push_back("system row 4 holds \"" + type + "\"");
    std::string ver = system_row(c, dict::kSystemVersion, &found);
    if (!found) diffs.push_back("missing system row 3 (database version)");
    else if (ver != dict::kDatabaseVersion)
        diffs.push_back("database version " + ver + ", this program needs " + dict::kDatabaseVersion);
    // Only the presence of the company number is checked, since its value is the company's own,
    // while type and version must match this program.
    system_row(c, dict::kSystemCompany, &found);
    if (!found) diffs.push_back("missing system row 2 (company number)");
    for (const auto& d : diffs) std::cout << d << "\n";
    if (diffs.empty()) std::cout << "ok\n";
    return diffs.empty() ? 0 : 1;
}

// Takes the first line of the file or, with no file named, asks twice on the terminal. A file
// whose first line is blank succeeds with an empty password, which admin_digest() then refuses.
bool read_password(const std::string& file, std::string& out) {
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in) {
            std::cerr << "yebdb: cannot read the password from " << file << ": " << std::strerror(errno) << "\n";
            return false;
        }
        if (!std::getline(in, out)) {
            std::cerr << "yebdb: " << file << " is empty: its first line is the administrator's password\n";
            return false;
        }
        // getline() removes only the line feed, so a file with CR LF line ends would otherwise add
        // a carriage return to the password.
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    }
    // Standard input is what the password would be read from, so a pipe or a redirected file is
    // refused here and not read as if someone had typed it.
    if (!isatty(STDIN_FILENO)) {
        std::cerr << "yebdb: the first administrator needs a password: give --admin-password-file FILE"
                     " (no terminal to ask on)\n";
        return false;
    }
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    // Only ECHO is switched off; line editing stays. old keeps the settings to put back.
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::string again;
    std::cerr << "Hasło administratora: " << std::flush;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::getline(std::cin, out);
    std::cerr << "\nPowtórz hasło: " << std::flush;
    std::getline(std::cin, again);
    // Restored before the reads are judged, so a return on failure does not leave the terminal
    // without echo.
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // One test covers both reads: once the first has hit the end of input, the second fails as
    // well.
    if (!std::cin) {
        std::cerr << "\nyebdb: the password entry ended\n";
        return false;
    }
    std::cerr << "\n";
    // The result is kept so that the repeated entry can be wiped before anything is reported.
    const bool same = out == again;
    yeb::os::wipe(again);
    if (!same) std::cerr << "yebdb: the two passwords differ\n";
    return same;
}

// The administrator's password, checked as the password editor checks it; its digest only
// is kept. Read before anything is created, so a refusal leaves nothing behind.
bool admin_digest(const std::string& password_file, std::string& digest) {
    std::string pw;
    if (!read_password(password_file, pw)) return false;
    // The password goes in twice because the check also takes the repetition, and that has been
    // compared already or came from a file. An empty answer means accepted; the empty password is
    // tested on its own, so it is refused even when the check has no objection.
    const std::string why = yeb::login::check_new_password(pw, pw, 16);
    if (!why.empty() || pw.empty()) {
        std::cerr << "yebdb: the administrator password is refused: " << (why.empty() ? "it is empty" : why) << "\n";
        yeb::os::wipe(pw);
        return false;
    }
    digest = yeb::login::ZAKODUJHASLOSHA256(pw);
    yeb::os::wipe(pw);
    return true;
}

// The first administrator of the new database.
bool bootstrap(const std::string& source, const std::string& digest) {
    // Works on the library's main connection, not on the one upgrade() used, so the caller must
    // have committed and closed that one. The database is opened before the company id is fetched
    // and the administrator made.
    yeb::startup::ZaladujDefinicjeKomunikatow();
    if (!db::open_main(source)) {
        std::cerr << "yebdb: cannot open " << source << ": " << db::FILEERROR() << "\n";
        return false;
    }
    yeb::startup::POBIERZ_FIRMAID();
    const bool ok = yeb::login::sprawdz_czy_sa_administratorzy(digest);
    // Closed on success and on failure alike, because the caller goes on to link or remove the
    // file, or to drop the schema.
    db::close_main();
    if (!ok) std::cerr << "yebdb: the first administrator could not be made: " << first_line(db::FILEERROR()) << "\n";
    return ok;
}

// The source as it is kept: a SQLite file by its absolute path, so the name works from any
// folder. Empty (with the cause said) when the file is not there.
std::string source_to_keep(const std::string& source, bool must_exist) {
    // rfind() from position 0 matches only at the start, so it serves as a prefix test. A
    // PostgreSQL source passes unchanged.
    if (source.rfind("sqlite:", 0) != 0) return source;
    std::error_code ec;
    // Run in /srv, sqlite:data/../firm.db becomes sqlite:/srv/firm.db. The normalising works on
    // the text alone and does not need the file, which create has yet to make.
    const fs::path path = fs::absolute(source.substr(7), ec).lexically_normal();
    if (ec) {
        std::cerr << "yebdb: " << source.substr(7) << ": " << ec.message() << "\n";
        return {};
    }
    if (must_exist && !fs::is_regular_file(path, ec)) {
        std::cerr << "yebdb: " << path.string() << " does not exist (make it with yebdb create)\n";
        return {};
    }
    return "sqlite:" + path.string();
}

// What register_name would refuse, said before create writes anything.
bool can_register(const std::string& name, const std::string& source) {
    if (!yeb::ext::valid_database_name(name)) {
        std::cerr << "yebdb: \"" << name << "\" cannot be a database name (empty, or a tab, line break or |)\n";
        return false;
    }
    if (!yeb::ext::connection_text_for_source(source)) {
        std::cerr << "yebdb: " << source << " names no host and database to register\n";
        return false;
    }
    return true;
}

// Asks can_register() again because the register command comes here directly, while create asked
// before it wrote anything.
bool register_name(const std::string& name, const std::string& source) {
    if (!can_register(name, source)) return false;
    auto text = yeb::ext::connection_text_for_source(source);
    if (!text) {
        std::cerr << "yebdb: " << source << " is not a source to register (sqlite:PATH or postgresql://...)\n";
        return false;
    }
    // An exception becomes a message and false, so that create gets the chance to undo what it
    // built.
    try {
        if (!yeb::ext::register_database(name, *text)) {
            std::cerr << "yebdb: \"" << name << "\" cannot be a database name\n";
            return false;
        }
    } catch (const std::exception& e) {
        std::cerr << "yebdb: " << e.what() << "\n";
        return false;
    }
    std::cout << "registered " << name << " in " << yeb::ext::known_databases_file() << "\n";
    return true;
}

// A SQLite file and the journal files beside it.
void remove_sqlite_files(const std::string& path) {
    // The empty suffix stands for the database file itself. Results are ignored because any of
    // these files may well be absent.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
}

// The schema, the system rows and the first administrator, on a source nothing else uses yet.
bool build(const std::string& source, const std::string& digest, bool verbose) {
    // A failure here can leave a part behind: upgrade() has committed by the time bootstrap()
    // runs. Removing the file or the schema is left to the caller, which knows what was there
    // before.
    auto c = connect(source, true);
    if (!c || !upgrade(*c, true, verbose)) return false;
    // The first connection must be closed before bootstrap() opens its own on the same source.
    c.reset();
    return bootstrap(source, digest);
}

// Built beside the target and moved into place only when whole: a failed create leaves no file.
bool create_sqlite(const std::string& path, const std::string& digest, bool verbose) {
    // The process id keeps two runs for the same target apart, as in firm.db.part4711. The file
    // lies in the target's own folder, since a hard link cannot cross file systems.
    const std::string part = path + ".part" + std::to_string(::getpid());
    // A run that ended early under the same process id may have left files of this name.
    remove_sqlite_files(part);
    bool ok = build("sqlite:" + part, digest, verbose);
    // link() fails when the target exists, where rename() would replace it, so a file that
    // appeared after create() looked is not overwritten. Only the main file is linked, which is
    // why both connections must be closed by now.
    if (ok && ::link(part.c_str(), path.c_str()) != 0) {
        std::cerr << "yebdb: cannot put the new database in place at " << path << ": " << std::strerror(errno) << "\n";
        ok = false;
    }
    // After a successful link the file has two names and this removes the temporary one; after a
    // failure it removes the only one.
    remove_sqlite_files(part);
    return ok;
}

// PostgreSQL cannot build elsewhere and move: a create that fails drops the schema it made.
bool create_postgres(const std::string& source, const std::string& digest, bool verbose) {
    auto c = connect(source, true);
    if (!c) return false;
    // Asked before build(), which makes the schema itself; afterwards the answer would be yes in
    // any case.
    const bool had_schema = db::company_schema_exists(*c);
    c.reset();
    if (build(source, digest, verbose)) return true;
    // A schema that was there before may hold objects of others, so it is not dropped.
    if (had_schema) {
        std::cerr << "yebdb: the schema YEB was there before; what create added to it stays\n";
        return false;
    }
    // build() has closed its connections, so the drop needs a new one.
    c = connect(source, false);
    if (!c || !db::drop_company_schema(*c))
        std::cerr << "yebdb: the half-made schema YEB could not be dropped: drop it by hand (DROP SCHEMA yeb CASCADE)\n";
    return false;
}

// Undoes a create whose registration failed.
void remove_created(const db::Source& src, const std::string& source) {
    if (const std::string file = db::source_file(src); !file.empty()) {
        remove_sqlite_files(file);
        return;
    }
    if (auto c = connect(source, false)) db::drop_company_schema(*c);
}

// The statements of a file, all or none.
int load_file(db::Connection& c, const std::string& source, const std::string& file) {
    // Checked before the file is read, so its statements do not run in a database that merely
    // could be opened.
    if (!has_system_table(c)) {
        std::cerr << "yebdb: " << source << " holds no company database (use create)\n";
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "yebdb: cannot read " << file << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // A script that fails halfway is rolled back with the statements before it. The message is
    // taken first, as the rollback is another call on the same connection.
    if (!c.begin() || !c.exec_script(text.str())) {
        std::cerr << "yebdb: " << file << ": " << c.last_error().message << "\n";
        c.rollback();
        return 1;
    }
    if (!c.commit()) {
        std::cerr << "yebdb: " << file << ": " << c.last_error().message << "\n";
        return 1;
    }
    return 0;
}

struct Command {
    const char* name;
    std::size_t operands;  // the words after the command, options left out
};
// Options and their values do not count: create SOURCE --name NAME has one operand. A new command
// needs an entry here and a branch in main(); without the branch, one that gets past the common
// opening of the database would end up in check().
constexpr Command kCommands[] = {{"create", 1}, {"upgrade", 1}, {"check", 1}, {"load", 2},
                                 {"register", 2}, {"unregister", 1}, {"list", 0},
                                 {"sso-certificate", 1}};

int bad_arguments(const std::string& why) {
    std::cerr << "yebdb: " << why << "\n";
    return usage(std::cerr, 2);
}

int list_databases() {
    try {
        const auto c = yeb::ext::load_collection();
        for (const auto& d : c.databases) std::cout << d.name << '\t' << d.text << '\n';
        // An empty list is no failure: the note goes to stderr, standard output stays empty for a
        // script, and the status is 0.
        if (c.databases.empty()) std::cerr << "yebdb: no known databases in " << yeb::ext::known_databases_file() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "yebdb: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int unregister(const std::string& name) {
    try {
        // false means the name is not in the list; trouble with the list itself arrives as an
        // exception.
        if (!yeb::ext::unregister_database(name)) {
            std::cerr << "yebdb: no known database named \"" << name << "\" (yebdb list shows them)\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "yebdb: " << e.what() << "\n";
        return 1;
    }
    std::cout << "unregistered " << name << "\n";
    return 0;
}

int install_sso_certificate(const std::string& certificate_file, const std::string& password_file) {
    if (password_file.empty()) return bad_arguments("sso-certificate needs --password-file FILE");
    std::ifstream cert(certificate_file, std::ios::binary);
    std::ifstream pw(password_file);
    // The stream iterators copy the bytes as they are, with blanks and zero bytes, which a binary
    // certificate needs; reading with >> would skip white space.
    std::string der((std::istreambuf_iterator<char>(cert)), {}), password, why;
    if (!cert || der.empty()) {
        std::cerr << "yebdb: cannot read the certificate from " << certificate_file << "\n";
        return 1;
    }
    if (!pw || !std::getline(pw, password)) {
        std::cerr << "yebdb: cannot read the certificate's password from " << password_file << "\n";
        return 1;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    const bool done = yeb::login::install_sso_certificate(der, password, &why);
    // Wiped before the result is looked at, so both ways out are covered.
    yeb::os::wipe(password);
    if (!done) {
        std::cerr << "yebdb: " << why << "\n";
        return 1;
    }
    std::cout << "the application certificate is kept in " << yeb::startup::installation_settings_file() << "\n";
    return 0;
}

// The checks run from cheap to costly and stop before the first write: source, name, existing
// database, then the password. A user is therefore not asked for a password when the target is
// already taken. name is null when no --name was given.
int create(const std::string& given, const std::string* name, const std::string& password_file, bool verbose) {
    db::Source src;
    std::string why;
    if (!db::parse_source(given, src, &why)) return bad_arguments(why);
    const std::string source = source_to_keep(given, false);
    if (source.empty()) return 1;
    if (name && !can_register(*name, source)) return usage(std::cerr, 2);
    // Parsed again so that src holds the absolute path. The result is not tested because the given
    // form has parsed already.
    db::parse_source(source, src);
    // An empty file name means a server database; the choice between the two ways of building and
    // undoing rests on this.
    const std::string file = db::source_file(src);
    if (!file.empty()) {
        std::error_code ec;
        if (fs::exists(file, ec)) {
            std::cerr << "yebdb: " << file << " already exists (create makes a new file; upgrade brings an existing company database up to date)\n";
            return 1;
        }
    } else {
        // This connection is only for the test and closes at the end of the block, before
        // create_postgres() opens its own.
        auto c = connect(source, true);
        if (!c) return 1;
        if (has_system_table(*c)) {
            std::cerr << "yebdb: " << given << " already holds a company database (use upgrade)\n";
            return 1;
        }
    }
    std::string digest;
    if (!admin_digest(password_file, digest)) return 1;
    const bool made = !file.empty() ? create_sqlite(file, digest, verbose) : create_postgres(source, digest, verbose);
    if (!made) return 1;
    // Registering comes last, so the list does not name a database that was never finished.
    if (name && !register_name(*name, source)) {
        remove_created(src, source);
        std::cerr << "yebdb: nothing was created\n";
        return 1;
    }
    std::cout << "created " << source << " with the administrator ADMIN\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage(std::cerr, 2);
    const std::string cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") return usage(std::cout, 0);
    if (cmd == "--version") {
        std::cout << "yebdb " << YEB_VERSION << " (database version " << dict::kDatabaseVersion << ")\n";
        return 0;
    }
    // The command is looked up before the options, as the options are checked against it: an
    // unknown command is reported as such and not as a misplaced option.
    const Command* command = nullptr;
    for (const auto& c : kCommands)
        if (cmd == c.name) command = &c;
    if (command == nullptr) return bad_arguments("unknown command \"" + cmd + "\"");

    std::vector<std::string> operands;
    std::optional<std::string> name;
    std::string password_file, certificate_password_file;
    bool verbose = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") return usage(std::cout, 0);
        if (a == "--verbose" || a == "-v") {
            verbose = true;
        } else if (a == "--name" || a == "--admin-password-file") {
            if (cmd != "create") return bad_arguments(a + " belongs to create");
            // The next word is taken as the value whatever it looks like, and ++i keeps it from
            // being read again as an operand. name is set only when --name is given; when an
            // option is repeated, the last value counts.
            if (i + 1 >= args.size()) return bad_arguments(a + " needs a value");
            (a == "--name" ? name.emplace() : password_file) = args[++i];
        } else if (a == "--password-file") {
            if (cmd != "sso-certificate") return bad_arguments(a + " belongs to sso-certificate");
            if (i + 1 >= args.size()) return bad_arguments(a + " needs a value");
            certificate_password_file = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A single dash is too short for this test and counts as an operand.
            return bad_arguments("unknown option \"" + a + "\"");
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != command->operands)
        return bad_arguments(cmd + " takes " + std::to_string(command->operands) + " argument(s), " +
                             std::to_string(operands.size()) + " given");

    // The commands down to create are handled before the common opening below: they need no open
    // company database, or open one in their own way.
    if (cmd == "list") return list_databases();
    if (cmd == "sso-certificate") return install_sso_certificate(operands[0], certificate_password_file);
    if (cmd == "unregister") return unregister(operands[0]);
    if (cmd == "register") {
        db::Source src;
        std::string why;
        if (!db::parse_source(operands[1], src, &why)) return bad_arguments(why);
        // Unlike create, register insists that a SQLite file exists, so a mistyped path does not
        // get into the list.
        const std::string source = source_to_keep(operands[1], true);
        if (source.empty()) return 1;
        return register_name(operands[0], source) ? 0 : 1;
    }
    // The pointer keeps a missing --name apart from an empty one, which can_register() gets to
    // judge.
    if (cmd == "create") return create(operands[0], name ? &*name : nullptr, password_file, verbose);
    db::Source src;
    std::string why;
    if (!db::parse_source(operands[0], src, &why)) return bad_arguments(why);
    // load, upgrade and check work on a database that is there already, so the connection is
    // opened without create.
    auto c = connect(operands[0], false);
    if (!c) return 1;
    if (cmd == "load") return load_file(*c, operands[0], operands[1]);
    if (cmd == "upgrade") {
        // upgrade() adds whatever is lacking, so without this test it would fill an unrelated
        // database with tables, yet without the company number and the centre that only a fresh
        // one gets.
        if (!has_system_table(*c)) {
            std::cerr << "yebdb: " << operands[0] << " holds no company database (use create)\n";
            return 1;
        }
        return upgrade(*c, false, true) ? 0 : 1;
    }
    return check(*c);
}
