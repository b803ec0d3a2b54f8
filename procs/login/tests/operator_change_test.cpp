// The operator log-in and log-out without a window, the operator change and the change of
// centre of a started module, in process, on both engines.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/exports/call.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/ext/legacy_password.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/runtime_texts.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/polish.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/headless.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/dictionaries/conversions.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/operators.hpp"
#include "procs/startup/session_row.hpp"
#include "procs/startup/tests/main_fixture.hpp"
#include "shared/configuration_group.hpp"

extern "C" const yeb_export* yeb_proc_exports(size_t* count);

namespace yeb::test {
namespace {

using Group = shared::Grupa_konfiguracji;
namespace L = yeb::login;

// An export of the library called as a caller outside it would, by its decorated name.
exports::TextCall call(const std::string& name, const std::vector<std::string>& args) {
    std::size_t n = 0;
    const yeb_export* t = yeb_proc_exports(&n);
    const yeb_export* e = exports::ExportTable(t, n).find(name);
    EXPECT_NE(e, nullptr) << name;
    if (e == nullptr) return {};
    return exports::call_with_text(*e, args);
}

std::string ref(const exports::TextCall& c, int k) {
    for (const auto& [i, v] : c.refs)
        if (i == k) return v;
    return "?";
}

std::string ident() { return std::string(text::clip(Group::read([](const Group& g) { return g.OperatorIdent.str(); }))); }
LONG session() { return Group::read([](const Group& g) { return g.SesjaId; }); }
LONG centre() { return Group::read([](const Group& g) { return g.CentrumId; }); }

std::vector<ULONG> captured() {
    std::vector<ULONG> v;
    for (const auto& m : msg::OGE().captured()) v.push_back(m.number);
    return v;
}

// Another window of the module on a thread of its own: registered in the threads table, it
// records what reaches its mailbox until it is told to close (280).
class OtherWindow {
public:
    explicit OtherWindow(std::string name) {
        std::atomic<bool> ready{false};
        thread_ = rt::start([this, name, &ready] {
            rt::GlobalThreadRecord r;
            r.name = name;
            rt::OGLOBALTHREADS().ADDRECORD(r);
            ready = true;
            for (;;) {
                const rt::Event e = rt::wait_event();
                if (e.kind == rt::EventKind::notification && e.code == 280) break;
                std::lock_guard l(mu_);
                seen_.push_back((e.kind == rt::EventKind::notification ? "n" : "e") + std::to_string(e.code));
            }
            rt::OGLOBALTHREADS().DELETERECORD(name, 0);
        });
        while (!ready) rt::wait_event_for(std::chrono::milliseconds(1));
    }
    ~OtherWindow() { close(); }
    std::vector<std::string> close() {
        if (thread_ != 0) {
            rt::notify(thread_, 280);
            rt::join(thread_);
            thread_ = 0;
        }
        std::lock_guard l(mu_);
        return seen_;
    }

private:
    LONG thread_ = 0;
    std::mutex mu_;
    std::vector<std::string> seen_;
};

class OperatorChange : public MainRoad {
protected:
    void SetUp() override {
        MainRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        outside("INSERT INTO YEB.Konfig (Kon_Numer, Kon_Lp, Kon_System, Kon_Status, Kon_Wartosc, Kon_Opis) "
                "VALUES (-143, 0, 0, 0, '0', '')");
        ASSERT_EQ(start(), 0) << ::testing::PrintToString(shown_numbers());
        ASSERT_EQ(startup::INICJUJSESJE(0), 0);
        first_session_ = session();
        ASSERT_NE(first_session_, 0);
        presenter_->clear();
        msg::OGE().clear_captured();
        while (rt::take_event()) {
        }
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        L::set_process_exit(nullptr);
        L::reset_neighbours();
        while (rt::take_event()) {
        }
        MainRoad::TearDown();
    }
    std::int64_t row(const std::string& column, LONG id) {
        return outside_value("SELECT " + column + " FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(id));
    }
    std::int64_t open_rows(const std::string& op) {
        return outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0 AND SES_OpeIdent = '" + op + "'");
    }
    std::shared_ptr<ui::HeadlessBackend> headless(const std::string& script) {
        auto hl = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl);
        msg::set_presenter(presenter_);
        hl->script(script);
        return hl;
    }
    LONG first_session_ = 0;
};

TEST_P(OperatorChange, ScenarioThroughTheExports) {
    struct Step {
        const char* what;
        std::string export_name;
        std::vector<std::string> args;
        std::string result;
        std::string operator_after;  // the operator in the configuration group
        int new_session;             // 1: a new session row of that operator is the open one
    };
    outside("UPDATE YEB.OpeKarty SET Ope_Zablokowane = 1 WHERE Ope_Ident = 'NOCENTRE'");
    const Step steps[] = {
        {"change to JAN, silent", "API_ZMIANAOPERATORA@FRSCRSCUC", {"JAN", kPassword, "2"}, "0", "JAN", 1},
        {"wrong password: JAN again", "API_ZMIANAOPERATORA@FRSCRSCUC", {"ADMIN", "zle", "2"}, "0", "JAN", 1},
        {"a locked operator: JAN again", "API_ZMIANAOPERATORA@FRSCRSCUC", {"NOCENTRE", kPassword, "2"}, "0", "JAN", 1},
        {"an unknown ident: JAN again", "API_ZMIANAOPERATORA@FRSCRSCUC", {"NIKT", kPassword, "2"}, "0", "JAN", 1},
        {"back to ADMIN", "API_ZMIANAOPERATORA@FRSCRSCUC", {"ADMIN", kPassword, "2"}, "0", "ADMIN", 1},
    };
    LONG before = first_session_;
    for (const auto& s : steps) {
        const auto r = call(s.export_name, s.args);
        ASSERT_TRUE(r.made) << s.what << ": " << r.error;
        EXPECT_EQ(r.result, s.result) << s.what;
        EXPECT_EQ(ref(r, 1), s.operator_after) << s.what;  // the ident argument: who is in
        EXPECT_EQ(ref(r, 2), "") << s.what;                // the password comes back emptied
        EXPECT_EQ(ident(), s.operator_after) << s.what;
        // The old row is closed, the new one open; one open row of the module in all.
        EXPECT_EQ(row("SES_Aktywna", before), 1) << s.what;
        EXPECT_GT(row("SES_Stop", before), 0) << s.what;
        const LONG now_session = session();
        EXPECT_NE(now_session, before) << s.what;
        EXPECT_EQ(row("SES_Aktywna", now_session), 0) << s.what;
        EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0"), 1) << s.what;
        EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0 AND SES_OpeIdent = '" +
                                s.operator_after + "'"),
                  1)
            << s.what;
        EXPECT_EQ(rt::G_SOPEPASS.get(), kPassword) << s.what;
        EXPECT_EQ(centre(), 1) << s.what;
        before = now_session;
    }
    // The refusals were collected, not shown: mode 2 keeps the error manager capturing.
    const auto c = captured();
    EXPECT_EQ(std::count(c.begin(), c.end(), 30169u), 3);
    EXPECT_EQ(std::count(c.begin(), c.end(), 1004u), 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), 1010u), 1);
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"1005"});  // shown by the log-in itself

    // The centre: a second one for ADMIN, applied by id.
    outside("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, FrS_GrOTyp, "
            "FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Powiazanie, FrS_Kod, FrS_Nazwa) VALUES "
            "(10, -4272, 1, 10, 0, -4272, 1, 1, 0, 1001, 7, 'KRK', 'Kraków'), "
            "(11, 128, 1, 1, 0, -4272, 1, 10, 0, -1, 0, 'ADMIN', 'ADMIN')");
    auto r = call("API_ZMIANAKONTEKSTUOPERATORA@FRLRL", {"10", "0"});
    EXPECT_EQ(ref(r, 1), "10");
    EXPECT_EQ(ref(r, 2), "0");
    EXPECT_EQ(centre(), 10);
    EXPECT_EQ(Group::read([](const Group& g) { return g.CentrumPowiazaneId; }), 7);
    EXPECT_EQ(row("SES_CentrumId", session()), 10);

    // And out: no operator, no centre, no session.
    const LONG last = session();
    EXPECT_EQ(L::WylogujOperatora(1), 0);
    EXPECT_EQ(session(), 0);
    EXPECT_EQ(row("SES_Aktywna", last), 1);
    EXPECT_EQ(ident(), "");
    EXPECT_EQ(centre(), 0);
    EXPECT_EQ(Group::read([](const Group& g) { return g.OperatorGID.GIDNumer; }), 0);
}

