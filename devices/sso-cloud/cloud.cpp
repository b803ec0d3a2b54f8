/*
 * Runs a small sign-on service out of one JSON state file: accounts, sessions and fingerprints of
 * trusted certificates, with a plan of faults read beside it. Constructing a Cloud takes the lock,
 * then loads state and plan; the free functions below change the State it holds, and those changes
 * reach the disk when save() rewrites the file. Password and token log-ins both end in
 * open_session, which records a session and replaces or drops the account's token. A refused
 * log-in comes back as a Reply with an error text, while OpenSSL failures and a malformed state
 * file are thrown.
 */
#include "devices/sso-cloud/cloud.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/os/files.hpp"
#include "shared/sso_component.hpp"

namespace yeb::sso_cloud {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

namespace {

// The state file does not record the round count, so changing this number makes the stored
// password digests stop matching.
constexpr int kKdfRounds = 10000;
constexpr const char* kDefaultRefusal = "Usługa odmówiła.";

// An unset variable and an empty one both read as "", so from_environment falls back to its
// defaults for either.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of UTF-8 text can be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Narrows the view from both ends and copies once at the end; blank input gives an empty string.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Writes the high half of a byte first, so the byte 0xAF becomes "af" and n bytes give 2n digits.
std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The argument counts bytes, not digits: random_hex(12) returns 24 characters. A failing generator
// throws, so no predictable id or token is handed out.
std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) throw std::runtime_error("no random bytes");
    return hex(b.data(), b.size());
}

std::string sha256_hex(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), out, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("no digest");
    return hex(out, n);
}

// Derives 32 bytes and returns them as 64 hex digits. The salt goes in as the hex text kept in the
// account, not decoded to bytes, so anything else that computes a digest must do the same to
// match.
std::string password_digest(std::string_view password, std::string_view salt) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          kKdfRounds, EVP_sha256(), sizeof out, out) != 1)
        throw std::runtime_error("no digest");
    std::string h = hex(out, sizeof out);
    // The raw key is wiped with a call the compiler may not drop; the hex form goes on to the
    // caller.
    OPENSSL_cleanse(out, sizeof out);
    return h;
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, but it needs equal
// lengths, hence the size test first. Two empty texts count as equal, so callers that hold a token
// or pre-authentication text must rule out the empty one themselves.
bool same_secret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A bare file name has an empty parent path, and then there is no folder to create.
void ensure_folder(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (!dir.empty()) fs::create_directories(dir);
}

// When os::read_file gives no value the text is empty, which deserialise takes for a new cloud and
// parse_fault_plan for a plan without rules.
std::string read_file(const std::string& path) { return os::read_file(path).value_or(std::string()); }

// Readable by its owner only: the file holds tokens.
void write_file(const std::string& path, const std::string& text) {
    ensure_folder(path);
    os::write_file_atomic(path, text, 0600);
}

// Only the argument is normalised here, because add_account stores logins already trimmed and in
// lower case. The pointer leads into s.accounts, so adding an account may leave it dangling.
Account* find_account(State& s, std::string_view login) {
    const std::string key = lower(trim(login));
    for (auto& a : s.accounts)
        if (a.login == key) return &a;
    return nullptr;
}

// A new session of the account and the answer that names it.
Reply open_session(State& s, Account& a, bool with_token) {
    Session session;
    session.id = "s-" + random_hex(12);
    session.login = a.login;
    session.opened = static_cast<std::int64_t>(std::time(nullptr));
    // Growing s.sessions does not move s.accounts, so the reference to the account stays valid for
    // the lines below.
    s.sessions.push_back(session);

    // ordered_json keeps the order of insertion, which puts the session member before the token in
    // the text; plain json would sort the names.
    ordered_json params;
    params[std::string(sso_component::kSessionIdMember)] = session.id;
    params["Account"] = ordered_json{{"Login", a.login}, {"Tenant", a.tenant}};
    params["Opened"] = session.opened;
    ordered_json answer;
    answer[std::string(sso_component::kSessionMember)] = params;
    // The pre-authentication text serves one log-in. Left in place, it would also go with the
    // token issued next.
    a.pre.clear();
    if (with_token) {
        a.token = random_hex(20);
        answer[std::string(sso_component::kTokenMember)] = a.token;
    } else {
        // The old token goes even when no new one is issued, so the account then needs a password
        // log-in to get another.
        a.token.clear();
    }
    return Reply{answer.dump(), {}};
}

