// Single sign-on against our cloud sign-on component: the client's log-ins and answers,
// the cloud login window driven headless, and the ends of the cloud session with the
// module's session row, on both engines.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "devices/sso-cloud/cloud.hpp"
#include "platform/com/com.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/headless.hpp"
#include "procs/login/login_window.hpp"
#include "procs/login/operators.hpp"
#include "procs/login/sso_client.hpp"
#include "procs/startup/session_row.hpp"
#include "procs/startup/stored_logins.hpp"
#include "procs/startup/system_close.hpp"
#include "procs/startup/tests/main_fixture.hpp"
#include "shared/configuration_group.hpp"
#include "shared/sso_component.hpp"

namespace yeb::test {
namespace {

namespace fs = std::filesystem;
namespace sc = yeb::sso_cloud;
using Group = shared::Grupa_konfiguracji;
using login::SSOClientClass;

constexpr const char* kLogin = "jan@example.com";
// LogInsAgainstTheComponent searches the system log for the letters before the # sign, so a change
// to this password must be carried over to that search, or the check passes without testing
// anything.
constexpr const char* kCloudPassword = "Hasło#1";
constexpr const char* kAddress = "https://cloud.example/app";

// Filled by the sink that SsoClient::SetUp installs and emptied there before each test of that
// fixture. It has to be global because the sink is a lambda without captures.
std::vector<std::string> g_log;  // the system log's lines

std::string params_of_group() { return Group::read([](const Group& g) { return g.SSOParametrySesji.str(); }); }

// The cloud, its component and the installation's certificate, in folders of the test.
class Cloud {
  public:
    // Run this before anything that reads the four variables. Their old values are saved first,
    // with nullopt for an unset one, so that tear_down can unset it again instead of leaving it
    // empty. A failed ASSERT here only leaves this function: the calling SetUp goes on.
    void set_up(const std::string& tag) {
        dir_ = fs::path(tmp_dir()) / ("sso_" + tag);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "machine");
        for (const char* n : {"YEB_MACHINE_DIR", "YEB_SSO_CLOUD_STATE", "YEB_SSO_CLOUD_FAULTS", "YEB_COM_MODULES"})
            saved_.emplace_back(n, os::get_env(n));
        os::set_env("YEB_MACHINE_DIR", (dir_ / "machine").string());
        os::set_env("YEB_SSO_CLOUD_STATE", (dir_ / "cloud.json").string());
        os::set_env("YEB_COM_MODULES", YEB_SSO_CLOUD_MODULE);
        os::unset_env("YEB_SSO_CLOUD_FAULTS");
        com::load_module(YEB_SSO_CLOUD_MODULE);
        // The paths come from the environment, so this has to follow the set_env calls above;
        // every later sc::Cloud of the fixture is opened on these same paths.
        paths_ = sc::Paths::from_environment();
        certificate_ = sc::make_certificate("cert-pass1");
        sc::Cloud c(paths_);
        std::string why;
        // This account must be added first: the tests read its token as accounts[0].
        ASSERT_TRUE(sc::add_account(c.state(), kLogin, kCloudPassword, "Firma", &why)) << why;
        // The 1200 characters are there to make the session parameters outgrow what the client can
        // keep, which the "over-long parameters" case needs.
        ASSERT_TRUE(sc::add_account(c.state(), "duzy@example.com", kCloudPassword, std::string(1200, 'x'), &why));
        sc::trust_certificate(c.state(), certificate_);
        // Changes to c.state() belong to this local object until they are saved; only then can the
        // component, or another sc::Cloud on the same paths, see them.
        c.save();
        install_certificate(certificate_, "cert-pass1");
    }
    void tear_down() {
        for (const auto& [n, v] : saved_) {
            if (v) os::set_env(n, *v);
            else os::unset_env(n);
        }
        fs::remove_all(dir_);
    }
    // The installation's settings: its key, and the certificate in its cipher.
    void install_certificate(const std::string& der, const std::string& password) {
        // The file is written twice because the cipher needs the installation's key, which must be
        // on disk before AESQZClass is used. Each write starts the file afresh, so the key is
        // repeated in front of the certificate. With an empty der the file keeps the key alone,
        // which is an installation without a certificate. The stream is a temporary and is closed
        // at the end of its statement, so the chmod that follows finds the finished file.
        const std::string ini = (dir_ / "machine" / "database-logins.ini").string();
        auto write = [&](const std::string& extra) {
            std::ofstream(ini) << "[logins]\nkey=" << std::string(64, 'b') << "\n" << extra;
            ::chmod(ini.c_str(), 0600);
        };
        write("");
        if (der.empty()) return;
        startup::AESQZClass aes;
        write(std::string(login::kSsoCertificateSetting) + "=" + aes.SZYFRUJ(der) + "\n" +
              std::string(login::kSsoCertificatePasswordSetting) + "=" + aes.SZYFRUJ(password) + "\n");
    }
    // A fresh snapshot, returned by value. A State that a test already holds does not follow later
    // log-ins or kills, so call this again after each step that should change the cloud.
    sc::State state() const {
        sc::Cloud c(paths_);
        return c.state();
    }
    // A token issued to the account, as an earlier log-in left it.
    std::string token_of(const std::string& login) {
        // Works only for accounts that use kCloudPassword. The save below records the issued
        // token; without it the component would not know the token that the test hands over. An
        // answer without a token makes at() throw.
        sc::Cloud c(paths_);
        const std::string t = nlohmann::json::parse(sc::authenticate_password(c.state(), login, kCloudPassword, true)
                                                        .answer)
                                  .at("AutologonToken")
                                  .get<std::string>();
        c.save();
        return t;
    }
    // Our component's registration gone (nothing installed), and back.
    static void unregister() { com::unregister_class(sso_component::kProgId); }
    static void register_again() {
        // RTLD_NOLOAD gives a handle only if the module is already in the process, as it is after
        // set_up, so init registers the class from that same copy and no second one is loaded. The
        // call still adds a reference, which the dlclose at the end gives back.
        void* h = ::dlopen(YEB_SSO_CLOUD_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(h, nullptr);
        auto* init = reinterpret_cast<com::ModuleInit*>(::dlsym(h, com::kModuleInitName));
        ASSERT_NE(init, nullptr);
        init();
        ::dlclose(h);
    }

    fs::path dir_;
    sc::Paths paths_;
    std::string certificate_;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// --- the client against our component --------------------------------------------------

class SsoClient : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the counter together give each test its own folder, so test processes
        // running side by side do not remove each other's cloud.
        static std::atomic<int> n{0};
        cloud_.set_up("client_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        Group::reset();
        msg::set_presenter(presenter_);
        g_log.clear();
        msg::set_system_log_sink([](const msg::SystemLogLine& l) { g_log.push_back(l.text); });
    }
    void TearDown() override {
        // The sink and the presenter are set for the whole process, so they are taken out before
        // the next test, which may use another fixture.
        msg::set_system_log_sink(nullptr);
        msg::set_presenter(nullptr);
        Group::reset();
        cloud_.tear_down();
    }
    // Gives each message as its number, a colon and its first argument, so it expects every
    // message shown to have at least one argument.
    std::vector<std::string> warnings() const {
        std::vector<std::string> v;
        for (const auto& m : presenter_->shown()) v.push_back(std::to_string(m.number) + ":" + m.args[0]);
        return v;
    }

    Cloud cloud_;
    std::shared_ptr<msg::ScriptedPresenter> presenter_ = std::make_shared<msg::ScriptedPresenter>();
};

// The cases run in order against one cloud, and the order matters: the first spends the token, so
// the second, with the same string, is refused. A refused token log-in is silent, while a refused
// password log-in gives exactly one warning 30415.
TEST_F(SsoClient, LogInsAgainstTheComponent) {
    const std::string token = cloud_.token_of(kLogin);
    const std::size_t sessions_before = cloud_.state().sessions.size();
    struct Case {
        const char* name;
        std::string faults;
        const char* login;
        std::string token;     // kept token: ZalogujTokenem, else the password below
        const char* password;  // nullptr: token log-in
        // What Init answers, then what the log-in answers. They differ on purpose: Init gives 1 as
        // soon as the component is there, even if the cloud then refuses the log-in.
        BYTE init, result;
        std::string warning;   // "" none
        // new_session is counted on the cloud's side and not by the client's answer. With
        // over-long parameters the cloud does open a session although the log-in gives 0.
        bool new_session, new_token;
    } cases[] = {
        {"token", "", kLogin, token, nullptr, 1, 1, "", true, true},
        {"the same token again", "", kLogin, token, nullptr, 1, 0, "", false, false},
        {"no token kept", "", kLogin, "", nullptr, 1, 0, "", false, false},
        {"right password, trailing blanks dropped", "", kLogin, "", "Hasło#1   ", 1, 1, "", true, true},
        {"wrong password", "", kLogin, "", "Hasło#2", 1, 0, "30415:Nieprawidłowy login lub hasło.", false, false},
        {"refusal", "AuthenticateJSONMem refuse Konto zablokowane", kLogin, "", kCloudPassword, 1, 0,
         "30415:Konto zablokowane", false, false},
        {"empty answer, no reason", "AuthenticateJSONMem empty", kLogin, "", kCloudPassword, 1, 0,
         "30415:Usługa logowania jednokrotnego nie podała przyczyny odmowy.", false, false},
        {"absent", "absent", kLogin, "x", kCloudPassword, 0, 0, "30415:Aplikacja nie przedstawiła certyfikatu.", false,
         false},
        {"answer without a token", "AuthenticateJSONMem no-token", kLogin, "old", kCloudPassword, 1, 1, "", true,
         false},
        {"over-long parameters", "", "duzy@example.com", "", kCloudPassword, 1, 0,
         "30415:Parametry sesji w chmurze są za długie (", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::set_env("YEB_SSO_CLOUD_FAULTS", c.faults);
        presenter_->clear();
        // Emptied before each case, so that the check after a refused log-in proves that nothing
        // was written, and not merely that an earlier value was kept.
        Group::update([](Group& g) { g.SSOParametrySesji.clear(); });
        const std::size_t before = cloud_.state().sessions.size();
        SSOClientClass sso;
        EXPECT_EQ(sso.Init(c.login, c.token), c.init);
        // The token as Init left it, before the log-in can replace it; the checks below compare
        // against this.
        const std::string kept = sso.PobierzToken();
        BYTE r;
        if (c.password) {
            sso.UstawLogin(c.login);
            r = sso.ZalogujHaslem(c.password);
        } else {
            r = sso.ZalogujTokenem();
        }
        EXPECT_EQ(r, c.result);
        const auto w = warnings();
        ASSERT_EQ(w.size(), c.warning.empty() ? 0u : 1u);
        if (!c.warning.empty()) {
            // Only the beginning is compared, because the over-long message goes on after its
            // opening bracket with text that the case does not fix.
            EXPECT_EQ(w[0].substr(0, c.warning.size()), c.warning);
        }
        const sc::State s = cloud_.state();
        EXPECT_EQ(s.sessions.size(), before + (c.new_session ? 1 : 0));
        if (c.result == 1) {
            const std::string& last = s.sessions.back().id;
            EXPECT_EQ(sso.CzySesjaAktywna(), 1);
            EXPECT_EQ(params_of_group(), sso.sSessionParameters);
            // The client holds the parameters with every double quote doubled, so the member is
            // looked for in that form: an id s-1 would stand as ""SessionId"":""s-1"".
            EXPECT_NE(sso.sSessionParameters.find("\"\"SessionId\"\":\"\"" + last + "\"\""), std::string::npos);
            EXPECT_EQ(sso.PobierzUrlPrzekierowania(kAddress), std::string(kAddress) + "?sso_session=" + last);
        } else {
            EXPECT_EQ(sso.CzySesjaAktywna(), 0);
            EXPECT_EQ(params_of_group(), "");
            EXPECT_EQ(sso.PobierzUrlPrzekierowania(kAddress), kAddress);
        }
        if (c.new_token) {
            EXPECT_NE(sso.PobierzToken(), kept);
            // The client must hold the very token that the cloud now has on the account, or the
            // next silent log-in would be refused as in the second case.
            EXPECT_EQ(sso.PobierzToken(), s.accounts[0].token);
        } else if (c.password) {
            EXPECT_EQ(sso.PobierzToken(), kept);  // kept when the answer brings none
        }
        if (std::string(c.name) == "over-long parameters") {
            // The client cannot keep these parameters and so could never close the session later.
            // It has to end it at once, or the session would stay open in the cloud.
            EXPECT_TRUE(s.sessions.back().killed);
        }
        sso.Kill();
    }
    EXPECT_GT(cloud_.state().sessions.size(), sessions_before);
    for (const auto& line : g_log) {
        // Neither the token of the first case nor any password may reach the system log, whether
        // the log-in worked or was refused.
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_EQ(line.find("Hasło"), std::string::npos) << line;
    }
}

TEST_F(SsoClient, NothingInstalled) {
    // No component registered: Init answers 0, a password log-in says it is not installed.
    Cloud::unregister();
    {
        // Init and the token log-in fail without a message here. The single warning checked below
        // comes from the password log-in, the one that a user has asked for.
        SSOClientClass sso;
        EXPECT_EQ(sso.Init(kLogin, "t"), 0);
        EXPECT_EQ(sso.lOle, 0);
        EXPECT_EQ(sso.ZalogujTokenem(), 0);
        sso.UstawLogin(kLogin);
        EXPECT_EQ(sso.ZalogujHaslem(kCloudPassword), 0);
        EXPECT_EQ(sso.PobierzUrlPrzekierowania(kAddress), kAddress);
    }
    // The registration belongs to the whole process, so it has to be restored for the rest of this
    // test and for the tests after it.
    Cloud::register_again();
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"30415:Usługa logowania jednokrotnego nie jest zainstalowana na tym komputerze."});
    // Installed, but the installation has no certificate: the cloud refuses the log-in.
    presenter_->clear();
    // Leaves the key alone in the settings. Init still answers 1, since the component exists, and
    // the missing certificate only shows when the cloud is asked to log in.
    cloud_.install_certificate("", "");
    SSOClientClass sso;
    EXPECT_EQ(sso.Init(kLogin, ""), 1);
    EXPECT_EQ(sso.ZalogujHaslem(kCloudPassword), 0);
    EXPECT_EQ(warnings(), std::vector<std::string>{"30415:Aplikacja nie przedstawiła certyfikatu."});
    // A certificate under another password is refused by the component as well.
    presenter_->clear();
    cloud_.install_certificate(cloud_.certificate_, "inne-haslo");
    SSOClientClass other;
    EXPECT_EQ(other.Init(kLogin, ""), 1);
    EXPECT_EQ(other.ZalogujHaslem(kCloudPassword), 0);
    EXPECT_EQ(warnings(), std::vector<std::string>{"30415:Aplikacja nie przedstawiła certyfikatu."});
}

// The answers are handed straight to PrzetworzOdpowiedz without Init, so no component takes part.
// A missing or empty token keeps the old one, and parameters that are not an object are passed
// over, both with result 1. Text that is not a JSON object gives 0 and a warning, but an answer of
// blanks alone gives 1 and no warning.
TEST_F(SsoClient, AnswersAreReadByMemberName) {
    struct Case {
        const char* answer;
        BYTE result;
        const char* token;       // after: the object's token
        const char* parameters;  // after: the JSON the component gets back; "" none
        bool warned;
    } cases[] = {
        {R"({"SessionParameters":{"SessionId":"s-1"},"AutologonToken":"abc"})", 1, "abc", R"({"SessionId":"s-1"})",
         false},
        // nested objects and a brace inside a text: the parameters stay whole
        {R"({"SessionParameters":{"SessionId":"s-2","A":{"B":"}x"},"C":[1,{}]},"AutologonToken":"t2"})", 1, "t2",
         R"({"SessionId":"s-2","A":{"B":"}x"},"C":[1,{}]})", false},
        // the token first, blanks after the object
        {"{\"AutologonToken\":\"t3\",\"SessionParameters\":{\"q\":\"a\\\"b\"}}   ", 1, "t3", R"({"q":"a\"b"})", false},
        {R"({"SessionParameters":{"SessionId":"s-4"}})", 1, "kept", R"({"SessionId":"s-4"})", false},
        {R"({"AutologonToken":"","SessionParameters":"no object"})", 1, "kept", "", false},
        {R"({"AutologonToken":"t6"})", 1, "t6", "", false},
        {R"("AutologonToken":"x"})", 0, "kept", "", true},
        {"[1,2]", 0, "kept", "", true},
        {"   ", 1, "kept", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        presenter_->clear();
        // A marker: if it is still there afterwards, the answer did not touch the group.
        Group::update([](Group& g) { g.SSOParametrySesji = "earlier"; });
        SSOClientClass sso;
        sso.sSSOToken = "kept";
        EXPECT_EQ(sso.PrzetworzOdpowiedz(c.answer), c.result);
        EXPECT_EQ(sso.PobierzToken(), c.token);
        EXPECT_EQ(login::unescape_session_parameters(sso.sSessionParameters), c.parameters);
        if (*c.parameters) {
            EXPECT_EQ(params_of_group(), login::escape_session_parameters(c.parameters));
            EXPECT_EQ(sso.sSessionParameters.find("\"\"") != std::string::npos, true);
        } else {
            EXPECT_EQ(params_of_group(), "earlier");  // the group is not touched
        }
        EXPECT_EQ(presenter_->shown().size(), c.warned ? 1u : 0u);
    }
    // the escaped form: every double quote twice, and back
    const std::string json = R"({"a":"x\"\"y","b":""})";
    // Only the quotes are doubled and backslashes stay as they are: x\"\"y becomes x\""\""y, and
    // the empty text "" becomes four quotes. Undoing it turns each pair into one quote, so four
    // give back two and the round trip is exact.
    EXPECT_EQ(login::escape_session_parameters(json), R"({""a"":""x\""\""y"",""b"":""""})");
    EXPECT_EQ(login::unescape_session_parameters(login::escape_session_parameters(json)), json);
    // a token too long to keep is not cut: refused
    presenter_->clear();
    SSOClientClass sso;
    sso.sSSOToken = "kept";
    // The whole answer is refused and the old token stays. A shortened token would look valid on
    // the card but would not be the one the cloud issued.
    EXPECT_EQ(sso.PrzetworzOdpowiedz("{\"AutologonToken\":\"" + std::string(1024, 't') + "\"}"), 0);
    EXPECT_EQ(sso.PobierzToken(), "kept");
    EXPECT_EQ(presenter_->shown().size(), 1u);
}

TEST_F(SsoClient, ClosingTheCloudSession) {
    // Nothing open: no component is created, nothing is asked.
    os::set_env("YEB_SSO_CLOUD_FAULTS", "KillSessionJSON refuse x");
    SSOClientClass idle;
    idle.ZamknijSesjeSSO();
    EXPECT_EQ(idle.lOle, 0);

    // The fault set above names only KillSessionJSON, so this log-in still succeeds while closing
    // the session will be refused.
    SSOClientClass sso;
    ASSERT_EQ(sso.Init(kLogin, ""), 1);
    ASSERT_EQ(sso.ZalogujHaslem(kCloudPassword), 1);
    const std::string id = cloud_.state().sessions.back().id;
    // a refused kill still clears the parameters
    SSOClientClass refused;
    // This object has never logged in. It finds the open session through the parameters in the
    // group, which is why any client object can close what another one opened.
    refused.ZamknijSesjeSSO();
    EXPECT_EQ(params_of_group(), "");
    EXPECT_FALSE(cloud_.state().sessions.back().killed);

    os::unset_env("YEB_SSO_CLOUD_FAULTS");
    // A second session is needed, because the refused kill has already cleared the parameters and
    // the first one can no longer be reached through the group.
    ASSERT_EQ(sso.ZalogujHaslem(kCloudPassword), 1);
    login::close_cloud_session();  // what the ends of a session call
    EXPECT_TRUE(cloud_.state().sessions.back().killed);
    EXPECT_EQ(params_of_group(), "");
    // the session row's seam reaches the client
    ASSERT_EQ(sso.ZalogujHaslem(kCloudPassword), 1);
    startup::end_sso_session_if_open();
    EXPECT_TRUE(cloud_.state().sessions.back().killed);
    EXPECT_EQ(id.empty(), false);
}

// --- the window and the ends of session, on both engines ---------------------------------

class SsoWindow : public MainRoad {
  protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // The cloud comes before MainRoad::SetUp so that the program starts with the test's own
        // environment. It is also set up when the engine is then skipped, which matches TearDown,
        // where it is always taken down, last.
        cloud_.set_up("window_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        MainRoad::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(start(), 0) << ::testing::PrintToString(shown_numbers()) << " " << db::FILEERROR();
        // The loaders take nothing from the database here; -143 off keeps them out of the way.
        outside("INSERT INTO YEB.Konfig (Kon_Numer, Kon_Lp, Kon_System, Kon_Status, Kon_Wartosc, Kon_Opis) "
                "VALUES (-143, 0, 0, 0, '0', '')");
        // Drops whatever the start has shown, so that the tests count only messages of their own.
        presenter_->clear();
        admin_number_ = Group::read([](const Group& g) { return g.OperatorGID.GIDNumer; });
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        MainRoad::TearDown();
        cloud_.tear_down();
    }
    // The script is carried out against the window when the code under test opens it, so call this
    // before open(). An empty script fits a run in which no window is expected.
    std::shared_ptr<ui::HeadlessBackend> headless(const std::string& script) {
        auto hl = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl);
        msg::set_presenter(presenter_);
        hl->script(script);
        return hl;
    }
    // The call and the address it opened (printed: the test has no desktop).
    std::string open(BYTE* result = nullptr) {
        // With neither variable set there is no desktop to open a browser on, and the address is
        // printed to standard output, where it can be captured.
        os::unset_env("DISPLAY");
        os::unset_env("WAYLAND_DISPLAY");
        testing::internal::CaptureStdout();
        const BYTE r = login::WywolajURLzSSO(1, 0, kAddress);
        std::string out = testing::internal::GetCapturedStdout();
        if (result) *result = r;
        const std::string prefix = "Otwórz w przeglądarce: ";
        // Output without the expected prefix is returned with a mark in front, so the comparison
        // in the test fails and shows what was really printed.
        if (out.rfind(prefix, 0) != 0) return "printed: " + out;
        out.erase(0, prefix.size());
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Reads over a connection of its own, so it sees what has been committed to the card and not
    // what the program merely holds in memory. Every failure gives "?", which no test expects as a
    // value.
    std::string card_column(const std::string& column) {
        db::Source src;
        db::parse_source(source_, src);
        db::DriverError e;
        auto c = db::Connection::open(src, {}, &e);
        if (!c) return "?";
        db::Statement* st = c->prepare("SELECT " + column + " FROM YEB.OpeKarty WHERE Ope_GIDNumer = " +
                                       std::to_string(admin_number_));
        if (!st || !st->execute({}) || !st->next_row()) return "?";
        std::string v(st->get_text(0));
        st->reset();
        return v;
    }
    void keep_on_card(const std::string& login, const std::string& token) {
        // The values are put into the statement as they stand, so they must not contain an
        // apostrophe.
        outside("UPDATE YEB.OpeKarty SET Ope_SSOLogin = '" + login + "', Ope_SSOToken = '" + token +
                "' WHERE Ope_GIDNumer = " + std::to_string(admin_number_));
        // The group is given the same values as the card, as if the operator had logged in with
        // them; with only one of the two changed, the program would start from a state that
        // disagrees with itself.
        Group::update([&](Group& g) {
            g.SSOLogin = login;
            g.SSOToken = token;
        });
    }
    static bool shown(const std::shared_ptr<ui::HeadlessBackend>& hl) {
        for (const auto& l : hl->log())
            if (l == "open Velmora Cloud") return true;
        return false;
    }
    // Built from the cloud's latest session, so it is right only after the log-in. The tests
    // therefore store the result of open() first: within one EXPECT_EQ the order in which the two
    // calls run is not fixed.
    std::string redirected() const { return std::string(kAddress) + "?sso_session=" + cloud_.state().sessions.back().id; }

    Cloud cloud_;
    LONG admin_number_ = 0;
};

TEST_P(SsoWindow, ASilentTokenLogInNeverShowsTheWindow) {
    const std::string token = cloud_.token_of(kLogin);
    keep_on_card(kLogin, token);
    auto hl = headless("");
    BYTE r = 0;
    const std::string opened = open(&r);
    EXPECT_EQ(opened, redirected());
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(shown(hl));
    // The response does not tell whether the log-in worked: it is 2 here, where no window was
    // needed, and 2 again after a cancel. It is 1 after a log-in confirmed in the window.
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    const std::string fresh = cloud_.state().accounts[0].token;
    // Each log-in uses up the old token, so the new one must reach both the card and the group; a
    // stale copy in either would spoil the next silent log-in.
    EXPECT_NE(fresh, token);
    EXPECT_EQ(card_column("Ope_SSOToken"), fresh);
    EXPECT_EQ(card_column("Ope_SSOLogin"), kLogin);
    EXPECT_EQ(Group::read([](const Group& g) { return g.SSOToken.str(); }), fresh);
    EXPECT_FALSE(params_of_group().empty());
    EXPECT_TRUE(presenter_->shown().empty());
}

TEST_P(SsoWindow, WrongThenRightPassword) {
    keep_on_card("", "");
    // The login is typed once and has to survive the refused try. The first press brings the
    // warning and leaves the window open, and the second, with the right password, closes it.
    auto hl = headless(std::string("type ?sLogin ") + kLogin +
                       "\ntype ?sPassword zle\npress ?Zatwierdz\ntype ?sPassword " + kCloudPassword +
                       "\npress ?Zatwierdz");
    const std::string opened = open();
    EXPECT_EQ(opened, redirected());
    EXPECT_TRUE(shown(hl));
    // Had the window closed after the wrong password, the later steps would be left over and this
    // would be false.
    EXPECT_TRUE(hl->script_done());
    EXPECT_EQ(shown_numbers(), std::vector<std::string>{"30415"});
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    const std::string token = cloud_.state().accounts[0].token;
    EXPECT_EQ(card_column("Ope_SSOToken"), token);
    EXPECT_EQ(card_column("Ope_SSOLogin"), kLogin);
    Group g = Group::get();
    EXPECT_EQ(g.SSOLogin.str(), kLogin);
    EXPECT_EQ(g.SSOToken.str(), token);
    const auto w = hl->snapshot("Velmora Cloud");
    EXPECT_EQ(w["?sPassword"].value, "");  // the typed password does not outlive the try
    EXPECT_TRUE(w["?sPassword"].password);
    EXPECT_EQ(w["?Tab1"].text, "Velmora Cloud");
    EXPECT_EQ(w["?Anuluj"].parent, "?Toolbar");
}

TEST_P(SsoWindow, CancelOrForcedLogOutOpensThePlainAddress) {
    const std::string token = cloud_.token_of(kLogin);
    // The token log-in fails first and without a message, which is why the first two cases expect
    // none. The window then opens with the login from the card already filled in.
    keep_on_card(kLogin, "spent-" + token);  // a token the cloud no longer knows
    struct Case {
        const char* script;
        std::vector<std::string> messages;
    } cases[] = {
        {"press ?Anuluj", {}},
        {"notify 280", {}},
        {"type ?sPassword zle\npress ?Zatwierdz\npress ?Anuluj", {"30415"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        presenter_->clear();
        // The call works on the operator's own card, and this checks that it puts back the one its
        // caller had loaded.
        ASSERT_TRUE(login::read_card("JAN"));  // the caller's buffer holds another card
        auto hl = headless(c.script);
        EXPECT_EQ(open(), kAddress);
        EXPECT_TRUE(shown(hl));
        EXPECT_EQ(hl->snapshot("Velmora Cloud")["?sLogin"].value, kLogin);
        EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
        EXPECT_EQ(login::card().Ope_Ident, "JAN");
        EXPECT_EQ(shown_numbers(), c.messages);
        EXPECT_EQ(card_column("Ope_SSOToken"), "spent-" + token);
    }
    // Nothing installed: the window still takes input, and the plain address is opened.
    Cloud::unregister();
    auto hl = headless("type ?sPassword x\npress ?Zatwierdz\npress ?Anuluj");
    EXPECT_EQ(open(), kAddress);
    Cloud::register_again();
    // The messages are not cleared after the loop: the first is from the wrong password of its
    // last case, the second from the password tried with nothing installed.
    EXPECT_EQ(shown_numbers(), (std::vector<std::string>{"30415", "30415"}));
}

TEST_P(SsoWindow, SystemCloseEndsTheCloudSession) {
    ASSERT_EQ(startup::INICJUJSESJE(5), 0);
    const LONG row = Group::read([](const Group& g) { return g.SesjaId; });
    keep_on_card("", "");
    auto hl = headless(std::string("type ?sLogin ") + kLogin + "\ntype ?sPassword " + kCloudPassword +
                       "\npress ?Zatwierdz");
    const std::string opened = open();
    ASSERT_EQ(opened, redirected());
    // The cloud session is also noted in a file named after the session row, so that it can be
    // found from the row without this process's memory. The file must go when the session is
    // closed.
    EXPECT_TRUE(fs::exists(login::row_cloud_session_file(row)));
    EXPECT_FALSE(cloud_.state().sessions.back().killed);
    startup::ZAMKNIECIE_SYSTEMU();
    EXPECT_TRUE(cloud_.state().sessions.back().killed);
    EXPECT_EQ(params_of_group(), "");
    EXPECT_FALSE(fs::exists(login::row_cloud_session_file(row)));
    EXPECT_EQ(outside_value("SELECT SES_Aktywna FROM YEB.Sesje WHERE SES_SesjaID = " + std::to_string(row)), 1);
}

// An operator's log-out ends the cloud session too, also when no database session is open.
TEST_P(SsoWindow, LogOutEndsTheCloudSession) {
    for (bool with_row : {true, false}) {
        SCOPED_TRACE(with_row);
        if (with_row) {
            ASSERT_EQ(startup::INICJUJSESJE(5), 0);
        }
        keep_on_card("", "");
        auto hl = headless(std::string("type ?sLogin ") + kLogin + "\ntype ?sPassword " + kCloudPassword +
                           "\npress ?Zatwierdz");
        const std::string opened = open();
        ASSERT_EQ(opened, redirected());
        EXPECT_FALSE(cloud_.state().sessions.back().killed);
        // Taken away only after the cloud log-in, so the log-out meets an open cloud session with
        // no database session beside it.
        if (!with_row) Group::update([](Group& g) { g.SesjaId = 0; });
        EXPECT_EQ(login::ZakonczSesje(), 0);
        EXPECT_TRUE(cloud_.state().sessions.back().killed);
        EXPECT_EQ(params_of_group(), "");
    }
}

// A host that dies leaves its row and its cloud session open; the next start on this
// computer finds the row stale and ends the cloud session too.
TEST_P(SsoWindow, AKilledHostsCloudSessionIsEndedByTheNextStart) {
    // The host is another process and sees only the card in the database, not this test's group.
    // With a valid token there it logs in silently, which a hidden host with nobody at the window
    // needs.
    keep_on_card(kLogin, cloud_.token_of(kLogin));
    const std::string password_file = (cloud_.dir_ / "haslo").string();
    std::ofstream(password_file) << kPassword << "\n";
    auto spawn = [&](bool hold, FILE** out) {
        int to[2], from[2];
        // O_CLOEXEC closes the child's spare pipe ends at exec, while the copies made by dup2 stay
        // open. Otherwise the host would itself hold the writing end of its input and never see it
        // end.
        EXPECT_EQ(pipe2(to, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(from, O_CLOEXEC), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<std::string> args = {yebhost_path(), "--app", "yebtest", "--hidden"};
            if (hold) args.push_back("--hold");
            for (const std::string& a : {"baza=" + name_, std::string("operator=ADMIN"), std::string("--password-file"),
                                         password_file})
                args.push_back(a);
            if (hold)
                for (const char* a : {"call", "WYWOLAJURLZSSO", "1", "0", kAddress}) args.push_back(a);
            std::vector<char*> argv;
            // The pointers lead into the strings of args, so args must be complete by now: adding
            // to it later could move them.
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit leaves without running the exit handlers or
            // flushing the buffers that the child copied from the test process.
            _exit(127);
        }
        close(to[0]);
        // While the parent kept this writing end open, reading the host's output would never come
        // to an end, even after the host had gone.
        close(from[1]);
        *out = fdopen(from[0], "r");
        return std::make_pair(pid, to[1]);
    };
    // Returns the first line with the prefix, line end included, or an empty string when the
    // output ends first. Everything read is added to all, which the checks print on failure.
    auto read_until = [](FILE* f, const std::string& prefix, std::string& all) {
        char buf[8192];
        while (std::fgets(buf, sizeof buf, f)) {
            all += buf;
            if (std::string(buf).rfind(prefix, 0) == 0) return std::string(buf);
        }
        return std::string();
    };
    FILE* out = nullptr;
    auto [pid, in] = spawn(true, &out);
    std::string all;
    // This also serves as the synchronisation: once the result line has arrived, the call has
    // returned and the cloud session is open, so the kill cannot come too early.
    EXPECT_EQ(read_until(out, "WYWOLAJURLZSSO", all), "WYWOLAJURLZSSO@FUCLSB -> 1\n") << all;
    const std::string id = cloud_.state().sessions.back().id;
    EXPECT_NE(all.find("Otwórz w przeglądarce: " + std::string(kAddress) + "?sso_session=" + id), std::string::npos)
        << all;
    // SIGKILL cannot be caught, so none of the host's own closing code runs. The waitpid then
    // makes sure the process is really gone before the next start judges whether its row is stale.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(in);
    fclose(out);
    EXPECT_FALSE(cloud_.state().sessions.back().killed);

    auto [next, next_in] = spawn(false, &out);
    close(next_in);
    all.clear();
    EXPECT_EQ(read_until(out, "INICJUJSESJE", all), "INICJUJSESJE -> 0\n") << all;
    // The prefix is one that no line is expected to have, so this reads to the end of the output.
    // The host then cannot block on a full pipe, and the waitpid below can return.
    read_until(out, "\x01", all);
    fclose(out);
    waitpid(next, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << all;
    sc::State s = cloud_.state();
    bool found = false;
    // Looked up by id and not taken as the last one, so the check still holds if the second start
    // has added a session.
    for (const auto& x : s.sessions)
        if (x.id == id) found = x.killed;
    EXPECT_TRUE(found) << all;
}

auto engine_name = [](const auto& i) { return i.param == db::Engine::sqlite ? "sqlite" : "postgres"; };
INSTANTIATE_TEST_SUITE_P(Engines, SsoWindow, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

}  // namespace
}  // namespace yeb::test