TEST_P(OperatorChange, WindowChangeNotifiesTheOtherThreads) {
    OtherWindow other("Faktury");
    auto hl = headless("type ?sOpeIdent JAN\ntype ?sHaslo " + std::string(kPassword) + "\npress ?AcceptButton");
    CString id("ADMIN"), pw;
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 1), 0);
    EXPECT_EQ(std::string(id), "JAN");
    EXPECT_EQ(ident(), "JAN");
    EXPECT_EQ(other.close(), (std::vector<std::string>{"e523", "e1538", "n281", "n19"}));
    EXPECT_TRUE(presenter_->notices().empty());  // the progress notice is gone
}

TEST_P(OperatorChange, WindowKeepsAWrongPasswordAndCancelChangesNothing) {
    auto hl = headless("type ?sOpeIdent JAN\ntype ?sHaslo zle\npress ?AcceptButton\npress ?Cancel");
    CString id("ADMINISTRATOR"), pw;
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 1), 0);
    EXPECT_EQ(std::string(id), "ADMINIST");  // as it came, cut to 8
    EXPECT_EQ(ident(), "ADMIN");
    EXPECT_EQ(session(), first_session_);
    EXPECT_TRUE(shown_numbers().empty());  // no message for a wrong password
    // OK did not close the window (else the log-in would have been tried): Cancel did.
    EXPECT_TRUE(captured().empty()) << ::testing::PrintToString(captured());
}