Reply refused(std::string why) { return Reply{{}, std::move(why)}; }

// The session named by parameters given as JSON text; nullptr when there is none.
template <class S>
auto session_of(S& s, std::string_view parameters) -> decltype(&s.sessions.front()) {
    // With exceptions off, malformed text gives a discarded value that is no object, so it ends
    // like an unknown session. The template serves both kinds of State: redirection gets a pointer
    // to const, kill_session one it can write through.
    json p = json::parse(parameters, nullptr, false);
    if (!p.is_object()) return nullptr;
    auto it = p.find(std::string(sso_component::kSessionIdMember));
    if (it == p.end() || !it->is_string()) return nullptr;
    const std::string id = it->template get<std::string>();
    for (auto& session : s.sessions)
        if (session.id == id) return &session;
    return nullptr;
}

}  // namespace

// The lock and the default fault file are named after the final state path, so overriding the
// state moves them too. With XDG_DATA_HOME=/d and nothing else set, the state is
// /d/yeb/sso-cloud/state.json, with .lock and .faults added to that name for the other two.
Paths Paths::from_environment() {
    Paths p;
    p.state = env("YEB_SSO_CLOUD_STATE");
    if (p.state.empty()) {
        std::string base = env("XDG_DATA_HOME");
        if (base.empty()) base = env("HOME") + "/.local/share";
        p.state = base + "/yeb/sso-cloud/state.json";
    }
    p.lock = p.state + ".lock";
    p.faults_file = env("YEB_SSO_CLOUD_FAULTS_FILE");
    if (p.faults_file.empty()) p.faults_file = p.state + ".faults";
    return p;
}

// Turns ';' into a line break before comments are cut, so a ';' also ends a comment: "# off;
// GetVersion empty" still yields the second rule. For the same reason a refusal text can hold
// neither ';' nor '#'. One bad rule throws and the whole plan is lost.
std::vector<Fault> parse_fault_plan(std::string_view text) {
    std::vector<Fault> plan;
    std::string all(text);
    std::replace(all.begin(), all.end(), ';', '\n');
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string target, action;
        words >> target >> action;
        Fault f;
        // The shorthand counts only when it stands alone. "absent now" goes to the other branch,
        // where "now" is no known action and throws.
        if (lower(target) == "absent" && action.empty()) {
            f.target = "GetVersion";
            f.action = FaultAction::Empty;
        } else {
            f.target = target;
            const std::string a = lower(action);
            if (a == "refuse") {
                f.action = FaultAction::Refuse;
                std::string rest;
                // Takes the rest of the line whole, so the spaces inside a refusal text survive;
                // trim removes the blank that followed the action.
                std::getline(words, rest);
                f.text = trim(rest);
                if (f.text.empty()) f.text = kDefaultRefusal;
            } else if (a == "empty") {
                f.action = FaultAction::Empty;
            } else if (a == "no-token") {
                f.action = FaultAction::NoToken;
            } else {
                // A rule with a target and no action also ends here, since its action is the empty
                // string.
                throw std::invalid_argument("bad fault rule: " + line);
            }
            std::string extra;
            // A refusal has already used up its line as text; the other actions take no argument,
            // so a further word is an error.
            if (f.action != FaultAction::Refuse && (words >> extra))
                throw std::invalid_argument("bad fault rule: " + line);
        }
        plan.push_back(std::move(f));
    }
    return plan;
}

// Walks the plan from its end, which is what makes the last matching rule win.
std::optional<Fault> find_fault(const std::vector<Fault>& plan, std::string_view target) {
    const std::string key = lower(target);
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        if (lower(it->target) == key) return *it;
    return std::nullopt;
}

// The version written here is the one deserialise insists on, so a change of layout has to be made
// in both. dump throws on a string that is not valid UTF-8, and save then fails before it touches
// the file.
std::string serialise(const State& s) {
    json j;
    j["version"] = 1;
    j["certificates"] = s.certificates;
    j["accounts"] = json::array();
    for (const auto& a : s.accounts)
        j["accounts"].push_back({{"login", a.login}, {"salt", a.salt}, {"digest", a.digest},
                                 {"tenant", a.tenant}, {"token", a.token}, {"pre", a.pre}});
    j["sessions"] = json::array();
    for (const auto& x : s.sessions)
        j["sessions"].push_back({{"id", x.id}, {"login", x.login}, {"opened", x.opened}, {"killed", x.killed}});
    return j.dump(2) + "\n";
}

