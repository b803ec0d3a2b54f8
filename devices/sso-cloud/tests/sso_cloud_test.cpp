// The sign-on cloud: its log-ins, tokens, sessions and certificate check through the
// component as callers bind it, its fault plan, and its CLI.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "devices/sso-cloud/cloud.hpp"
#include "platform/com/com.hpp"
#include "shared/sso_component.hpp"

namespace sc = yeb::sso_cloud;
namespace fs = std::filesystem;
using yeb::com::CCCREATEINSTANCE;
using yeb::com::CCFAILED;
using yeb::com::Instance;
using yeb::com::Variant;

namespace {

// Buffers cross the component's interface as integers, so the memory must stay alive until the
// call returns.
long long address(const void* p) { return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Gives a test its own state folder with one account and one trusted certificate. Test code,
// component and CLI meet only through the files there. A Cloud made by a test holds the lock, so
// it is kept in a short scope that ends before the component or the CLI is called.
class SsoCloud : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for tests within one process.
        static std::atomic<int> n{0};
        dir_ = fs::path(YEB_TEST_BUILD_DIR) / "testtmp" /
               ("sso_cloud_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("YEB_SSO_CLOUD_STATE", (dir_ / "state.json").c_str(), 1);
        // Fault settings inherited from the shell would change the answers. With both unset, the
        // plan file falls back to a name beside the state, inside dir_.
        unsetenv("YEB_SSO_CLOUD_FAULTS");
        unsetenv("YEB_SSO_CLOUD_FAULTS_FILE");
        paths_ = sc::Paths::from_environment();
        yeb::com::load_module(YEB_SSO_CLOUD_MODULE);
        sc::Cloud cloud(paths_);
        std::string why;
        ASSERT_TRUE(sc::add_account(cloud.state(), "Jan@Example.com", "hasło 1", "Firma", &why)) << why;
        certificate_ = sc::make_certificate("cert-pass1");
        sc::trust_certificate(cloud.state(), certificate_);
        // The component reads the file, not this object, so without the save it would find no
        // account and no trusted certificate.
        cloud.save();
    }
    void TearDown() override {
        // setenv lasts for the whole process, so a plan set by one test would leak into the next.
        unsetenv("YEB_SSO_CLOUD_FAULTS");
        fs::remove_all(dir_);
    }

    // A component that has shown the certificate under `password`.
    Instance component(const std::u16string& password = u"cert-pass1", long long* answer = nullptr) {
        Instance c = CCCREATEINSTANCE(yeb::sso_component::kProgId, yeb::sso_component::kInterface);
        EXPECT_TRUE(c);
        // Acceptance is not asserted here, so a test can pass a wrong password on purpose and read
        // the refusal through `answer`.
        Variant r = c.call("AddRawAppCertificateMem", {address(certificate_.data()),
                                                       static_cast<long long>(certificate_.size()),
                                                       address(password.c_str())});
        if (answer) *answer = r.as_integer();
        return c;
    }
    // The login travels as text but the password as the address of a UTF-16 buffer. An empty
    // result means the log-in was refused or failed.
    static std::string password_login(Instance& c, const std::string& login, const std::u16string& pw) {
        return c.call("AuthenticateJSONMem", {login, address(pw.c_str())}).as_string();
    }
    // Returns a copy read from the file, and the lock is free again on return. The copy does not
    // follow later calls, so tests ask again after a change.
    sc::State state() {
        sc::Cloud cloud(paths_);
        return cloud.state();
    }
    // The arguments pass through the shell, so a fault rule with spaces needs quotes. Error output
    // goes into the same file, which lets tests match messages, and WEXITSTATUS takes the exit
    // code out of the wait status.
    int cli(const std::string& args, std::string* out = nullptr) {
        const std::string file = (dir_ / "cli.out").string();
        const int rc = std::system((std::string(YEB_SSO_CLOUD_CLI) + " " + args + " > " + file + " 2>&1").c_str());
        if (out) {
            std::ifstream in(file);
            out->assign(std::istreambuf_iterator<char>(in), {});
        }
        return WEXITSTATUS(rc);
    }

    fs::path dir_;
    sc::Paths paths_;
    std::string certificate_;
};

TEST_F(SsoCloud, PasswordLogInOpensASessionAndIssuesAToken) {
    Instance c = component();
    EXPECT_EQ(c.call("GetVersion").as_string().empty(), false);
    const std::string answer = password_login(c, "jan@example.com", u"hasło 1");
    ASSERT_FALSE(answer.empty()) << c.call("GetLastErrorMessage").as_string();
    // SessionParameters first, an object holding an object; the token after it
    const auto params = answer.find("\"SessionParameters\":{\"SessionId\":\"s-");
    const auto account = answer.find("\"Account\":{\"Login\":\"jan@example.com\",\"Tenant\":\"Firma\"}");
    const auto token = answer.find("\"AutologonToken\":\"");
    // Position 1 is just after the opening brace, so this checks that the session member comes
    // first.
    EXPECT_EQ(params, 1u) << answer;
    EXPECT_NE(account, std::string::npos) << answer;
    EXPECT_GT(token, account) << answer;
    sc::State s = state();
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_FALSE(s.sessions[0].killed);
    // The token handed out must be the one saved, or the next token log-in could not succeed.
    EXPECT_NE(answer.find(s.accounts[0].token), std::string::npos);
}

TEST_F(SsoCloud, RefusalsSayWhy) {
    long long cert = -1;
    // The first two rows expect the same text for a wrong password and an unknown login. The third
    // shows that passwords, unlike logins, keep their case. In the fourth the certificate is
    // refused, and the log-in then replaces that message with its own. The last row shows no
    // certificate, so its certificate_answer is not looked at.
    struct Case {
        std::u16string certificate_password;
        bool show_certificate;
        std::string login;
        std::u16string password;
        long long certificate_answer;
        std::string error;
    } cases[] = {
        {u"cert-pass1", true, "jan@example.com", u"hasło 2", 0, "Nieprawidłowy login lub hasło."},
        {u"cert-pass1", true, "anna@example.com", u"hasło 1", 0, "Nieprawidłowy login lub hasło."},
        {u"cert-pass1", true, "jan@example.com", u"HASŁO 1", 0, "Nieprawidłowy login lub hasło."},
        {u"zle-haslo", true, "jan@example.com", u"hasło 1", 1, "Aplikacja nie przedstawiła certyfikatu."},
        {u"", false, "jan@example.com", u"hasło 1", 0, "Aplikacja nie przedstawiła certyfikatu."},
    };
    for (const auto& k : cases) {
        Instance c;
        if (k.show_certificate) {
            c = component(k.certificate_password, &cert);
            EXPECT_EQ(cert, k.certificate_answer);
        } else {
            c = CCCREATEINSTANCE(yeb::sso_component::kProgId, yeb::sso_component::kInterface);
        }
        EXPECT_EQ(password_login(c, k.login, k.password), "");
        EXPECT_EQ(c.call("GetLastErrorMessage").as_string(), k.error);
    }
    // None of the refused log-ins may leave a session behind.
    EXPECT_TRUE(state().sessions.empty());
    // a certificate the cloud does not trust, and one that is no container at all
    std::string why;
    // The password is right but the key is new, so the container passes the MAC check and fails on
    // its fingerprint.
    const std::string other = sc::make_certificate("cert-pass1");
    EXPECT_FALSE(sc::certificate_accepted(state(), other, "cert-pass1", &why));
    EXPECT_EQ(why, "Certyfikat aplikacji nie jest zaufany.");
    // Text that does not parse as a container is refused before the password is tried.
    EXPECT_FALSE(sc::certificate_accepted(state(), "not a container", "cert-pass1", &why));
    EXPECT_EQ(why, "Certyfikat aplikacji jest nieczytelny.");
}

TEST_F(SsoCloud, ATokenServesOnceAndIsReplaced) {
    Instance c = component();
    ASSERT_FALSE(password_login(c, "jan@example.com", u"hasło 1").empty());
    const std::string first = state().accounts[0].token;

    // The login in another case still finds the account, and the token is not used up by this
    // step.
    const std::string pre = c.call("PreAuthenticateFromToken", {"JAN@example.com", first}).as_string();
    ASSERT_FALSE(pre.empty());
    // A forged pre-authentication text is refused without spending the token or the real text, so
    // the next call can still succeed with both.
    EXPECT_EQ(c.call("AuthenticateFromTokenJSON", {first, "pre-forged"}).as_string(), "");
    const std::string answer = c.call("AuthenticateFromTokenJSON", {first, pre}).as_string();
    ASSERT_FALSE(answer.empty());
    const std::string second = state().accounts[0].token;
    EXPECT_NE(second, first);
    EXPECT_NE(answer.find(second), std::string::npos);

    // the first token again, at either step
    EXPECT_EQ(c.call("PreAuthenticateFromToken", {"jan@example.com", first}).as_string(), "");
    EXPECT_EQ(c.call("GetLastErrorMessage").as_string(), "Token logowania jest nieważny.");
    // The account now holds the second token, so the first one matches nobody and the old
    // pre-authentication text is not even compared.
    EXPECT_EQ(c.call("AuthenticateFromTokenJSON", {first, pre}).as_string(), "");
    // another account's login with this token
    EXPECT_EQ(c.call("PreAuthenticateFromToken", {"anna@example.com", second}).as_string(), "");
    // One session comes from the password and one from the token; the refused attempts added none.
    EXPECT_EQ(state().sessions.size(), 2u);
}

TEST_F(SsoCloud, RedirectionCarriesTheSessionUntilItIsKilled) {
    Instance c = component();
    ASSERT_FALSE(password_login(c, "jan@example.com", u"hasło 1").empty());
    const std::string id = state().sessions[0].id;
    // Only the session id is read from the parameters; the made-up login is there to show that the
    // rest is ignored.
    const std::string params = "{\"SessionId\":\"" + id + "\",\"Account\":{\"Login\":\"x\"}}";
    struct Case {
        // The parameter follows '?' when the address has no query, '&' when it has one, and stands
        // before a fragment.
        std::string url, expect;
    } cases[] = {
        {"https://cloud.example/app", "https://cloud.example/app?sso_session=" + id},
        {"https://cloud.example/app?a=1", "https://cloud.example/app?a=1&sso_session=" + id},
        {"https://cloud.example/app#top", "https://cloud.example/app?sso_session=" + id + "#top"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.call("GetRedirectionUrlJSON", {params, k.url}).as_string(), k.expect);
    // An unknown id, text that is not JSON, an array and an id that is a number all count as no
    // session.
    for (const char* bad : {"{\"SessionId\":\"s-none\"}", "not json", "[1]", "{\"SessionId\":7}"}) {
        EXPECT_EQ(c.call("GetRedirectionUrlJSON", {bad, "https://x"}).as_string(), "") << bad;
        EXPECT_EQ(c.call("KillSessionJSON", {bad}), Variant(1)) << bad;
    }
    // killing needs no certificate: a fresh object does it
    Instance other = CCCREATEINSTANCE(yeb::sso_component::kProgId, yeb::sso_component::kInterface);
    EXPECT_EQ(other.call("KillSessionJSON", {params}), Variant(0));
    EXPECT_TRUE(state().sessions[0].killed);
    // The killed session is still on file, so the refusal says it has ended rather than that it is
    // unknown.
    EXPECT_EQ(c.call("GetRedirectionUrlJSON", {params, "https://x"}).as_string(), "");
    EXPECT_EQ(c.call("GetLastErrorMessage").as_string(), "Sesja została zakończona.");
    // A refusal is an ordinary answer with a last error, not a COM failure.
    EXPECT_FALSE(CCFAILED());
}

TEST_F(SsoCloud, FaultPlanShapesTheAnswers) {
    // `version` is the expected start of GetVersion's answer, with "" meaning the answer must be
    // empty; `answered` and `token` describe the log-in. The "absent" row still logs in, because
    // that rule touches GetVersion alone.
    struct Case {
        std::string rule;
        std::string version, error;
        bool answered, token;
    } cases[] = {
        {"absent", "", "", true, true},
        {"AuthenticateJSONMem refuse Konto zablokowane w chmurze", "1.0", "Konto zablokowane w chmurze", false, false},
        {"authenticatejsonmem refuse", "1.0", "Usługa odmówiła.", false, false},
        {"AuthenticateJSONMem empty", "1.0", "", false, false},
        {"AuthenticateJSONMem no-token", "1.0", "", true, false},
        {"AuthenticateJSONMem empty; AuthenticateJSONMem no-token", "1.0", "", true, false},  // the last wins
    };
    for (const auto& k : cases) {
        // The component reads the environment again on each call, so the new plan holds at once
        // without reloading the module.
        setenv("YEB_SSO_CLOUD_FAULTS", k.rule.c_str(), 1);
        Instance c = component();
        EXPECT_EQ(c.call("GetVersion").as_string().substr(0, k.version.size()), k.version) << k.rule;
        // With an empty expectation the prefix check above compares nothing and would pass for any
        // version, so emptiness is checked separately.
        if (k.version.empty()) {
            EXPECT_EQ(c.call("GetVersion").as_string(), "") << k.rule;
        }
        const std::string answer = password_login(c, "jan@example.com", u"hasło 1");
        EXPECT_EQ(!answer.empty(), k.answered) << k.rule;
        EXPECT_EQ(answer.find("AutologonToken") != std::string::npos, k.token) << k.rule;
        if (!k.answered) {
            EXPECT_EQ(c.call("GetLastErrorMessage").as_string(), k.error) << k.rule;
        }
    }
    // the file's rules come after the inline ones
    setenv("YEB_SSO_CLOUD_FAULTS", "GetVersion empty", 1);
    sc::add_fault(paths_, "GetVersion refuse x");
    // The plan now reads empty, refuse, no-token. The last one wins, and since it lets the call
    // through, GetVersion answers normally.
    sc::add_fault(paths_, "GetVersion no-token");  // means nothing to GetVersion
    Instance c = component();
    EXPECT_FALSE(c.call("GetVersion").as_string().empty());
    sc::clear_faults(paths_);
    // With the file emptied, the inline rule decides again.
    EXPECT_EQ(c.call("GetVersion").as_string(), "");

    // In order: no action, an unknown action, a word too many after "empty", and a shorthand that
    // does not stand alone.
    for (const char* bad : {"GetVersion", "GetVersion explode", "GetVersion empty now", "absent now"})
        EXPECT_THROW(sc::parse_fault_plan(bad), std::invalid_argument) << bad;
    // The action "y" is what makes this rule bad; targets are not checked against the component's
    // methods.
    EXPECT_THROW(sc::add_fault(paths_, "x y"), std::invalid_argument);
}

TEST_F(SsoCloud, BuffersFromTheCallerAreChecked) {
    Instance c = CCCREATEINSTANCE(yeb::sso_component::kProgId, yeb::sso_component::kInterface);
    const std::u16string pw = u"cert-pass1";
    // A null address must surface as a COM failure, not as the 1 that a refused certificate gets.
    c.call("AddRawAppCertificateMem", {0, 100, address(pw.c_str())});
    EXPECT_TRUE(CCFAILED());
    c.call("AddRawAppCertificateMem", {address(certificate_.data()), 0, address(pw.c_str())});
    EXPECT_TRUE(CCFAILED());
    // The object has to be certified first, or the call would be refused before it looks at the
    // null password address.
    Instance certified = component();
    certified.call("AuthenticateJSONMem", {"jan@example.com", 0});
    EXPECT_TRUE(CCFAILED());
    // a password past the basic plane arrives whole
    {
        sc::Cloud cloud(paths_);
        std::string why;
        // These four bytes are U+1F511, which the caller below sends as the pair D83D DD11. The
        // digests agree only if the component turns the pair into the same UTF-8.
        ASSERT_TRUE(sc::add_account(cloud.state(), "emoji", "za\xF0\x9F\x94\x91", "", &why)) << why;
        cloud.save();
    }
    Instance d = component();
    EXPECT_FALSE(password_login(d, "emoji", u"za\U0001F511").empty());
}

TEST_F(SsoCloud, CommandLine) {
    std::string out;
    {
        // The password is the first line alone, as the checks with "Tajne#1" further down show.
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // CLI reads it.
        std::ofstream(dir_ / "pw") << "Tajne#1\nignored\n";
    }
    const std::string pw = (dir_ / "pw").string();
    EXPECT_EQ(cli("add anna@example.com --password-file " + pw + " --tenant Oddział", &out), 0) << out;
    // The same login in capitals is the same account, so it is refused with exit code 1. Code 2,
    // below, is for a command line that is incomplete or unknown.
    EXPECT_EQ(cli("add ANNA@example.com --password-file " + pw, &out), 1);
    EXPECT_NE(out.find("exists"), std::string::npos) << out;
    EXPECT_EQ(cli("add x --password-file " + (dir_ / "none").string(), &out), 1);
    EXPECT_EQ(cli("add x --tenant y", &out), 2);
    ASSERT_EQ(cli("certificate " + (dir_ / "app.p12").string() + " --password-file " + pw, &out), 0) << out;
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "app.p12").c_str(), &st), 0);
    // The mask 077 picks the bits of group and others; none may be set on a file that holds a key
    // or tokens.
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(::stat(paths_.state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    std::ifstream in(dir_ / "app.p12", std::ios::binary);
    const std::string der((std::istreambuf_iterator<char>(in)), {});
    // The test never trusts this container itself, so acceptance shows that the CLI's certificate
    // command also recorded its fingerprint.
    EXPECT_TRUE(sc::certificate_accepted(state(), der, "Tajne#1", nullptr));

    sc::State s = state();
    // One account from SetUp and one from the CLI: the failed "add" commands stored nothing.
    ASSERT_EQ(s.accounts.size(), 2u);
    EXPECT_EQ(s.accounts[1].tenant, "Oddział");
    {
        // Logs in through the library to give the listings something to show. The block releases
        // the lock before the CLI runs again.
        sc::Cloud cloud(paths_);
        ASSERT_FALSE(sc::authenticate_password(cloud.state(), "anna@example.com", "Tajne#1", true).answer.empty());
        cloud.save();
    }
    EXPECT_EQ(cli("tokens", &out), 0);
    // The first account has not logged in during this test, so its token shows as "-". The lines
    // follow the order in which the accounts were added.
    EXPECT_EQ(out, "jan@example.com\t-\nanna@example.com\t" + state().accounts[1].token + "\n");
    EXPECT_EQ(cli("sessions", &out), 0);
    EXPECT_EQ(out, state().sessions[0].id + "\tanna@example.com\topen\n");
    EXPECT_EQ(cli("set-fault 'GetVersion bogus'", &out), 1);
    EXPECT_EQ(cli("set-fault absent", &out), 0);
    // The shorthand is stored as a rule for GetVersion, and the lookup ignores case.
    ASSERT_EQ(sc::find_fault(sc::parse_fault_plan("absent"), "getversion")->action, sc::FaultAction::Empty);
    EXPECT_EQ(cli("set-fault --clear", &out), 0);
    EXPECT_EQ(cli("reset", &out), 0);
    EXPECT_EQ(cli("sessions", &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(cli("--help", &out), 0);
    EXPECT_NE(out.find("YEB_SSO_CLOUD_STATE"), std::string::npos);
    EXPECT_EQ(cli("frobnicate", &out), 2);

    // Well-formed JSON with another version must be refused with a message, not read as an empty
    // cloud.
    std::ofstream(paths_.state) << "{\"version\":9}";
    EXPECT_EQ(cli("tokens", &out), 1);
    EXPECT_NE(out.find("not a state file"), std::string::npos) << out;
}

}  // namespace