TEST_P(OperatorChange, WindowRefusesATerminalCard) {
    auto hl = headless("type ?sOpeIdent EWA\ntype ?sHaslo " + std::string(kPassword) + "\npress ?AcceptButton\npress ?Cancel");
    CString id, pw;
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 1), 0);
    EXPECT_EQ(ident(), "ADMIN");
    EXPECT_EQ(session(), first_session_);
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"30171"});
    EXPECT_TRUE(captured().empty());  // no log-in was tried
}

TEST_P(OperatorChange, PasswordThatFailsThePolicyIsChangedBeforeTheChange) {
    config::Ustaw_zmienna_konfig(2142, 0, "1");  // passwords must be strong
    outside("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_GIDLp, Ope_Ident, Ope_Nazwisko, "
            "Ope_Haslo, Ope_DataHasla) VALUES (128, 1, 30, 0, 'SLABY', 'SLABY', '" + L::ZAKODUJHASLOSHA256("abc") +
            "', 80000)");
    outside("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, FrS_GrOTyp, "
            "FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Kod, FrS_Nazwa) VALUES (130, 128, 1, 30, 0, -4272, 1, "
            "1, 0, -1, 'SLABY', 'SLABY')");
    // The password entry, then the password-change window, then OK in the registration.
    auto hl = headless(
        "type ?sOpeIdent SLABY\ntype ?sHaslo abc\n"
        "type ?NoweHaslo Nowe#Haslo2024\ntype ?PowtorzHaslo Nowe#Haslo2024\npress ?AcceptButton\n"
        "press ?AcceptButton");
    CString id, pw;
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 1), 0);
    EXPECT_EQ(std::string(id), "SLABY");
    EXPECT_EQ(ident(), "SLABY");
    EXPECT_EQ(rt::G_SOPEPASS.get(), "Nowe#Haslo2024");  // the changed password is the one logged in with
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"31000"});
    const std::string stored = L::ZAKODUJHASLOSHA256("Nowe#Haslo2024");
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.OpeKarty WHERE Ope_Ident = 'SLABY' AND Ope_Haslo = '" + stored + "'"),
              1);
}

TEST_P(OperatorChange, MenuEntriesLeaveNoEntryInTheThreadsTable) {
    auto registered = [](const char* name) {
        for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE())
            if (e.thread == rt::thread_number() && e.name == name) return true;
        return false;
    };
    rt::GlobalThreadRecord menu;
    menu.name = "ZmianaOperatora";
    rt::OGLOBALTHREADS().ADDRECORD(menu);
    auto hl = headless("press ?Cancel");
    ASSERT_TRUE(call("ZMIANAOPERATORA@F", {}).made);
    EXPECT_FALSE(registered("ZmianaOperatora"));
    EXPECT_FALSE(registered("API_ZmianaOperatora"));
    EXPECT_EQ(ident(), "ADMIN");

    menu.name = "ZmianaKontekstuOperatora";
    rt::OGLOBALTHREADS().ADDRECORD(menu);
    ASSERT_TRUE(call("ZMIANAKONTEKSTUOPERATORA@F", {}).made);  // one centre only: 6121
    EXPECT_FALSE(registered("ZmianaKontekstuOperatora"));
    EXPECT_FALSE(registered("API_ZmianaKontekstuOperatora"));
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"6121"});
}

