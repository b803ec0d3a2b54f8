// The module start (start parameters, the initialisation sequence's results) and the main
// road through yebhost: one process, sixteen at once, and one killed mid-session.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/ext/tools.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/rt/globals.hpp"
#include "platform/text/fixed.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/startup/login_driver.hpp"
#include "procs/startup/module_entry.hpp"
#include "procs/startup/session_row.hpp"
#include "procs/startup/system_close.hpp"
#include "procs/startup/system_init.hpp"
#include "procs/startup/tests/main_fixture.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::test {
namespace {

using Group = shared::Grupa_konfiguracji;
namespace st = yeb::startup;

TEST(StartParameters, CommandLineRules) {
    struct C {
        std::vector<std::string> line;
        const char *baza, *op, *haslo;
    } cases[] = {
        {{"operator=jan"}, "", "", ""},
        {{"operator=jan", "haslo=Ab"}, "", "JAN", "Ab"},
        {{"baza=demo", "operator=", "haslo=Ab"}, "DEMO", "", ""},
        {{"baza=abcdefghijklmnopqrstuvwxy"}, "ABCDEFGHIJKLMNOPQRS", "", ""},
        {{"baza=żółw", "operator=łukasz", "haslo=ŁóDź"}, "ŻÓŁW", "ŁUKASZ", "ŁóDź"},
        {{}, "", "", ""},
    };
    for (const auto& c : cases) {
        rt::set_command_line(c.line);
        auto p = st::read_start_parameters();
        EXPECT_EQ(p.baza, c.baza);
        EXPECT_EQ(p.op, c.op);
        EXPECT_EQ(p.haslo, c.haslo);
    }
    rt::set_command_line({});
}

TEST(StartParameters, AddOnSchemaWordKeepsThreeCharacters) {
    Group::reset();
    frame::refuse("Inicjalizuj_system", true);  // the rest of the start is not wanted here
    CString kod("ABCD");
    EXPECT_EQ(st::INICJALIZACJA_DODATKU(kod), 1);
    frame::refuse("Inicjalizuj_system", false);
    EXPECT_EQ(Group::read([](const Group& g) { return std::string(g.PolaczenieBazy.Schemat); }), "ABC");
    Group::reset();
}

class Start : public MainRoad {};

TEST_P(Start, ResultsOfTheSequence) {
    // A refused frame does not let the module run.
    frame::refuse("Inicjalizuj_system", true);
    EXPECT_EQ(start(), 1);
    frame::refuse("Inicjalizuj_system", false);
    // An operator outside every centre: 6059 and -9.
    EXPECT_EQ(start("NOCENTRE"), -9);
    EXPECT_EQ(shown_numbers().back(), "6059");
    Group::reset();
    // A branch centre: 6064 and 1.
    outside("UPDATE YEB.FrmStruktura SET FrS_TypOddzialu = 2 WHERE FrS_Id = 1");
    presenter_->clear();
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"6064"});
    // A message shown during the start is recorded for the administrator.
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Komunikaty WHERE Kom_Numer = 6064"), 1);
    Group::reset();
    outside("UPDATE YEB.FrmStruktura SET FrS_TypOddzialu = 0 WHERE FrS_Id = 1");
    presenter_->clear();
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown_numbers().empty()) << ::testing::PrintToString(shown_numbers());
    auto g = Group::get();
    EXPECT_EQ(g.CentrumId, 1);
    EXPECT_EQ(std::string(g.PolaczenieBazy.Schemat), "YEB");
    EXPECT_EQ(std::string(g.OperatorIdent), "ADMIN");
    // A fresh company has written no configuration variable: their defaults hold, and
    // document numbers are formatted by the default scheme.
    EXPECT_EQ(std::string(g.SchematNumeracji), "1/3/5");
    EXPECT_EQ(g.ProbyPoZakleszczeniu, 7);
    numbering::NumberParts p;
    p.Rok = 2024, p.Miesiac = 5, p.Seria = "A", p.Numer = 12;
    EXPECT_EQ(numbering::FORMATUJNUMERDOKUMENTU(numbering::full_number_block(p), std::nullopt, std::nullopt,
                                                std::nullopt),
              "12/24/A/05");
}

