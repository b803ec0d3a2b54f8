/*
 * Runs TovelKopiaAutomatyczna against a scripted backup component and then against the simulated
 * one, checking the calls made, the settings stored and the messages shown. A run looks up the
 * operator's card, hands over operator, company, connection and account, makes sure the component
 * is installed, tests the service, logs in and stores the token enciphered. It then opens the
 * configuration window or the backup list. The component's windows change stored settings through
 * callbacks while the procedure waits, so it has to read them again afterwards. The operator's
 * password keys the token's cipher and is shared state in most of these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/cloud-backup/cloud_backup.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/integrations/cloud_backup.hpp"
#include "procs/integrations/tests/device_module.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {
namespace {

// The backup component as the tests script it: answers per method (the last one repeats),
// what it does inside its windows, and every call it received.
struct Script {
    // The defaults describe an installed component, a reachable service and a user who declines
    // both windows. With no schedule stored, such a run ends at the configuration window.
    std::deque<LONG> installed{1}, install_window{0}, api_test{1}, configure{0};
    std::deque<std::string> tokens{"TOKEN-1"};
    std::function<void()> in_install_window, in_list;
    bool fail_api_test = false;  // the call raises a COM error
    std::vector<std::string> calls;
    std::vector<std::string> accounts;  // "login|token|schedule" as ustawKonto got them
};

// Takes the next scripted answer but keeps the last one, so {1, 0} gives 1, 0, 0 and so on. The
// queue must hold at least one answer, as front() on an empty deque is undefined.
template <class T>
T next(std::deque<T>& q) {
    T v = q.front();
    if (q.size() > 1) q.pop_front();
    return v;
}

// Logs each call in the fixture's Script, which outlives the object, so a test can look at the
// calls after the procedure has let the component go.
class SimulatedTovel : public TovelBackupComponent {
public:
    explicit SimulatedTovel(Script& s) : s_(s) {}
    // Logged without its value, so the expected call lists do not depend on the engine's
    // connection string.
    void ustawConnectionString(const std::string&) override { s_.calls.push_back("ustawConnectionString"); }
    void ustawOperatora(LONG n) override { s_.calls.push_back("ustawOperatora " + std::to_string(n)); }
    void ustawFirme(const std::string&, const std::string& c) override { s_.calls.push_back("ustawFirme " + c); }
    LONG uruchomOkienkoInstalacji() override {
        s_.calls.push_back("uruchomOkienkoInstalacji");
        // Runs before the result is returned, as a callback from an open window would: the
        // procedure sees the changed settings as soon as the call comes back.
        if (s_.in_install_window) s_.in_install_window();
        return next(s_.install_window);
    }
    LONG APITest() override {
        s_.calls.push_back("APITest");
        // Thrown after the call is logged, so a test can tell that this was the last method
        // reached.
        if (s_.fail_api_test) throw com::Error(com::kFail, "service unreachable");
        return next(s_.api_test);
    }
    std::string loguj() override {
        s_.calls.push_back("loguj");
        return next(s_.tokens);
    }
    LONG konfigurujBackup() override {
        s_.calls.push_back("konfigurujBackup");
        return next(s_.configure);
    }
    void uruchomListeBackupow() override {
        s_.calls.push_back("uruchomListeBackupow");
        if (s_.in_list) {
            auto f = std::move(s_.in_list);
            f();
        }
    }
    LONG czyTOVELZainstalowany() override {
        s_.calls.push_back("czyTOVELZainstalowany");
        return next(s_.installed);
    }
    void ustawKonto(const std::string& l, const std::string& t, const std::string& s) override {
        // The call list gets the name alone; the values go to accounts, where tests compare them
        // separately.
        s_.calls.push_back("ustawKonto");
        s_.accounts.push_back(l + "|" + t + "|" + s);
    }

private:
    Script& s_;
};

// Prepares an operator with a card, a company name and a password, but registers no component.
// Tests call install() for the scripted one, which leaves the absent and foreign cases free to
// supply their own.
class CloudBackup : public db::testing::CompanyDb {
protected:
    CloudBackup() : CompanyDb("tovel") {}
    void SetUp() override {
        CompanyDb::SetUp();
        // The base SetUp may have skipped or failed, and its return does not end this function.
        if (IsSkipped() || HasFatalFailure()) return;
        // The card's key 128, 1, 5 must agree with OperatorGID below; otherwise a run stops with
        // message 1009 before it touches the component.
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_Ident) "
                              "VALUES (128, 1, 5, 'JK')"),
                  0);
        shared::Grupa_konfiguracji::update([](auto& g) {
            g.OperatorGID = shared::TGID{128, 1, 5, 0};
            g.PolaczenieBazy.NazwaBazy = "Firma testowa";
        });
        // The token is enciphered under this password, so changing it later makes a stored token
        // undecipherable.
        rt::G_SOPEPASS.set("haslo-operatora");
    }
    void TearDown() override {
        rt::G_SOPEPASS.wipe();
        shared::Grupa_konfiguracji::reset();
        CompanyDb::TearDown();
    }
    void install() {
        // The factory creates a new component for each request, all of them sharing s_, so answers
        // and calls carry over from one run to the next.
        reg_ = std::make_unique<com::ScopedClass>(kTovelProgId, "",
                                                  [this] { return std::make_shared<SimulatedTovel>(s_); });
    }
    // Reads a setting back from the configuration; the tests expect an empty string for one that
    // was never stored or was cleared.
    static std::string var(SHORT n) { return config::Pobierz_Zmienna_Konfig("", n, 0, "", ""); }
    // Both helpers work under the password in force at the moment of the call, so a test that
    // changes G_SOPEPASS must encipher before the change and decipher new tokens after it.
    static std::string enciphered(const std::string& token) { return startup::AESTovelClass().SZYFRUJ(token); }
    static std::string deciphered(const std::string& stored) { return startup::AESTovelClass().ODSZYFRUJ(stored); }

    Script s_;
    // Declared after s_ and therefore destroyed first, so the registration's factory is gone
    // before the script it refers to.
    std::unique_ptr<com::ScopedClass> reg_;
};

TEST_P(CloudBackup, ANewTokenIsStoredEncipheredAndConfigurationDeclinedOpensNoList) {
    install();
    TovelKopiaAutomatyczna();
    // The whole sequence is pinned: the account is handed over before the installation check, and
    // the configuration window, answered with 0, is the last call.
    EXPECT_EQ(s_.calls, (std::vector<std::string>{"ustawOperatora 5", "ustawFirme Firma testowa",
                                                  "ustawConnectionString", "ustawKonto", "czyTOVELZainstalowany",
                                                  "APITest", "loguj", "konfigurujBackup"}));
    ASSERT_EQ(s_.accounts.size(), 1u);
    EXPECT_EQ(s_.accounts[0], "||");  // no token stored: none deciphered, none sent
    const std::string stored = var(kVarToken);
    // Must differ from the plain token, which shows that it was not stored as received.
    EXPECT_NE(stored, "TOKEN-1");
    EXPECT_EQ(deciphered(stored), "TOKEN-1");
    EXPECT_TRUE(msg::api_messages().empty());
}

TEST_P(CloudBackup, NotInstalledAndTheInstallationDeclinedTriesNoLogIn) {
    install();
    // Not installed, and the installation window returns its default 0, so the run has to end
    // there.
    s_.installed = {0};
    TovelKopiaAutomatyczna();
    EXPECT_EQ(s_.calls.back(), "uruchomOkienkoInstalacji");
    EXPECT_EQ(var(kVarToken), "");
}

TEST_P(CloudBackup, TheLoginTheInstallationStoredReachesTheComponent) {
    install();
    s_.installed = {0};
    s_.install_window = {1};
    // Stores a new login while the window is open. The account was already handed over with the
    // old login, which is why a second ustawKonto is expected after the installation.
    s_.in_install_window = [] { TovelZmienLogin(0, "nowy@firma.pl"); };
    // Ends the run at the service test, so no log-in or token gets mixed into the account checks.
    s_.api_test = {0};
    config::NAGRAJZMIENNA(kVarLogin, Untyped(std::string("stary@firma.pl")), std::nullopt);
    TovelKopiaAutomatyczna();
    ASSERT_EQ(s_.accounts.size(), 2u);
    EXPECT_EQ(s_.accounts[0], "stary@firma.pl||");
    EXPECT_EQ(s_.accounts[1], "nowy@firma.pl||");
    EXPECT_EQ(s_.calls.back(), "APITest");
}

TEST_P(CloudBackup, ADisconnectedAccountInTheListBeginsAgain) {
    install();
    // With a schedule stored, the run goes from the log-in straight to the list and skips the
    // configuration window.
    config::NAGRAJZMIENNA(kVarSchedule, Untyped(std::string("codziennie 22:00")), std::nullopt);
    // Clears the token and the schedule, as disconnecting the account in the list would; the
    // missing token afterwards is what the procedure starts again on.
    s_.in_list = [] {
        TovelWyczyscToken(0);
        TovelZmienHarmonogram(0, "");
    };
    // The service answers in the first pass and not in the second, which ends a run that would
    // otherwise log in again.
    s_.api_test = {1, 0};
    TovelKopiaAutomatyczna();
    // The second pass begins at czyTOVELZainstalowany: operator, company, connection and account
    // are not handed over again.
    EXPECT_EQ(s_.calls, (std::vector<std::string>{"ustawOperatora 5", "ustawFirme Firma testowa",
                                                  "ustawConnectionString", "ustawKonto", "czyTOVELZainstalowany",
                                                  "APITest", "loguj", "uruchomListeBackupow",
                                                  "czyTOVELZainstalowany", "APITest"}));
    EXPECT_EQ(var(kVarToken), "");
    EXPECT_EQ(var(kVarSchedule), "");
}

TEST_P(CloudBackup, AStoredTokenIsSentDecipheredAndAfterAPasswordChangeNotAtAll) {
    install();
    // Stops the run before the log-in, so the stored token is handed over but not replaced.
    s_.api_test = {0};
    config::NAGRAJZMIENNA(kVarToken, Untyped(enciphered("TOKEN-0")), std::nullopt);
    TovelKopiaAutomatyczna();
    ASSERT_EQ(s_.accounts.size(), 1u);
    EXPECT_EQ(s_.accounts[0], "|TOKEN-0|");

    // Another password: the token does not decipher, so the component is asked to log in
    // afresh (no token) and the new token replaces the old one.
    rt::G_SOPEPASS.set("nowe-haslo");
    s_.accounts.clear();
    s_.api_test = {1};
    s_.tokens = {"TOKEN-2"};
    TovelKopiaAutomatyczna();
    ASSERT_EQ(s_.accounts.size(), 1u);
    EXPECT_EQ(s_.accounts[0], "||");
    EXPECT_EQ(deciphered(var(kVarToken)), "TOKEN-2");
}

TEST_P(CloudBackup, ATokenTooLongToStoreIsRefusedWithAMessage) {
    install();
    config::NAGRAJZMIENNA(kVarToken, Untyped(enciphered("TOKEN-0")), std::nullopt);
    // A token of kTokenMax characters is already too long to store, so this sits on the refusing
    // side of the limit.
    s_.tokens = {std::string(kTokenMax, 'T')};
    TovelKopiaAutomatyczna();
    EXPECT_EQ(deciphered(var(kVarToken)), "TOKEN-0");  // the old one, not a cut one
    EXPECT_EQ(shown_numbers(), std::vector<ULONG>{1002});
}

TEST_P(CloudBackup, AnAbsentRefusingOrForeignComponentIsMessage22005) {
    // A COM object with three methods of its own: it can be created, but its interface is not the
    // one the procedure expects.
    struct Foreign : com::Object {
        std::string_view interface_description() const override { return "|a|A(),LONG;|b|B(),LONG;|c|C(),LONG;"; }
    };
    // Four ways of ending up without a usable component, all with the same message. The null
    // factory stands for no registration at all.
    const std::vector<std::pair<const char*, com::Factory>> cases = {
        {"absent", nullptr},
        {"no object", [] { return std::shared_ptr<com::Object>(); }},
        {"COM error", []() -> std::shared_ptr<com::Object> { throw com::Error(com::kFail, "cannot start"); }},
        {"another interface", [] { return std::make_shared<Foreign>(); }},
    };
    for (const auto& [name, factory] : cases) {
        // Lives for one pass, so the next case does not find this component still registered.
        std::unique_ptr<com::ScopedClass> reg;
        if (factory) reg = std::make_unique<com::ScopedClass>(kTovelProgId, "", factory);
        msg::clear_api_messages();
        TovelKopiaAutomatyczna();
        EXPECT_EQ(shown_numbers(), std::vector<ULONG>{22005}) << name;
    }
}

// An error from a call on a component that was created ends the run without storing a token. That
// differs from a failed creation, which shows 22005.
TEST_P(CloudBackup, AFailingCallOrAMissingCardEndsQuietlyOrWith1009) {
    install();
    s_.fail_api_test = true;
    TovelKopiaAutomatyczna();
    EXPECT_EQ(s_.calls.back(), "APITest");
    EXPECT_EQ(var(kVarToken), "");

    s_.calls.clear();
    // Number 6 has no row in OpeKarty; SetUp inserted 5 alone.
    shared::Grupa_konfiguracji::update([](auto& g) { g.OperatorGID = shared::TGID{128, 1, 6, 0}; });
    msg::clear_api_messages();
    TovelKopiaAutomatyczna();
    // The card is looked up before the component is used, so not even ustawOperatora is called.
    EXPECT_TRUE(s_.calls.empty());
    ASSERT_EQ(msg::api_messages().size(), 1u);
    EXPECT_EQ(msg::api_messages()[0].number, 1009u);
    EXPECT_EQ(msg::api_messages()[0].args[0], "OpeKarty");
}

INSTANTIATE_TEST_SUITE_P(Engines, CloudBackup, db::testing::both_engines(), db::testing::engine_name);

// The procedure against our simulated component, whose windows call the callbacks back
// through the library's export table.
class CloudBackupOnTheDevice : public CloudBackup {
protected:
    // Registers the simulated module in place of the scripted component. These tests do not call
    // install(), so s_ plays no part in them.
    void SetUp() override {
        CloudBackup::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        testing::register_device_module(YEB_CLOUD_BACKUP_MODULE);
    }
    void TearDown() override {
        com::unregister_class(kTovelProgId);  // the other tests find no component but their own
        CloudBackup::TearDown();
    }
    // Changes one setting under the simulator's lock and saves it. A rejected key is a fatal
    // failure of this function alone, and the caller runs on.
    static void set(const std::string& key, const std::string& value) {
        simulator::Locked dev(cloud_backup_sim::files(), cloud_backup_sim::defaults());
        ASSERT_TRUE(cloud_backup_sim::apply_setting(dev.state(), key, value)) << key;
        dev.save();
    }
    // Reads what the simulator noted about its calls. The lock is a temporary, released at the end
    // of the statement, so the component can take it in the next run.
    static std::string recorded(const std::string& key) {
        return simulator::Locked(cloud_backup_sim::files(), cloud_backup_sim::defaults()).state().get(key);
    }
    // Names from the journal in order, with callbacks among them as "callback " followed by the
    // procedure's name.
    static std::vector<std::string> methods() {
        std::vector<std::string> out;
        for (const auto& e : simulator::read_journal(cloud_backup_sim::files())) out.push_back(e.method);
        return out;
    }
    simulator::testing::ComponentFolder dir_{"YEB_CLOUD_BACKUP", "cloud_backup"};
};

// Goes through a life of an account in three runs: installation and first log-in, reuse of the
// stored token, and a new log-in after a password change.
TEST_P(CloudBackupOnTheDevice, AFirstBackupInstallsLogsInConfiguresAndKeepsTheAccount) {
    set("installed", "0");
    set("install-login", "nowy@firma.pl");
    TovelKopiaAutomatyczna();
    EXPECT_EQ(var(kVarLogin), "nowy@firma.pl");  // stored by the installation window's callback
    EXPECT_EQ(deciphered(var(kVarToken)), "TOKEN-SIM-0001");
    EXPECT_EQ(var(kVarSchedule), "codziennie 22:00");  // chosen in the configuration window
    EXPECT_EQ(recorded("operator"), "5");
    EXPECT_EQ(recorded("account-login"), "nowy@firma.pl");  // handed again after the installation
    EXPECT_EQ(recorded("account-token"), "empty");
    // The configuration was accepted this time, so the list opened, once.
    EXPECT_EQ(recorded("lists"), "1");
    EXPECT_TRUE(msg::api_messages().empty());

    // The next run hands the stored token over deciphered; after a password change it
    // cannot be, and the fresh log-in's token replaces it.
    TovelKopiaAutomatyczna();
    // The simulator notes whether it received a token it had issued, so the enciphered form handed
    // over by mistake would not give "issued".
    EXPECT_EQ(recorded("account-token"), "issued");
    rt::G_SOPEPASS.set("nowe-haslo");
    set("token", "TOKEN-SIM-0002");
    TovelKopiaAutomatyczna();
    EXPECT_EQ(recorded("account-token"), "empty");
    EXPECT_EQ(deciphered(var(kVarToken)), "TOKEN-SIM-0002");
}

TEST_P(CloudBackupOnTheDevice, DisconnectingInTheListBeginsAgainFromTheInstallationCheck) {
    config::NAGRAJZMIENNA(kVarSchedule, Untyped(std::string("co tydzień")), std::nullopt);
    set("list", "disconnect");
    TovelKopiaAutomatyczna();
    const auto m = methods();
    // One check for each pass. A single callback with two lists means that the second list left
    // the account connected, which ends the run.
    EXPECT_EQ(std::count(m.begin(), m.end(), "czyTOVELZainstalowany"), 2);
    EXPECT_EQ(std::count(m.begin(), m.end(), "callback TovelWyczyscToken"), 1);
    EXPECT_EQ(recorded("lists"), "2");
    // The second pass logged in again; the schedule stays as the disconnection left it.
    EXPECT_EQ(deciphered(var(kVarToken)), "TOKEN-SIM-0001");
    EXPECT_EQ(var(kVarSchedule), "");
}

TEST_P(CloudBackupOnTheDevice, AnAbsentForeignOrFailingComponent) {
    struct Case {
        const char* plan;
        std::vector<ULONG> messages;
    } cases[] = {
        {"create missing", {22005}},
        {"create com-error 0x80080005", {22005}},
        {"create none", {22005}},
        {"create other-version", {22005}},
        {"APITest com-error 0x80072EE7 Brak połączenia", {}},
        {"loguj refuse", {}},  // no token: nothing stored
    };
    for (const auto& c : cases) {
        // Sets the plan for this pass. The token can be checked as empty each time because none of
        // the plans lets a run get as far as storing one.
        dir_.faults(c.plan);
        msg::clear_api_messages();
        TovelKopiaAutomatyczna();
        // Plans that spoil the creation show 22005; a failing APITest or a refused log-in stays
        // without a message.
        EXPECT_EQ(shown_numbers(), c.messages) << c.plan;
        EXPECT_EQ(var(kVarToken), "") << c.plan;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CloudBackupOnTheDevice, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
}  // namespace yeb::integrations