TEST_P(OperatorChange, RetailWindowKeepsItsThreadEntry) {
    Group::update([](Group& g) { g.RodzajAplikacji = 0x40000000; });
    rt::OGLOBALTHREADS().CHANGEGTRECORD("Nic", "API_ZmianaOperatora");
    auto hl = headless("type ?sOpeIdent JAN\ntype ?sHaslo " + std::string(kPassword) + "\npress ?AcceptButton");
    CString id, pw;
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 1), 0);
    EXPECT_EQ(ident(), "JAN");
    const auto snap = hl->snapshot("Rejestracja operatora");
    EXPECT_EQ(snap["?AcceptButton"].text, "ZATWIERDŹ\r\nctrl+enter");
    EXPECT_EQ(snap["?AcceptButton"].colours.background, 0x6CAC86);
    EXPECT_EQ(snap["?Cancel"].colours.background, 0x3248C9);
    EXPECT_TRUE(rt::OGLOBALTHREADS().GETRECORD("API_ZmianaOperatora"));
    rt::OGLOBALTHREADS().DELETERECORD("API_ZmianaOperatora", 0);
}

TEST_P(OperatorChange, OtherWindowsRefuseTheChange) {
    // The desktop and the change's own entry do not count; one more window is allowed.
    rt::GlobalThreadRecord desk;
    desk.name = "PulpitOperatora";
    rt::OGLOBALTHREADS().ADDRECORD(desk);
    rt::OGLOBALTHREADS().CHANGEGTRECORD("Nic", "API_ZmianaOperatora");
    OtherWindow one("Faktury");
    CString id("JAN"), pw(kPassword);
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 2), 0);
    EXPECT_EQ(ident(), "JAN");

    rt::OGLOBALTHREADS().CHANGEGTRECORD("Nic", "API_ZmianaOperatora");
    OtherWindow two("Magazyn");
    CString id2("ADMIN"), pw2(kPassword);
    EXPECT_EQ(L::API_ZmianaOperatora(id2, pw2, 2), 1);
    EXPECT_EQ(ident(), "JAN");
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"8124"});  // shown even in mode 2
    // A retail module goes on all the same.
    Group::update([](Group& g) { g.RodzajAplikacji = 0x800000; });
    CString id3("ADMIN"), pw3(kPassword);
    EXPECT_EQ(L::API_ZmianaOperatora(id3, pw3, 2), 0);
    EXPECT_EQ(ident(), "ADMIN");
    rt::OGLOBALTHREADS().DELETERECORD("PulpitOperatora", 0);
}

TEST_P(OperatorChange, SessionThatCannotBeEndedKeepsThePreviousOperator) {
    outside("DELETE FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(first_session_));
    CString id("JAN"), pw(kPassword);
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 2), 3);
    EXPECT_EQ(std::string(id), "ADMIN");
    EXPECT_EQ(ident(), "ADMIN");
    EXPECT_EQ(session(), first_session_);  // kept: the row was not closed here
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"7023"});
    // The log-out alone says the same and keeps the context.
    EXPECT_EQ(L::WylogujOperatora(1), 3);
    EXPECT_EQ(ident(), "ADMIN");
    // Without a session there is nothing to end: the context is cleared.
    Group::update([](Group& g) { g.SesjaId = 0; });
    EXPECT_EQ(L::WylogujOperatora(1), 0);
    EXPECT_EQ(ident(), "");
}

TEST_P(OperatorChange, PreviousOperatorThatCannotComeBackForcesTheModuleOut) {
    if (rt::thread_number() != 1) GTEST_SKIP() << "the forced log-out goes to thread 1";
    // NOCENTRE has no centre, and ADMIN's card is gone while ADMIN works: nobody is left.
    outside("UPDATE YEB.OpeKarty SET Ope_Ident = 'ZNIKNAL' WHERE Ope_Ident = 'ADMIN'");
    auto hl = headless("type ?sOpeIdent NOCENTRE\ntype ?sHaslo " + std::string(kPassword) + "\npress ?AcceptButton");
    CString id, pw;
    EXPECT_EQ(L::API_ZmianaOperatora(id, pw, 1), 0);
    EXPECT_EQ(std::string(id), "ADMIN");
    EXPECT_EQ(ident(), "");
    EXPECT_EQ(shown_numbers(), (std::vector<std::string>{"6059", "30169", "1010", "30170"}));
    bool forced = false;
    while (auto e = rt::take_event())
        if (e->kind == rt::EventKind::notification && e->code == 280) forced = true;
    EXPECT_TRUE(forced);
}

