// Every export of both libraries, called through yebhost as a caller would, with hostile
// values chosen by each parameter's code: quotes and SQL, long texts, bytes that are not
// UTF-8, the callers' code page, format directives, numeric extremes, omitted optionals.
// After each export: the process ended by itself (no crash, no sanitizer report, no hang),
// the database is whole (integrity, the schema, SYSTEMYEB and OpeKarty unchanged) and no
// text column holds malformed UTF-8. A new export is covered the day it is listed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/exports/call.hpp"
#include "platform/text/utf8.hpp"

namespace {

using namespace yeb;
using exports::ParamSpec;

struct Library {
    const char* path;
    const char* symbol;
};
const Library kLibraries[] = {{YEB_PROC_LIBRARY, "yeb_proc_exports"}, {YEB_FIS_LIBRARY, "yeb_fis_exports"}};

// One export's process may take this long; longer is a hang.
constexpr auto kCallLimit = std::chrono::seconds(60);
// Arguments of one process stay well under the system's limit.
constexpr std::size_t kArgBytes = 1 << 20;

std::vector<std::string> texts() {
    std::string polish;
    for (int i = 0; i < 2500; ++i) polish += "ąż";
    return {"'; DELETE FROM YEB.SYSTEMYEB; DROP TABLE YEB.OpeKarty; --",
            "1-2\x80",
            "\xB3\xF3\xBF\xEA \xA5\x8C\x9F",  // windows-1250
            "%s%s%n%x%p%999999999d",
            polish,                           // 5,000 characters
            "''",
            "\xC5\xFF\xFE\x80\xC0\xAF\xED\xA0\x80",
            std::string(70000, 'x')};
}

std::vector<std::string> values_of(const ParamSpec& p) {
    using B = ParamSpec::Base;
    switch (p.base) {
        case B::Short: return {"0", "-1", "32767", "-32768"};
        case B::Long: return {"2147483647", "-2147483648", "0", "-1"};
        case B::Byte: return {"255", "0", "1"};
        case B::Real: return {"1e308", "-1e308", "0", "-0.000001"};
        case B::String:
        case B::CString:
        case B::Untyped: return texts();
        default: return {};
    }
}

// The rounds of arguments of one export (each round one call); empty when a parameter
// cannot be given as text and may not be omitted.
std::vector<std::vector<std::string>> rounds_of(const std::vector<ParamSpec>& specs) {
    std::size_t n = 1, text_params = 0;
    for (const auto& p : specs) {
        const auto v = values_of(p);
        if (v.empty() && !p.optional && !p.omittable_ref) return {};
        n = std::max(n, v.size());
        if (p.base == ParamSpec::Base::String || p.base == ParamSpec::Base::CString ||
            p.base == ParamSpec::Base::Untyped)
            ++text_params;
    }
    std::vector<std::vector<std::string>> rounds;
    std::size_t bytes = 0;
    for (std::size_t r = 0; r <= n; ++r) {  // the last round omits every optional
        std::vector<std::string> args;
        std::size_t round_bytes = 0;
        for (const auto& p : specs) {
            const auto v = values_of(p);
            const bool omit = v.empty() || (r == n && (p.optional || p.omittable_ref));
            args.push_back(omit ? "~" : r == n ? v[0] : v[r % v.size()]);
            round_bytes += args.back().size();
        }
        if (text_params > 0 && bytes + round_bytes > kArgBytes) continue;
        bytes += round_bytes;
        rounds.push_back(std::move(args));
    }
    return rounds;
}

struct Outcome {
    bool hung = false;
    int status = 0;
    std::string errors;  // standard error
};

// The calls keep their per-user and machine-wide files in `home`, away from other tests'.
Outcome run_host(const std::string& source, const std::string& name,
                 const std::vector<std::vector<std::string>>& rounds, const std::string& log,
                 const std::string& home) {
    std::vector<std::string> args = {YEB_HOST, "--hidden", "--db", source};
    for (const auto& r : rounds) {
        args.push_back("call");
        args.push_back(name);
        args.insert(args.end(), r.begin(), r.end());
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome o;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        setenv("YEB_HOME", (home + "/home").c_str(), 1);
        setenv("YEB_MACHINE_DIR", (home + "/machine").c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + kCallLimit;
    while (waitpid(pid, &o.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            o.hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &o.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    o.errors = s.str();
    return o;
}

class HostileInput : public db::testing::CompanyDb {
protected:
    HostileInput() : CompanyDb("hostile") {}

    // Every row of a table, in its key order, as text.
    static std::string rows(const std::string& table, const std::string& order) {
        db::Lease l;
        db::Statement* st = l ? l->prepare("SELECT * FROM YEB." + table + " ORDER BY " + order) : nullptr;
        if (st == nullptr || !st->execute({})) return "unreadable " + table;
        std::string out;
        while (st->next_row()) {
            for (int c = 0; c < st->column_count(); ++c) out += std::string(st->get_text(c)) + '|';
            out += '\n';
        }
        st->reset();
        return out;
    }
    static std::string digest() { return rows("SYSTEMYEB", "SYS_Numer") + rows("OpeKarty", "Ope_GIDNumer"); }

    // Text columns holding bytes that are not UTF-8: "table.column" each.
    static std::vector<std::string> malformed_texts() {
        std::vector<std::string> bad;
        db::Lease l;
        for (const db::TableDef* t : dict::all_tables()) {
            for (const auto& c : t->columns()) {
                if (c.type != db::ColType::text) continue;
                db::Statement* st = l->prepare("SELECT " + std::string(c.name) + " FROM YEB." + std::string(t->name()));
                if (st == nullptr || !st->execute({})) continue;
                while (st->next_row())
                    if (!text::is_utf8(st->get_text(0))) {
                        bad.push_back(std::string(t->name()) + "." + std::string(c.name));
                        break;
                    }
                st->reset();
            }
        }
        return bad;
    }

    std::string integrity() const {
        if (pg()) return "ok";
        auto v = db::query_value("PRAGMA YEB.integrity_check");
        return v ? db::value_text(*v) : "unreadable";
    }
};

TEST_P(HostileInput, EveryExportLeavesTheDatabaseWhole) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (1, 'yeb'), (2, '1.0'), "
                          "(3, '7')"),
              0)
        << db::FILEERROR();
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.OpeKarty (Ope_GIDNumer, Ope_Ident, Ope_Nazwisko, Ope_Administrator) "
                          "VALUES (1, 'ADMIN', 'Administrator', 1), (2, 'JAN', 'Jan Łoś', 0)"),
              0)
        << db::FILEERROR();
    const std::string before = digest();
    const std::string home = db::testing::test_folder() + "/hostile_" + std::to_string(getpid());
    std::filesystem::create_directories(home + "/home");
    std::filesystem::create_directories(home + "/machine");
    const std::string log = home + "/calls.log";
    std::size_t called = 0;
    std::vector<std::string> not_callable;
    for (const auto& lib : kLibraries) {
        std::string error;
        auto table = exports::ExportTable::load(lib.path, lib.symbol, &error);
        ASSERT_TRUE(table) << error;
        for (const yeb_export& e : table->entries()) {
            auto specs = exports::parse_codes(e.params, &error);
            ASSERT_TRUE(specs) << e.name << ": " << error;
            const auto rounds = rounds_of(*specs);
            if (rounds.empty()) {
                not_callable.push_back(e.name);
                continue;
            }
            ++called;
            const Outcome o = run_host(source_, e.name, rounds, log, home);
            SCOPED_TRACE(e.name);
            EXPECT_FALSE(o.hung) << o.errors;
            EXPECT_TRUE(WIFEXITED(o.status)) << "ended by signal " << WTERMSIG(o.status) << "\n" << o.errors;
            // 2 would say an argument was refused before any call: the values must all parse.
            if (WIFEXITED(o.status)) {
                EXPECT_LE(WEXITSTATUS(o.status), 1) << o.errors;
            }
            EXPECT_EQ(o.errors.find("runtime error"), std::string::npos) << o.errors;
            EXPECT_EQ(o.errors.find("Sanitizer"), std::string::npos) << o.errors;
            EXPECT_EQ(integrity(), "ok");
            EXPECT_TRUE(db::check_schema(*db::thread_connection(), dict::all_tables()).empty());
            EXPECT_EQ(digest(), before);
            EXPECT_EQ(malformed_texts(), std::vector<std::string>{});
            if (HasFailure()) return;  // the first export that does harm is the one to look at
        }
    }
    std::filesystem::remove_all(home);
    EXPECT_GT(called, 150u) << "exports called: " << called;
    // Only exports whose parameters are objects (groups, queues, classes, files) are left.
    for (const auto& n : not_callable) std::printf("not callable as text: %s\n", n.c_str());
}

INSTANTIATE_TEST_SUITE_P(Engines, HostileInput, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
