// yebdb: creates, upgrades and checks a company database.
//
//   yebdb create SOURCE    a new company database: schema, server functions, system rows
//   yebdb upgrade SOURCE   brings an existing database to the current schema; rows stay
//   yebdb check SOURCE     verifies the schema and the system rows (exit 1 on a difference)
//   yebdb create SOURCE --name NAME [--admin-password-file FILE]
//                          also makes the first administrator and registers the database
//   yebdb register NAME SOURCE   adds a database to the user's known databases
//
// SOURCE is sqlite:PATH or a PostgreSQL URI (postgresql://...). Passwords come from the
// URI's service and password files (or PGPASSWORD), never from the command line.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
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
#include "procs/startup/database_checks.hpp"
#include "procs/startup/message_catalogue.hpp"

namespace {

namespace db = yeb::db;
namespace dict = yeb::dict;

int usage(std::ostream& o, int rc) {
    o << "usage: yebdb create SOURCE [--name NAME] [--admin-password-file FILE]\n"
         "       yebdb register NAME SOURCE\n"
         "       yebdb upgrade SOURCE\n"
         "       yebdb check SOURCE\n"
         "       yebdb --help\n"
         "\n"
         "  create   makes a new company database: the schema YEB with every table of the\n"
         "           data dictionary, the server functions and the system rows (database\n"
         "           type, version and company number) and the company's centre. Refuses\n"
         "           a database that already has the system table. With --name or\n"
         "           --admin-password-file it also makes the first administrator ADMIN,\n"
         "           whose password is the first line of FILE (asked on the terminal when\n"
         "           no file is given), and registers the database under NAME (when given)\n"
         "           in this user's known databases.\n"
         "  upgrade  adds what an existing database lacks (tables, columns, keys, server\n"
         "           functions) and brings its version row up to date; no row is lost.\n"
         "  register adds or replaces NAME in this user's known databases.\n"
         "  check    reports every missing table, column or key and a wrong or missing\n"
         "           system row; exit status 1 when there is any.\n"
         "\n"
         "  SOURCE   sqlite:PATH (one file) or a PostgreSQL URI, postgresql://[user@]host/db\n"
         "           (the password from ~/.pgpass, a service file or PGPASSWORD).\n";
    return rc;
}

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
    if (!c) std::cerr << "yebdb: cannot open " << text << ": " << e.message << " (" << e.code << ")\n";
    return c;
}

bool has_system_table(db::Connection& c) {
    db::Statement* st = c.prepare("SELECT COUNT(*) FROM YEB.SYSTEMYEB");
    bool ok = st && st->execute({});
    if (st) st->reset();
    return ok;
}

std::string system_row(db::Connection& c, int n, bool* found) {
    *found = false;
    db::Statement* st = c.prepare("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = ?");
    db::Param p(n);
    std::string v;
    if (st && st->execute({&p, 1}) && st->next_row()) {
        v = std::string(st->get_text(0));
        *found = true;
    }
    if (st) st->reset();
    return v;
}

bool set_system_row(db::Connection& c, int n, const std::string& value) {
    bool found = false;
    system_row(c, n, &found);
    if (found) return c.exec("UPDATE YEB.SYSTEMYEB SET SYS_Wartosc = ? WHERE SYS_Numer = ?", {value, n});
    return c.exec("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (?, ?)", {n, value});
}

// A fresh company has one centre, at the company's own node: operators are placed under
// it, and a module may not start for an operator without a centre.
bool add_company_centre(db::Connection& c) {
    return c.exec(
        "INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
        "FrS_Typ, FrS_TypOddzialu, FrS_Kod, FrS_Nazwa) VALUES (1, -4272, 1, 1, 0, 1000, 0, ?, ?)",
        {std::string("FIRMA"), std::string("Centrum główne")});
}

bool upgrade(db::Connection& c, bool fresh) {
    std::vector<std::string> log;
    db::DriverError e;
    if (!c.begin()) {
        std::cerr << "yebdb: " << c.last_error().message << "\n";
        return false;
    }
    bool ok = db::upgrade_schema(c, dict::all_tables(), &log, &e);
    if (ok && !db::install_server_functions(c)) {
        e = c.last_error();
        ok = false;
    }
    if (ok) ok = set_system_row(c, dict::kSystemType, std::string(c.dialect().database_type_word())) &&
                 set_system_row(c, dict::kSystemVersion, dict::kDatabaseVersion);
    if (ok && fresh) ok = set_system_row(c, dict::kSystemCompany, "1") && add_company_centre(c);
    if (!ok && e.ok()) e = c.last_error();
    if (!ok || !c.commit()) {
        if (e.ok()) e = c.last_error();
        c.rollback();
        std::cerr << "yebdb: " << e.message << " (" << e.code << ")\n";
        return false;
    }
    for (const auto& l : log) std::cout << l << "\n";
    return true;
}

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
    system_row(c, dict::kSystemCompany, &found);
    if (!found) diffs.push_back("missing system row 2 (company number)");
    for (const auto& d : diffs) std::cout << d << "\n";
    if (diffs.empty()) std::cout << "ok\n";
    return diffs.empty() ? 0 : 1;
}