TEST_P(OperatorChange, SilentChangeThatCannotRestoreClosesTheSystemAndEnds) {
    outside("UPDATE YEB.OpeKarty SET Ope_Ident = 'ZNIKNAL' WHERE Ope_Ident = 'ADMIN'");
    int status = -1;
    L::set_process_exit([&](int s) { status = s; });
    CString id("NOCENTRE"), pw(kPassword);
    L::API_ZmianaOperatora(id, pw, 2);
    EXPECT_EQ(status, 1);  // an ordinary failure status
    // Only the message that ends the module was shown; the rest was collected.
    EXPECT_EQ(shown_numbers(), (std::vector<std::string>{"6059", "30170"}));
    EXPECT_EQ(msg::OGE().GETCAPTUREMODE(), 0);  // the caller's mode is back
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0"), 0);
}

TEST_P(OperatorChange, LogInWithoutAWindowByCard) {
    const std::string digest16 = L::ZAKODUJHASLOSHA256("Abcdefghijklmnop");
    const std::string legacy = ext::Zakoduj_haslo(17, "SEKRET", 3, "Qx");
    auto card = [&](const std::string& ident, int number, const std::string& haslo, int date, int blocked,
                    int nt_only) {
        outside("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_GIDLp, Ope_Ident, Ope_Nazwisko, "
                "Ope_Haslo, Ope_Klucz, Ope_DataHasla, Ope_Zablokowane, Ope_TylkoNT, Ope_ZnacznikKarty) VALUES (128, 1, " +
                std::to_string(number) + ", 0, '" + ident + "', '" + ident + "', '" + haslo + "', 'Qx', " +
                std::to_string(date) + ", " + std::to_string(blocked) + ", " + std::to_string(nt_only) + ", 9)");
        outside("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, FrS_GrOTyp, "
                "FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Kod, FrS_Nazwa) VALUES (" +
                std::to_string(100 + number) + ", 128, 1, " + std::to_string(number) + ", 0, -4272, 1, 1, 0, -1, '" +
                ident + "', '" + ident + "')");
    };
    card("DLUGIE", 20, digest16, 80000, 0, 0);
    card("STARE", 21, legacy, 0, 0, 0);
    card("ZABLOK", 22, L::ZAKODUJHASLOSHA256(kPassword), 80000, 1, 0);
    card("PIERWSZ", 23, L::ZAKODUJHASLOSHA256(kPassword), 80000, -1, 0);
    card("TYLKONT", 24, L::ZAKODUJHASLOSHA256(kPassword), 80000, 0, 1);
    struct Case {
        const char* ident;
        std::string password;
        BYTE check;
        LONG code;
    };
    const Case cases[] = {
        {"DLUGIE", "Abcdefghijklmnopqrst", 1, 0},  // digested from its first 16 characters
        {"DLUGIE", "Abcdefghijklmnop", 1, 0},
        {"DLUGIE", "abcdefghijklmnop", 1, L::kZalogujZleHaslo},  // a digest is case-sensitive
        {"STARE", "sekret", 1, 0},                               // the old kind upper-cases
        {"JAN", "zle", 0, 0},                                    // not checked
        {"JAN", "zle", 1, L::kZalogujZleHaslo},
        {"ZABLOK", kPassword, 1, L::kZalogujZablokowany},
        {"PIERWSZ", kPassword, 1, 0},
        {"TYLKONT", kPassword, 1, 0},  // NT-integrated login is off
        {"EWA", kPassword, 1, L::kZalogujTerminal},
        {"NOCENTRE", kPassword, 1, L::kZalogujBrakCentrum},
        {"NIKT", kPassword, 1, L::kZalogujBrakKarty},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(L::WylogujOperatora(1), 0) << c.ident;
        rt::G_SOPEPASS.set("poprzednie");
        EXPECT_EQ(L::ZalogujOperatora(c.ident, c.password, c.check), c.code) << c.ident << " " << c.password;
        if (c.code == 0) {
            EXPECT_EQ(ident(), c.ident);
            EXPECT_NE(session(), 0) << c.ident;
            EXPECT_EQ(Group::read([](const Group& g) { return g.OperatorZnacznikKarty; }),
                      std::string(c.ident) == "JAN" ? 0 : 9);  // the card's own byte
            EXPECT_EQ(rt::G_SOPEPASS.get(), c.password.substr(0, 64));
        } else {
            EXPECT_EQ(rt::G_SOPEPASS.get(), "poprzednie") << c.ident;  // nothing handed over
        }
    }
    EXPECT_EQ(outside_value("SELECT Ope_Zablokowane FROM YEB.OpeKarty WHERE Ope_Ident = 'PIERWSZ'"), 0);

    // NT-only cards are refused while the integrated login is on.
    config::Ustaw_zmienna_konfig(214, 0, "1");
    ASSERT_EQ(L::WylogujOperatora(1), 0);
    EXPECT_EQ(L::ZalogujOperatora("TYLKONT", kPassword, 1), L::kZalogujTylkoNT);
    // A module that may run without a centre takes the operator in, after the message.
    ASSERT_EQ(L::WylogujOperatora(1), 0);
    Group::update([](Group& g) { g.RodzajAplikacji = 128; });
    presenter_->clear();
    EXPECT_EQ(L::ZalogujOperatora("NOCENTRE", kPassword, 1), 0);
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"6059"});
    // A refused frame is no log-in: a code of its own, no password handed over.
    ASSERT_EQ(L::WylogujOperatora(1), 0);
    rt::G_SOPEPASS.set("poprzednie");
    frame::refuse("ZalogujOperatora", true);
    EXPECT_EQ(L::ZalogujOperatora("JAN", kPassword, 1), L::kZalogujNieRozpoczete);
    EXPECT_EQ(rt::G_SOPEPASS.get(), "poprzednie");
    EXPECT_EQ(ident(), "");
}

