// The component face: the in-process object "Velmora.SSO.Client.SSOClient" over the cloud.
// Each call takes the cloud's lock, so several objects and processes share one cloud.
#include <openssl/crypto.h>

#include <cstdint>
#include <exception>
#include <string>

#include "devices/sso-cloud/cloud.hpp"
#include "platform/com/com.hpp"
#include "shared/sso_component.hpp"

namespace yeb::sso_cloud {

namespace {

using com::Variant;

// The longest buffer a caller may hand over: a certificate is a few kilobytes.
constexpr std::int64_t kMaxBuffer = 1 << 20;
// utf16_at stops after this many units even if no NUL has come.
constexpr std::size_t kMaxUnits = 4096;  // UTF-16 units of a password

// The interface text is parsed once, on first use. The position in this list is the slot number
// that invoke receives.
const std::vector<com::Slot>& slots() {
    static const std::vector<com::Slot> s = com::parse_interface(sso_component::kInterface);
    return s;
}

// clear() alone would leave the characters in the buffer, so they are overwritten first.
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// Expects a code point up to 0x10FFFF that is no surrogate, which utf16_at ensures. U+1F511 takes
// the last branch and becomes F0 9F 94 91.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A NUL-ended UTF-16 string at the caller's address, as UTF-8.
std::string utf16_at(std::int64_t address) {
    if (address == 0) throw com::Error(com::kPointer, "Invalid pointer");
    const auto* p = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(address));
    std::string out;
    for (std::size_t i = 0; i < kMaxUnits && p[i] != 0; ++i) {
        char32_t c = p[i];
        // Joins a surrogate pair and skips its second half. D83D DD11 gives 0x10000 + (0x3D << 10)
        // + 0x111 = 0x1F511.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < kMaxUnits && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair on its own has no UTF-8 form, so the replacement character stands in for
            // it.
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

// Copies the bytes, so the result does not depend on the caller's buffer afterwards. Lengths from
// 1 to 1,048,576 pass; the rest raise a COM error.
std::string bytes_at(std::int64_t address, std::int64_t length) {
    if (address == 0) throw com::Error(com::kPointer, "Invalid pointer");
    if (length <= 0 || length > kMaxBuffer) throw com::Error(com::kInvalidArg, "Invalid length");
    return std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address)),
                       static_cast<std::size_t>(length));
}

// An object holds just its last error and whether it has shown an accepted certificate; accounts,
// tokens and sessions live in the cloud's file. A new object starts uncertified, whatever other
// objects have shown.
class Component : public com::Object {
  public:
    ~Component() override { wipe(last_error_); }

    std::string_view interface_description() const override { return sso_component::kInterface; }

    // Opens the cloud anew for a call, so the lock is held from loading to saving and changes of
    // state or plan count at once. Failures follow the result type: methods that return text give
    // "", the others give 1, with the reason left for GetLastErrorMessage.
    Variant invoke(std::size_t slot, std::span<Variant> args) override {
        const com::Slot& s = slots().at(slot);
        const bool text = s.result == com::Type::String;
        // These two are answered before the cloud is opened. The last error can thus be read when
        // the state file cannot, and no fault rule touches them.
        if (s.name == "queryInterface") return static_cast<long long>(com::kNoInterface);
        if (s.name == "GetLastErrorMessage") return last_error_;
        try {
            Cloud cloud(Paths::from_environment());
            bool with_token = true;
            // Faults are applied before the method runs, so a refused or emptied call changes no
            // state. NoToken lets the call go on and matters only to the two log-ins that take the
            // flag.
            if (auto f = cloud.fault(s.name)) {
                if (f->action == FaultAction::NoToken) {
                    with_token = false;
                } else {
                    last_error_ = f->action == FaultAction::Refuse ? f->text : std::string();
                    return text ? Variant("") : Variant(1);
                }
            }
            Variant answer = run(cloud, s.name, args, with_token);
            // An exception from run skips this line, and its changes in memory go with the Cloud.
            cloud.save();
            return answer;
        } catch (const com::Error&) {
            // Caught first so that bad pointers and lengths reach the caller as COM failures
            // instead of becoming a last error text.
            throw;
        } catch (const std::exception& e) {
            last_error_ = std::string("Usługa logowania jest niedostępna: ") + e.what();
            return text ? Variant("") : Variant(1);
        }
    }

  private:
    // Stores the error even when it is empty, so a successful call clears the message of an
    // earlier one.
    Variant reply(Reply r) {
        last_error_ = std::move(r.error);
        return std::move(r.answer);
    }

    // A log-in needs the application to have shown a certificate the cloud accepts.
    bool certified() {
        if (!certified_) last_error_ = "Aplikacja nie przedstawiła certyfikatu.";
        return certified_;
    }

    Variant run(Cloud& cloud, const std::string& name, std::span<Variant> a, bool with_token) {
        State& st = cloud.state();
        if (name == "GetVersion") return std::string("1.0 (yeb sso-cloud)");
        if (name == "AddRawAppCertificateMem") {
            std::string der = bytes_at(a[0].as_integer(), a[1].as_integer());
            std::string password = utf16_at(a[2].as_integer());
            std::string why;
            // Assigned afresh on each showing: a failed one takes back an earlier acceptance. On
            // success `why` stays empty, which clears the last error.
            certified_ = certificate_accepted(st, der, password, &why);
            wipe(password);
            last_error_ = why;
            return certified_ ? 0 : 1;
        }
        if (name == "AuthenticateJSONMem") {
            if (!certified()) return std::string();
            // The certificate is checked before this address is read, so an uncertified caller
            // gets a refusal even for a null pointer.
            std::string password = utf16_at(a[1].as_integer());
            Variant answer = reply(authenticate_password(st, a[0].as_string(), password, with_token));
            wipe(password);
            return answer;
        }
        if (name == "PreAuthenticateFromToken") {
            if (!certified()) return std::string();
            return reply(pre_authenticate(st, a[0].as_string(), a[1].as_string()));
        }
        if (name == "AuthenticateFromTokenJSON") {
            if (!certified()) return std::string();
            return reply(authenticate_token(st, a[0].as_string(), a[1].as_string(), with_token));
        }
        // Neither the redirection nor the kill asks for a certificate; the session id is enough.
        if (name == "GetRedirectionUrlJSON") return reply(redirection(st, a[0].as_string(), a[1].as_string()));
        if (name == "KillSessionJSON") {
            const long r = kill_session(st, a[0].as_string());
            last_error_ = r == 0 ? "" : "Nieznana sesja.";
            return r;
        }
        // Reached for a method that the interface names but no branch above handles.
        throw com::Error(com::kUnknownName, "Unknown name.");
    }

    bool certified_ = false;
    std::string last_error_;
};

}  // namespace

}  // namespace yeb::sso_cloud

// C linkage and default visibility keep the symbol's plain name exported, so a loader can look it
// up. The factory makes a new Component on each run, so certification and last errors are not
// shared.
extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    yeb::com::register_class(yeb::sso_component::kProgId, "",
                             [] { return std::make_shared<yeb::sso_cloud::Component>(); });
}
