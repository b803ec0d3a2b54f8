// yebdb: creates, upgrades and checks a company database.
//
//   yebdb create SOURCE    a new company database: schema, server functions, system rows
//   yebdb upgrade SOURCE   brings an existing database to the current schema; rows stay
//   yebdb check SOURCE     verifies the schema and the system rows (exit 1 on a difference)
//
// SOURCE is sqlite:PATH or a PostgreSQL URI (postgresql://...). Passwords come from the
// URI's service and password files (or PGPASSWORD), never from the command line.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/dictionary/tables.hpp"

namespace {

namespace db = yeb::db;
namespace dict = yeb::dict;

int usage(std::ostream& o, int rc) {
    o << "usage: yebdb create SOURCE\n"
         "       yebdb upgrade SOURCE\n"
         "       yebdb check SOURCE\n"
         "       yebdb --help\n"
         "\n"
         "  create   makes a new company database: the schema YEB with every table of the\n"
         "           data dictionary, the server functions and the system rows (database\n"
         "           type, version and company number). Refuses a database that already\n"
         "           has the system table.\n"
         "  upgrade  adds what an existing database lacks (tables, columns, keys, server\n"
         "           functions) and brings its version row up to date; no row is lost.\n"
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
    if (ok) ok = set_system_row(c, dict::kSystemType, dict::kDatabaseType) &&
                 set_system_row(c, dict::kSystemVersion, dict::kDatabaseVersion);
    if (ok && fresh) ok = set_system_row(c, dict::kSystemCompany, "1");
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
    else if (type != dict::kDatabaseType) diffs.push_back("system row 4 holds \"" + type + "\"");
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage(std::cerr, 2);
    if (args[0] == "--help" || args[0] == "-h") return usage(std::cout, 0);
    if (args.size() != 2) return usage(std::cerr, 2);
    const std::string& cmd = args[0];
    if (cmd != "create" && cmd != "upgrade" && cmd != "check") return usage(std::cerr, 2);
    auto c = connect(args[1], cmd == "create");
    if (!c) return 1;
    if (cmd == "create") {
        if (has_system_table(*c)) {
            std::cerr << "yebdb: " << args[1] << " already holds a company database (use upgrade)\n";
            return 1;
        }
        return upgrade(*c, true) ? 0 : 1;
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