bool read_password(const std::string& file, std::string& out) {
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in || !std::getline(in, out)) {
            std::cerr << "yebdb: cannot read the password from " << file << "\n";
            return false;
        }
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    }
    if (!isatty(STDIN_FILENO)) {
        std::cerr << "yebdb: no --admin-password-file and no terminal to ask on\n";
        return false;
    }
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::string again;
    std::cerr << "Hasło administratora: " << std::flush;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::getline(std::cin, out);
    std::cerr << "\nPowtórz hasło: " << std::flush;
    std::getline(std::cin, again);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
    const bool same = out == again;
    yeb::os::wipe(again);
    if (!same) std::cerr << "yebdb: the two passwords differ\n";
    return same;
}

// The first administrator of the new database, with the password's digest only.
bool bootstrap(const std::string& source, const std::string& password_file) {
    std::string pw;
    if (!read_password(password_file, pw)) return false;
    const std::string why = yeb::login::check_new_password(pw, pw, 16);
    if (!why.empty() || pw.empty()) {
        std::cerr << "yebdb: the administrator password is refused: " << (why.empty() ? "it is empty" : why) << "\n";
        yeb::os::wipe(pw);
        return false;
    }
    const std::string digest = yeb::login::ZAKODUJHASLOSHA256(pw);
    yeb::os::wipe(pw);
    yeb::startup::ZaladujDefinicjeKomunikatow();
    if (!db::open_main(source)) {
        std::cerr << "yebdb: cannot open " << source << ": " << db::FILEERROR() << "\n";
        return false;
    }
    yeb::startup::POBIERZ_FIRMAID();
    const bool ok = yeb::login::sprawdz_czy_sa_administratorzy(digest);
    db::close_main();
    if (!ok) std::cerr << "yebdb: the first administrator could not be made\n";
    return ok;
}

bool register_name(const std::string& name, const std::string& source) {
    auto text = yeb::ext::connection_text_for_source(source);
    if (!text) {
        std::cerr << "yebdb: " << source << " is not a source to register (sqlite:PATH or postgresql://...)\n";
        return false;
    }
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage(std::cerr, 2);
    if (args[0] == "--help" || args[0] == "-h") return usage(std::cout, 0);
    const std::string& cmd = args[0];
    if (cmd == "register") {
        if (args.size() != 3) return usage(std::cerr, 2);
        db::Source src;
        std::string why;
        if (!db::parse_source(args[2], src, &why)) {
            std::cerr << "yebdb: " << why << "\n";
            return 2;
        }
        return register_name(args[1], args[2]) ? 0 : 1;
    }
    std::string name, password_file;
    bool with_admin = false;
    if (cmd == "create") {
        for (std::size_t i = 2; i < args.size(); ++i) {
            if ((args[i] == "--name" || args[i] == "--admin-password-file") && i + 1 < args.size()) {
                (args[i] == "--name" ? name : password_file) = args[i + 1];
                with_admin = true;
                ++i;
            } else {
                return usage(std::cerr, 2);
            }
        }
        args.resize(2);
    }
    if (args.size() != 2) return usage(std::cerr, 2);
    if (cmd != "create" && cmd != "upgrade" && cmd != "check") return usage(std::cerr, 2);
    auto c = connect(args[1], cmd == "create");
    if (!c) return 1;
    if (cmd == "create") {
        if (has_system_table(*c)) {
            std::cerr << "yebdb: " << args[1] << " already holds a company database (use upgrade)\n";
            return 1;
        }
        if (!upgrade(*c, true)) return 1;
        c.reset();
        if (with_admin && !bootstrap(args[1], password_file)) return 1;
        if (!name.empty() && !register_name(name, args[1])) return 1;
        return 0;
    }
    if (cmd == "upgrade") {
        if (!has_system_table(*c)) {
            std::cerr << "yebdb: " << args[1] << " holds no company database (use create)\n";
            return 1;
        }
        return upgrade(*c, false) ? 0 : 1;
    }
    return check(*c);
}