class CentreContext : public OperatorChange {
protected:
    // A node: its id, its object (type, number), the object above it, its kind and branch type.
    void node(int id, int type, int number, int up_type, int up_number, int kind, int branch = 0,
              const std::string& name = "N", int companion = 0) {
        outside("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, FrS_GrOTyp, "
                "FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_TypOddzialu, FrS_Powiazanie, FrS_Kod, FrS_Nazwa) "
                "VALUES (" + std::to_string(id) + ", " + std::to_string(type) + ", 1, " + std::to_string(number) +
                ", 0, " + std::to_string(up_type) + ", 1, " + std::to_string(up_number) + ", 0, " +
                std::to_string(kind) + ", " + std::to_string(branch) + ", " + std::to_string(companion) + ", 'K', '" +
                name + "')");
    }
    // ADMIN (operator 1) hangs under centre 1 already; these put it elsewhere too.
    void structure() {
        node(10, -4272, 10, -4272, 1, 1001, 0, "Kraków", 70);
        node(12, -4272, 12, -4272, 1, 1001, 2, "Gdańsk oddział");
        node(13, 5, 13, -4272, 10, 5);        // a plain node under Kraków
        node(20, 128, 1, -4272, 10, -1);       // ADMIN under Kraków ...
        node(21, 128, 1, 5, 13, -1);           // ... and again, through the plain node
        node(22, 128, 1, -4272, 12, -1);       // under the branch centre
        node(23, 128, 1, 5, 999, -1);          // under a node that is not there
        node(30, 6, 30, 6, 31, 5);             // 30 and 31 hang under each other
        node(31, 6, 31, 6, 30, 5);
        node(24, 128, 1, 6, 30, -1);           // under the loop
        ASSERT_EQ(ext::WCZYTAJCENTRA(), 1);
    }
};

TEST_P(CentreContext, ChoiceListHoldsEachCentreOnceAndNoBranchOrBrokenChain) {
    structure();
    const auto list = L::operator_centres();
    std::vector<std::pair<LONG, std::string>> got;
    for (const auto& e : list) got.emplace_back(e.id, e.name);
    EXPECT_EQ(got, (std::vector<std::pair<LONG, std::string>>{{1, "Centrum główne"}, {10, "Kraków"}}));
}

TEST_P(CentreContext, ByIdWithoutWindowNotAnnounced) {
    structure();
    OtherWindow other("Faktury");
    LONG c = 10, r = 55;
    L::API_ZmianaKontekstuOperatora(c, r);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(r, 55);  // left as the caller set it
    EXPECT_EQ(centre(), 10);
    EXPECT_EQ(Group::read([](const Group& g) { return g.CentrumPowiazaneId; }), 70);
    EXPECT_EQ(row("SES_CentrumId", session()), 10);
    // The branch centre and a centre the operator is not under cannot be applied.
    for (LONG id : {12, 99}) {
        c = id;
        r = 0;
        L::API_ZmianaKontekstuOperatora(c, r);
        EXPECT_EQ(r, 1002) << id;
        EXPECT_EQ(c, id);
        EXPECT_EQ(centre(), 10);
    }
    EXPECT_EQ(other.close(), std::vector<std::string>{});
    EXPECT_EQ(shown_numbers(), (std::vector<std::string>{"1002", "1002"}));
    // Without a session row the centre is applied all the same, and nothing is said.
    presenter_->clear();
    outside("DELETE FROM YEB.Sesje");
    c = 1;
    L::API_ZmianaKontekstuOperatora(c, r);
    EXPECT_EQ(centre(), 1);
    EXPECT_TRUE(shown_numbers().empty());
}