// The hooks that later work connects keep their defaults until then, and the login driver
// needs the login's steps.
TEST_P(Start, DefaultsOfTheHooks) {
    // Programming-interface mode, an operator outside every centre: an installed log-out is
    // called with mode 0 and the operator stays; without one the operator block and the
    // centre are cleared.
    rt::QZAPIACTIVE = 1;
    std::vector<LONG> modes;
    st::set_operator_logout([&](LONG mode) { modes.push_back(mode); });
    EXPECT_EQ(start("NOCENTRE"), -9);
    EXPECT_EQ(modes, std::vector<LONG>{0});
    EXPECT_EQ(std::string(text::clip(Group::get().OperatorIdent.str())), "NOCENTRE");
    Group::reset();
    st::set_operator_logout(nullptr);
    EXPECT_EQ(start("NOCENTRE"), -9);
    EXPECT_EQ(modes.size(), 1u);
    EXPECT_EQ(std::string(text::clip(Group::get().OperatorIdent.str())), "");
    EXPECT_EQ(Group::get().OperatorGID.GIDNumer, 0);
    rt::QZAPIACTIVE = 0;
    Group::reset();

    // Without the login's steps the driver logs nobody in.
    const st::LoginSteps steps = st::login_steps();
    ASSERT_NE(steps.log_in, nullptr);
    st::set_login_steps({});
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(std::string(text::clip(Group::get().OperatorIdent.str())), "");
    st::set_login_steps(steps);
    Group::reset();
    EXPECT_EQ(start(), 0);
}

std::vector<std::string> g_log_lines;

// An open single-sign-on session at the close: the installed client ends it; without one
// the system log says it was left open. No session: neither.
TEST(SessionEnd, SingleSignOnDefault) {
    msg::set_system_log_sink([](const msg::SystemLogLine& l) { g_log_lines.push_back(l.text); });
    int ended = 0;
    st::set_sso_session_end([&] { ++ended; });
    Group::reset();
    st::end_sso_session_if_open();
    Group::update([](Group& g) { g.SSOParametrySesji = "{}"; });
    st::end_sso_session_if_open();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(g_log_lines.empty());
    st::set_sso_session_end(nullptr);
    st::end_sso_session_if_open();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g_log_lines, std::vector<std::string>{"Sesja logowania jednokrotnego nie została zakończona: brak klienta"});
    msg::set_system_log_sink(nullptr);
    g_log_lines.clear();
    Group::reset();
}

TEST_P(Start, ServerClockAgainstTheWorkstation) {
    struct C {
        std::int64_t ahead;  // seconds the server is ahead of the workstation
        LONG answer;         // to 30445; 0 none expected
        LONG result;
    } cases[] = {{7100, 0, 0}, {7300, msg::CANCEL, 1}, {7400, msg::NO, 0}, {-9000, msg::YES, 0}};
    // The server's clock runs on between the two readings: the cases keep off the 7200 line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        Group::reset();
        db::close_main();
        time::set_time_offset(0);
        LONG server = 0;
        // The workstation's clock is moved, never the machine's: the application offset.
        time::set_time_offset(-c.ahead * 100);
        presenter_->clear();
        if (c.answer != 0) presenter_->answer(30445, c.answer);
        EXPECT_EQ(start(), c.result);
        const bool asked = !shown_numbers().empty() && shown_numbers().front() == "30445";
        EXPECT_EQ(asked, c.answer != 0);
        if (c.answer == msg::YES) {
            ASSERT_TRUE(st::server_timestamp(server));
            const std::int64_t d = static_cast<std::int64_t>(time::TIMESTAMP()) - server;
            EXPECT_LE(d < 0 ? -d : d, 5);
        }
    }
}