State deserialise(std::string_view text) {
    State s;
    // Blank text is a cloud not yet used, not an error; this is how the first run starts.
    if (trim(text).empty()) return s;
    try {
        json j = json::parse(text);
        // This exception is not a json::exception, so it passes the handler below with its own
        // message. A file with version 9 is reported as not ours, while broken JSON is reported as
        // damaged.
        if (!j.is_object() || j.value("version", 0) != 1) throw std::runtime_error("not a state file of ours");
        s.certificates = j.value("certificates", std::vector<std::string>{});
        // An account without login, salt or digest makes at() throw and the file counts as
        // damaged; tenant, token and pre may be missing and default to empty.
        for (const auto& a : j.value("accounts", json::array()))
            s.accounts.push_back(Account{a.at("login").get<std::string>(), a.at("salt").get<std::string>(),
                                         a.at("digest").get<std::string>(), a.value("tenant", ""),
                                         a.value("token", ""), a.value("pre", "")});
        for (const auto& x : j.value("sessions", json::array()))
            s.sessions.push_back(Session{x.at("id").get<std::string>(), x.at("login").get<std::string>(),
                                         x.value("opened", std::int64_t{0}), x.value("killed", false)});
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("the cloud's state file is damaged: ") + e.what());
    }
    return s;
}

// The order matters. The folder must exist before the lock file can be made in it, and the lock
// must be held before the state is read, or another process could save in between. File rules are
// appended after the inline ones, so find_fault meets them first.
Cloud::Cloud(const Paths& paths) : paths_(paths) {
    ensure_folder(paths_.lock);
    lock_ = std::make_unique<os::FileLock>(paths_.lock, true);
    state_ = deserialise(read_file(paths_.state));
    faults_ = parse_fault_plan(env("YEB_SSO_CLOUD_FAULTS"));
    for (auto& f : parse_fault_plan(read_file(paths_.faults_file))) faults_.push_back(std::move(f));
}

// Defined here because the header only declares FileLock, and unique_ptr needs the full type to
// destroy it. Nothing is saved on destruction: changes made without save() are dropped.
Cloud::~Cloud() = default;

void Cloud::save() { write_file(paths_.state, serialise(state_)); }

void reset(const Paths& paths) {
    Cloud c(paths);
    c.state() = State();
    c.save();
}

void add_fault(const Paths& paths, std::string_view rule) {
    // Called only for its exception. A bad rule stored in the file would make the constructor of
    // Cloud throw from then on.
    parse_fault_plan(rule);
    Cloud c(paths);  // under the lock, so no call reads half a plan
    std::string text = read_file(paths.faults_file);
    // A file edited by hand may lack its last line break, and the new rule would then run on from
    // the old one.
    if (!text.empty() && text.back() != '\n') text += '\n';
    write_file(paths.faults_file, text + std::string(rule) + "\n");
}

// Empties the file under the lock. Rules given inline through the environment stay in force.
void clear_faults(const Paths& paths) {
    Cloud c(paths);
    write_file(paths.faults_file, "");
}

bool add_account(State& s, std::string_view login, std::string_view password, std::string_view tenant,
                 std::string* why) {
    const std::string key = lower(trim(login));
    if (key.empty() || password.empty()) {
        if (why) *why = "an account needs a login and a password";
        return false;
    }
    if (find_account(s, key)) {
        if (why) *why = "the account " + key + " exists";
        return false;
    }
    Account a;
    a.login = key;
    // The salt has to be set before the digest, which is computed from it.
    a.salt = random_hex(16);
    a.digest = password_digest(password, a.salt);
    a.tenant = std::string(tenant);
    s.accounts.push_back(std::move(a));
    return true;
}

// Builds a P-256 key and a self-signed certificate for it, and packs both under the password. The
// result is not yet trusted: trust_certificate must be given these same bytes.
std::string make_certificate(std::string_view password) {
    const std::string pass(password);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) throw std::runtime_error("cannot make a key");
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // This comes to 315,360,000 seconds, ten years without leap days.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("yeb application"),
                               -1, -1, 0);
    // Issuer and subject are the same name because the certificate signs itself. Signing comes
    // last, as the signature covers the fields set above.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign");
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(pass.c_str(), "yeb", key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0), PKCS12_free);
    if (!p12) throw std::runtime_error("cannot make the container");
    // The first call only measures. The second writes and moves its pointer past the end, which is
    // why it gets a separate `p`.
    const int n = i2d_PKCS12(p12.get(), nullptr);
    if (n <= 0) throw std::runtime_error("cannot write the container");
    std::string der(static_cast<std::size_t>(n), '\0');
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_PKCS12(p12.get(), &p);
    return der;
}

