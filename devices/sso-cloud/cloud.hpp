// Our cloud sign-on device: a small local "cloud" of accounts, one-use autologon tokens
// and sessions, kept in one JSON state file under a file lock, and the fault plan that
// shapes its answers. The component (the in-process object callers bind by ProgID) and
// the CLI are built over it.
//
// Files (environment):
//   YEB_SSO_CLOUD_STATE        the state file; default
//                              ${XDG_DATA_HOME:-~/.local/share}/yeb/sso-cloud/state.json
//   YEB_SSO_CLOUD_FAULTS_FILE  the fault plan file; default <state>.faults
//   YEB_SSO_CLOUD_FAULTS       a fault plan given inline (read before the file)
//   <state>.lock               the flock that serialises every call
//
// Fault plan: one rule a line (or separated by ';'), '#' starts a comment:
//   <Method> refuse [text]     the method answers empty (a number: 1), the last error text
//                              is <text> ("Usługa odmówiła." unless given)
//   <Method> empty             the method answers empty and leaves no error text
//   <Method> no-token          a log-in opens its session but its answer has no token
//   absent                     GetVersion answers empty: the component is not installed
// <Method> is a method of the component, case-insensitive; the last matching rule wins,
// the file's rules coming after the inline ones.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yeb::os {
class FileLock;
}

namespace yeb::sso_cloud {

struct Paths {
    std::string state, lock, faults_file;
    static Paths from_environment();
};

enum class FaultAction { Refuse, Empty, NoToken };

struct Fault {
    std::string target;  // a method name
    FaultAction action = FaultAction::Refuse;
    std::string text;
};

// Throws std::invalid_argument naming the bad rule.
std::vector<Fault> parse_fault_plan(std::string_view text);
std::optional<Fault> find_fault(const std::vector<Fault>& plan, std::string_view target);

struct Account {
    std::string login;   // lower case: logins compare without regard to ASCII case
    std::string salt;    // hex
    std::string digest;  // hex PBKDF2-HMAC-SHA256 of the password (UTF-8)
    std::string tenant;  // shown in the session parameters
    std::string token;   // the current autologon token; empty = none issued
    std::string pre;     // the pre-authentication text issued for the token
};

struct Session {
    std::string id, login;
    std::int64_t opened = 0;  // seconds since the epoch
    bool killed = false;
};

struct State {
    std::vector<std::string> certificates;  // SHA-256 (hex) of the trusted application certificates
    std::vector<Account> accounts;
    std::vector<Session> sessions;
};

// The state file's text and back; throws std::runtime_error for a file that is not ours.
std::string serialise(const State&);
State deserialise(std::string_view text);

// The state under its lock: loads the state and the fault plan, saves on `save`.
class Cloud {
  public:
    explicit Cloud(const Paths& paths);  // throws std::runtime_error when the files fail or the state is not ours
    ~Cloud();
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    State& state() { return state_; }
    std::optional<Fault> fault(std::string_view method) const { return find_fault(faults_, method); }
    void save();

  private:
    Paths paths_;
    std::unique_ptr<os::FileLock> lock_;
    State state_;
    std::vector<Fault> faults_;
};

// The cloud back to nothing; the fault plan file is kept.
void reset(const Paths&);
// The fault plan file: a rule appended (so it overrides earlier ones; checked first), or emptied.
void add_fault(const Paths&, std::string_view rule);
void clear_faults(const Paths&);

// What a call answers: the answer, and for a refusal (an empty answer) the reason.
struct Reply {
    std::string answer;
    std::string error;
};

// An account; false (with the reason) for an empty login or password or one that exists.
bool add_account(State&, std::string_view login, std::string_view password, std::string_view tenant,
                 std::string* why);

// A new application certificate: a PKCS#12 container (DER) protected by `password`.
// Throws std::runtime_error when OpenSSL fails.
std::string make_certificate(std::string_view password);
void trust_certificate(State&, std::string_view der);
// True when `der` opens with `password` and is one the cloud trusts.
bool certificate_accepted(const State&, std::string_view der, std::string_view password, std::string* why);

// The log-ins. A successful one opens a session and, unless `with_token` is false,
// issues the account's next token (the one before is then no longer valid).
Reply pre_authenticate(State&, std::string_view login, std::string_view token);
Reply authenticate_token(State&, std::string_view token, std::string_view pre, bool with_token);
Reply authenticate_password(State&, std::string_view login, std::string_view password, bool with_token);
// The address with the session of `parameters` (the JSON text) added; refused for a
// session that is unknown or killed.
Reply redirection(const State&, std::string_view parameters, std::string_view url);
// 0 the session is killed (also when it was already), 1 no such session or bad parameters.
long kill_session(State&, std::string_view parameters);

// The CLI's listings: "login<TAB>token" (token "-" when none) and
// "id<TAB>login<TAB>open|killed", one a line.
std::string list_tokens(const State&);
std::string list_sessions(const State&);

}  // namespace yeb::sso_cloud