TEST_P(Start, ShellHandOver) {
    // The hand-over's name is the machine's, so test processes running at once (both
    // engines, other checkouts) would take each other's: one at a time.
    const int guard = open("/tmp/yeb-test-shell-handover.lock", O_CREAT | O_RDWR, 0666);
    ASSERT_GE(guard, 0);
    ASSERT_EQ(flock(guard, LOCK_EX), 0);
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{guard};
    const std::string key = st::shell_handover_key();
    EXPECT_EQ(key.rfind("YEBQZSHELLMSSQL", 0), 0u);
    // A silent-mode start leaves the hand-over where it is.
    ASSERT_TRUE(ext::QZSharedOnSet(key, name_, "JAN", kPassword));
    char baza[80] = {}, op[80] = {}, haslo[80] = {};
    shared::T_G_INICJALIZUJSYSTEMPARAMS g;
    g.BAZA_ = {baza, 80};
    g.OPERIDENT_ = {op, 80};
    g.HASLO_ = {haslo, 80};
    g._TRYBAS = 1;
    EXPECT_NE(st::INICJALIZUJ_SYSTEM(g), 0);  // no database named, none handed over
    Group::reset();
    db::close_main();
    // A plain start takes it over: database, operator and password, read once.
    rt::set_command_line({});
    EXPECT_EQ(st::INICJALIZACJA_SYSTEMU(std::nullopt), 0) << ::testing::PrintToString(shown_numbers());
    EXPECT_EQ(std::string(Group::get().OperatorIdent), "JAN");
    std::string d, o;
    EXPECT_EQ(ext::QZSharedOnGet(key, d, o), 0);
    // An object others may read is not taken (and is removed).
    ASSERT_TRUE(ext::QZSharedOnSet(key, name_, "JAN", kPassword));
    const std::string obj = "/dev/shm" + ext::shared_object_name(key);
    ASSERT_EQ(chmod(obj.c_str(), 0644), 0);
    EXPECT_EQ(ext::QZSharedOnGet(key, d, o), 0);
    EXPECT_NE(access(obj.c_str(), F_OK), 0);
}

// --- yebhost -------------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;  // its standard output
    int in = -1;          // its standard input (closing it ends a --hold)
};

Child spawn(const std::vector<std::string>& args, const std::string& computer) {
    int to[2], from[2];
    // Close-on-exec: a later child must not keep an earlier child's input open.
    EXPECT_EQ(pipe2(to, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(from, O_CLOEXEC), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        close(to[1]);
        close(from[0]);
        if (!computer.empty()) setenv("YEB_COMPUTER_NAME", computer.c_str(), 1);
        std::vector<char*> argv;
        std::string exe = yebhost_path();
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    c.in = to[1];
    c.out = fdopen(from[0], "r");
    return c;
}

// Reads lines until one starts with `prefix`; its value after " -> " (or "" at the end).
std::string wait_line(Child& c, const std::string& prefix, std::string* all = nullptr) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, c.out) != nullptr) {
        std::string l(buf);
        if (all) *all += l;
        if (l.rfind(prefix, 0) == 0) {
            auto p = l.find(" -> ");
            std::string v = p == std::string::npos ? "" : l.substr(p + 4);
            while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
            return v;
        }
    }
    return "";
}

int finish(Child& c) {
    if (c.in >= 0) close(c.in);
    c.in = -1;
    std::string rest;
    wait_line(c, "\x01", &rest);
    fclose(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Host : public MainRoad {
protected:
    std::vector<std::string> road(const std::string& op, bool hold) {
        std::vector<std::string> a = {"--app", "yebtest"};
        if (hold) a.push_back("--hold");
        a.insert(a.end(), {"baza=" + name_, "operator=" + op, std::string("haslo=") + kPassword});
        return a;
    }
};

TEST_P(Host, MainRoadEndToEnd) {
    Child c = spawn(road("ADMIN", false), "");
    std::string all;
    EXPECT_EQ(wait_line(c, "INICJALIZACJA_SYSTEMU", &all), "0") << all;
    EXPECT_EQ(wait_line(c, "INICJUJSESJE", &all), "0") << all;
    EXPECT_EQ(finish(c), 0);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 1 AND SES_Stop > 0 AND "
                            "SES_OpeIdent = 'ADMIN' AND SES_Modul = 'yebtest' AND SES_CentrumId = 1"),
              1);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje"), 1);
    // A wrong password: the start fails and the host says so.
    std::vector<std::string> bad = {"baza=" + name_, "operator=ADMIN", "haslo=zle"};
    Child b = spawn(bad, "");
    EXPECT_NE(wait_line(b, "INICJALIZACJA_SYSTEMU"), "0");
    EXPECT_NE(finish(b), 0);
}