TEST_P(CentreContext, OneCentreOrNoneAnswersWithoutAWindow) {
    LONG c = 1, r = 0;
    L::API_ZmianaKontekstuOperatora(c, r);  // ADMIN is under centre 1 only
    EXPECT_EQ(r, 6121);
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"6121"});
    Group::update([](Group& g) { g.OperatorGID = {128, 1, 4, 0}; });  // NOCENTRE: nowhere
    c = 0;
    r = 55;
    L::API_ZmianaKontekstuOperatora(c, r);
    EXPECT_EQ(r, 55);
    EXPECT_EQ(c, 0);
}

TEST_P(CentreContext, WindowChoiceIsAnnouncedToTheOtherThreads) {
    structure();
    OtherWindow other("Faktury");
    // Sorted by name: "Centrum główne", "Kraków".
    auto hl = headless("select ?cCentrum 2\npress ?AcceptButton");
    LONG c = 0, r = 0;
    L::API_ZmianaKontekstuOperatora(c, r);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(centre(), 10);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    EXPECT_EQ(hl->snapshot("Wybór centrum operatora")["?cCentrum"].value, "Kraków");
    EXPECT_EQ(other.close(), (std::vector<std::string>{"e523", "e1538"}));

    // Cancel changes nothing; with two more windows open the window is refused.
    hl = headless("select ?cCentrum 1\npress ?Cancel");
    L::API_ZmianaKontekstuOperatora(c, r);
    EXPECT_EQ(centre(), 10);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    OtherWindow a("A"), b("B"), d("D");
    c = 0;
    L::API_ZmianaKontekstuOperatora(c, r);
    EXPECT_EQ(r, 8124);
}

INSTANTIATE_TEST_SUITE_P(Engines, CentreContext, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL"; });
// The outside production application: no host, no start; it only calls LOGOWANIE_MES.
class SilentLogin : public MainRoad {
protected:
    void SetUp() override {
        MainRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Any window would show in the log: the application cannot answer one.
        hl_ = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl_);
        msg::set_presenter(presenter_);
        rt::QZAPIACTIVE = 0;
        // The pause after a refused batch login is counted, not waited.
        L::neighbours().pause = [this](int ms) { pauses_.push_back(ms); };
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        L::reset_neighbours();
        rt::QZAPIACTIVE = 0;
        rt::reset_runtime_texts();
        MainRoad::TearDown();
    }
    // LOGOWANIE_MES under a watchdog: a call that waited on anything fails the run
    // instead of hanging it.
    LONG mes(int mode, const std::string& op, const std::string& password, LONG& session) {
        CString db(name_), o(op), pw(password);
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock l(mu);
            if (!cv.wait_for(l, std::chrono::seconds(20), [&] { return done; })) {
                std::fprintf(stderr, "LOGOWANIE_MES did not return\n");
                std::abort();
            }
        });
        const LONG r = L::LOGOWANIE_MES(static_cast<BYTE>(mode), db, o, pw, session);
        {
            std::lock_guard l(mu);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
        return r;
    }
    std::shared_ptr<ui::HeadlessBackend> hl_;
    std::vector<int> pauses_;
};