// The fingerprint covers the whole container, not the certificate inside, so the same certificate
// packed again would be a different entry. Trusting the same bytes twice adds nothing.
void trust_certificate(State& s, std::string_view der) {
    const std::string fp = sha256_hex(der);
    if (std::find(s.certificates.begin(), s.certificates.end(), fp) == s.certificates.end())
        s.certificates.push_back(fp);
}

// Checks in turn that the container parses, that the password fits and that the fingerprint is
// known, and reports the first failure. On success `why` is left as it was.
bool certificate_accepted(const State& s, std::string_view der, std::string_view password, std::string* why) {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())),
                                                        PKCS12_free);
    if (!p12) return fail("Certyfikat aplikacji jest nieczytelny.");
    const std::string pass(password);
    // The MAC check proves the password without unpacking the key or the certificate.
    if (PKCS12_verify_mac(p12.get(), pass.c_str(), static_cast<int>(pass.size())) != 1)
        return fail("Hasło certyfikatu aplikacji jest nieprawidłowe.");
    const std::string fp = sha256_hex(der);
    if (std::find(s.certificates.begin(), s.certificates.end(), fp) == s.certificates.end())
        return fail("Certyfikat aplikacji nie jest zaufany.");
    return true;
}

// An unknown login, an account with no token and a wrong token get the same answer. The token is
// not used up here; calling again replaces the earlier pre-authentication text, so only the newest
// one works.
Reply pre_authenticate(State& s, std::string_view login, std::string_view token) {
    Account* a = find_account(s, login);
    if (!a || a->token.empty() || !same_secret(a->token, token))
        return refused("Token logowania jest nieważny.");
    a->pre = "pre-" + random_hex(16);
    return Reply{a->pre, {}};
}

// No login is passed, so the account is found by its token; accounts without one are skipped,
// since an empty text would match them. A wrong `pre` leaves token and pre-authentication in place
// for another try, while success replaces or clears both in open_session.
Reply authenticate_token(State& s, std::string_view token, std::string_view pre, bool with_token) {
    for (auto& a : s.accounts) {
        if (a.token.empty() || !same_secret(a.token, token)) continue;
        if (a.pre.empty() || !same_secret(a.pre, pre)) return refused("Uwierzytelnienie wstępne jest nieważne.");
        return open_session(s, a, with_token);
    }
    return refused("Token logowania jest nieważny.");
}

Reply authenticate_password(State& s, std::string_view login, std::string_view password, bool with_token) {
    Account* a = find_account(s, login);
    // One answer for an unknown login and a wrong password: the reply tells nobody which.
    if (!a || !same_secret(password_digest(password, a->salt), a->digest))
        return refused("Nieprawidłowy login lub hasło.");
    return open_session(s, *a, with_token);
}

Reply redirection(const State& s, std::string_view parameters, std::string_view url) {
    const Session* session = session_of(s, parameters);
    if (!session) return refused("Nieznana sesja.");
    if (session->killed) return refused("Sesja została zakończona.");
    if (url.empty()) return refused("Brak adresu.");
    std::string base(url), fragment;
    if (auto hash = base.find('#'); hash != std::string::npos) {
        fragment = base.substr(hash);
        base.erase(hash);
    }
    base += base.find('?') == std::string::npos ? '?' : '&';
    return Reply{base + std::string(sso_component::kRedirectionParameter) + "=" + session->id + fragment, {}};
}

long kill_session(State& s, std::string_view parameters) {
    Session* session = session_of(s, parameters);
    if (!session) return 1;
    // The session is marked, not removed, so it stays in the listing and redirection can tell an
    // ended session from an unknown one.
    session->killed = true;
    return 0;
}

// Accounts appear in the order they were added, and the tokens are printed in full.
std::string list_tokens(const State& s) {
    std::string out;
    for (const auto& a : s.accounts) out += a.login + "\t" + (a.token.empty() ? "-" : a.token) + "\n";
    return out;
}

std::string list_sessions(const State& s) {
    std::string out;
    for (const auto& x : s.sessions) out += x.id + "\t" + x.login + "\t" + (x.killed ? "killed" : "open") + "\n";
    return out;
}

}  // namespace yeb::sso_cloud