TEST_P(Host, SixteenStartsAtOnce) {
    const char* ops[] = {"ADMIN", "JAN", "EWA", "ADMIN"};
    // Operator k % 4 on computer (k / 4) % 2: each operator twice on each of two computers
    // (ADMIN four times on each).
    std::vector<Child> kids;
    for (int k = 0; k < 16; ++k) kids.push_back(spawn(road(ops[k % 4], true), "PC" + std::to_string((k / 4) % 2)));
    std::map<std::string, std::map<std::string, int>> results;  // operator -> result -> count
    for (int k = 0; k < 16; ++k) {
        std::string all;
        ASSERT_EQ(wait_line(kids[k], "INICJALIZACJA_SYSTEMU", &all), "0") << all;
        const std::string r = wait_line(kids[k], "INICJUJSESJE", &all);
        results[ops[k % 4]][r]++;
        if (r != "0" && r != "2" && r != "3") ADD_FAILURE() << ops[k % 4] << ": " << all;
    }
    for (auto& k : kids) finish(k);
    // One session per operator: the rest were refused on the same computer (2) or on the
    // other one (3, or 5 with terminal work answered No by default... Yes is the default:
    // EWA's second computer breaks the first session).
    EXPECT_EQ(results["ADMIN"]["0"], 1);
    EXPECT_EQ(results["ADMIN"]["2"], 3);
    EXPECT_EQ(results["ADMIN"]["3"], 4);
    EXPECT_EQ(results["JAN"]["0"], 1);
    EXPECT_EQ(results["JAN"]["2"], 1);
    EXPECT_EQ(results["JAN"]["3"], 2);
    EXPECT_EQ(results["EWA"]["0"] + results["EWA"]["2"], 4) << ::testing::PrintToString(results["EWA"]);
    EXPECT_EQ(outside_value("SELECT COUNT(*) - COUNT(DISTINCT SES_SesjaID) FROM YEB.Sesje"), 0);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0"), 0);
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_OpeIdent <> 'EWA'"), 2);
}

TEST_P(Host, KilledSessionIsFoundStale) {
    Child a = spawn(road("JAN", true), "");
    std::string all;
    ASSERT_EQ(wait_line(a, "INICJUJSESJE", &all), "0") << all;
    const LONG id = static_cast<LONG>(outside_value("SELECT MAX(SES_SesjaID) FROM YEB.Sesje"));
    kill(a.pid, SIGKILL);
    EXPECT_EQ(finish(a), 128 + SIGKILL);
    EXPECT_EQ(outside_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id)), 0);
    Child b = spawn(road("JAN", false), "");
    EXPECT_EQ(wait_line(b, "INICJUJSESJE", &all), "0") << all;
    EXPECT_EQ(finish(b), 0);
    EXPECT_EQ(outside_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id)), 2);
    EXPECT_GT(outside_value("SELECT SES_Stop FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id)), 0);
    EXPECT_EQ(outside_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id + 1)), 1);
}

// Ctrl-C or SIGTERM ends the host as its end of input does: the row is closed, and the
// process still ends by the signal.
TEST_P(Host, SignalledHostClosesItsRow) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Child a = spawn(road("JAN", true), "");
        std::string all;
        ASSERT_EQ(wait_line(a, "INICJUJSESJE", &all), "0") << all;
        const LONG id = static_cast<LONG>(outside_value("SELECT MAX(SES_SesjaID) FROM YEB.Sesje"));
        kill(a.pid, sig);
        EXPECT_EQ(wait_line(a, "ZAMKNIECIE_SYSTEMU", &all), "") << all;
        EXPECT_EQ(finish(a), 128 + sig);
        const std::string row = " FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id);
        EXPECT_EQ(outside_value("SELECT SES_Aktywna" + row), 1);
        EXPECT_GT(outside_value("SELECT SES_Stop" + row), 0);
    }
}

auto engine_name = [](const auto& i) { return i.param == db::Engine::sqlite ? "sqlite" : "postgres"; };
INSTANTIATE_TEST_SUITE_P(Engines, Start, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);
INSTANTIATE_TEST_SUITE_P(Engines, Host, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

}  // namespace
}  // namespace yeb::test