TEST_P(SilentLogin, LogsInOutAndAgainWithoutAWindow) {
    LONG s = -1;
    ASSERT_EQ(mes(1, "JAN", kPassword, s), 0) << ::testing::PrintToString(shown_numbers());
    EXPECT_EQ(s, session());
    EXPECT_NE(s, 0);
    EXPECT_EQ(ident(), "JAN");
    EXPECT_EQ(rt::QZAPIACTIVE.load(), 1);
    EXPECT_EQ(outside_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(s)), 0);
    EXPECT_EQ(Group::read([](const Group& g) { return g.SchematNumeracji.str(); }), "1/3/5");
    EXPECT_EQ(Group::read([](const Group& g) { return g.ProbyPoZakleszczeniu; }), 7);
    const auto ops = dictionaries::copy_operators();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Ident, "JAN");
    // The runtime speaks Polish now.
    db::set_error(db::kErrNotFound);
    EXPECT_EQ(db::FERROR(), "Nie znaleziono rekordu (35)");

    // A second log-in without a log-out is no pass by ident: the password is checked.
    LONG s2 = -1;
    EXPECT_EQ(mes(1, "ADMIN", "zle", s2), static_cast<LONG>(L::LoginResult::WrongPassword));
    EXPECT_EQ(pauses_, std::vector<int>{5000});  // a refused batch login slows the next try
    EXPECT_EQ(s2, -1);  // not written: no session was tried
    EXPECT_EQ(ident(), "");
    EXPECT_EQ(outside_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(s)), 1);
    EXPECT_EQ(mes(1, "ADMIN", kPassword, s2), 0);
    EXPECT_EQ(ident(), "ADMIN");
    EXPECT_NE(s2, s);

    // Any mode but 1 logs out, whatever the other arguments hold.
    for (int mode : {0, 2, 255}) {
        LONG unused = 77;
        EXPECT_EQ(mes(mode, "", "", unused), 0) << mode;
        EXPECT_EQ(unused, 77);
        EXPECT_EQ(session(), 0);
        EXPECT_EQ(ident(), "");
        EXPECT_EQ(rt::QZAPIACTIVE.load(), 0);
    }
    EXPECT_EQ(outside_value("SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0"), 0);
    EXPECT_TRUE(hl_->log().empty()) << ::testing::PrintToString(hl_->log());
}

TEST_P(SilentLogin, RefusalsGiveTheLoginCodeAndTheSessionArgumentIsWrittenAnyway) {
    LONG s = -1;
    EXPECT_EQ(mes(1, "NIKT", kPassword, s), static_cast<LONG>(L::LoginResult::NoIdent));
    EXPECT_EQ(rt::QZAPIACTIVE.load(), 0);  // nobody in: the mode is as it was
    outside("UPDATE YEB.OpeKarty SET Ope_Zablokowane = 1 WHERE Ope_Ident = 'ADMIN'");
    EXPECT_EQ(mes(1, "ADMIN", kPassword, s), static_cast<LONG>(L::LoginResult::MayNotLogIn));
    EXPECT_EQ(s, -1);
    // JAN works on another computer: no session, but the argument is written.
    add_foreign_row("JAN", "INNY-KOMPUTER", true, "yebtest");
    EXPECT_EQ(mes(1, "JAN", kPassword, s), startup::kSesjaInnyKomputer);
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(hl_->log().empty()) << ::testing::PrintToString(hl_->log());
    // A refused frame is no log-in.
    frame::refuse("Logowanie_MES", true);
    EXPECT_EQ(mes(1, "JAN", kPassword, s), 1);
}

TEST_P(SilentLogin, RuntimeTextsAgreeWithTheRulesInForce) {
    LONG s = 0;
    ASSERT_EQ(mes(1, "JAN", kPassword, s), 0);
    const rt::RuntimeTexts t = rt::runtime_texts();
    // Every byte value once, in the order the text comparisons follow.
    ASSERT_EQ(t.collation.size(), 255u);
    std::vector<bool> seen(256, false);
    for (std::size_t k = 0; k < t.collation.size(); ++k) {
        const unsigned char b = t.collation[k];
        EXPECT_FALSE(seen[b]) << int(b);
        seen[b] = true;
        EXPECT_EQ(text::collation_rank(text::cp1250_char(b)), k + 1) << std::hex << int(b);
    }
    // Each upper letter's lower case is the letter at its place after the comma.
    const auto comma = t.case_pairs.find(',');
    ASSERT_NE(comma, std::string::npos);
    const std::string up = t.case_pairs.substr(0, comma), low = t.case_pairs.substr(comma + 1);
    EXPECT_EQ(text::lower(up), low);
    EXPECT_EQ(text::upper(low), up);
    EXPECT_EQ(t.months.size(), 12u);
    EXPECT_EQ(t.months[9], "Październik");
    EXPECT_EQ(t.short_months[9], "Paź");
    EXPECT_EQ(t.buttons.size(), 8u);
    EXPECT_EQ(t.error_texts.size(), 40u);
    EXPECT_EQ(t.properties.at(31289), 238);
}

INSTANTIATE_TEST_SUITE_P(Engines, SilentLogin, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL"; });

INSTANTIATE_TEST_SUITE_P(Engines, OperatorChange, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace yeb::test
