// The component module: registers the class "Yeb.QZTovelBackup" when our COM stand-in
// loads it.
#include <dlfcn.h>

#include <utility>
#include <vector>

#include "devices/cloud-backup/cloud_backup.hpp"
#include "devices/simulator-kit/component.hpp"
#include "platform/exports/abi.h"
#include "platform/exports/call.hpp"
#include "shared/tovel_backup.hpp"

namespace yeb::cloud_backup_sim {
namespace {

namespace tb = tovel_backup;

// A callback the component's windows make once the state is saved and its lock let go.
struct Callback {
    // A bare pointer, so the text must outlive the queue; the names pushed in this file are the tb
    // constants. It serves both as the lookup key and as the tail of the journal's method name.
    const char* name;
    std::string text;  // the second argument; none for TovelWyczyscToken
};

// The procedures library's export, bound by name the way an outside component binds it;
// null when that library is not in the process.
const yeb_export* library_export(const char* name) {
    // RTLD_NOLOAD yields a handle only for a library already in the process, so a missing one is
    // reported as null instead of being loaded here. A successful call still takes a reference,
    // which is why dlclose follows.
    void* h = ::dlopen("libyeb_proc.so", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return nullptr;
    auto* table_fn = reinterpret_cast<yeb_export_table_fn>(::dlsym(h, "yeb_proc_exports"));
    ::dlclose(h);  // only the reference taken here: the library stays loaded
    if (table_fn == nullptr) return nullptr;
    std::size_t n = 0;
    const yeb_export* table = table_fn(&n);
    // The answer points into the library's own table, so it must not be kept beyond the time the
    // library stays loaded.
    for (std::size_t i = 0; i < n; ++i)
        if (std::string_view(table[i].name) == name) return &table[i];
    return nullptr;
}

void run(const std::vector<Callback>& callbacks) {
    for (const auto& c : callbacks) {
        const yeb_export* e = library_export(c.name);
        simulator::Locked dev(files(), defaults());
        simulator::JournalEntry j;
        j.method = std::string("callback ") + c.name;
        j.args = {c.text};
        // A callback that cannot be made still leaves a journal entry, marked as a fault, so the
        // gap is visible afterwards. The method that queued it keeps its answer.
        if (e == nullptr) {
            j.answer = "not found";
            j.fault = true;
        }
        dev.journal(std::move(j));
        dev.save();
        // The entry is written and saved for a missing export too, hence the skip comes after the
        // save.
        if (e == nullptr) continue;
        std::vector<exports::Arg> args;
        args.emplace_back(0);  // the pointer-sized argument nobody reads
        // The clear-token callback takes just the leading 0. The others get the text as well, even
        // when it is empty, as for a schedule that has been removed.
        if (std::string_view(c.name) != tb::kClearToken) args.emplace_back(c.text);
        exports::call(*e, args);
    }
}

// Maps slots to method bodies that work on the simulated State. A body never calls out itself: it
// puts callbacks in a queue owned by invoke, which runs them after the body has returned its
// answer.
class Backup : public simulator::Component {
public:
    explicit Backup(std::string description)
        : Component(simulator::Setup{&files, &defaults}, std::move(description)) {}

    com::Variant invoke(std::size_t slot, std::span<com::Variant> a) override {
        std::vector<Callback> later;
        // The answer is taken before the callbacks run, so nothing they do can change it, and the
        // caller receives it after run has returned.
        const com::Variant answer = answer_slot(slot, a, later);
        run(later);
        return answer;
    }

private:
    using State = simulator::State;

    // Records `key` = `value`: a method without an answer.
    com::Variant record(const char* method, const char* key, std::string value) {
        // The same text goes into the arguments and the state, so anything confidential has to be
        // reduced before it is passed in.
        return method_(method, {value}, [&](State& s) {
            s.set(key, value);
            return com::Variant{};
        });
    }

    template <class Body>
    com::Variant method_(const char* name, std::vector<std::string> args, Body&& body) {
        return method(name, std::move(args), com::Variant{}, std::forward<Body>(body));
    }

    com::Variant answer_slot(std::size_t slot, std::span<com::Variant> a, std::vector<Callback>& later) {
        switch (slot) {
        // Answered directly, with no trip through method_ and no use of the state.
        case 0: return 0;
        case tb::kConnection:
            // The connection may carry credentials: only whether one came is kept.
            return record("ustawConnectionString", "connection", a[0].as_string().empty() ? "none" : "given");
        case tb::kOperator: return record("ustawOperatora", "operator", a[0].as_string());
        case tb::kCompany: return record("ustawFirme", "company", a[0].as_string() + " " + a[1].as_string());
        case tb::kInstallWindow:
            return method_("uruchomOkienkoInstalacji", {}, [&](State& s) {
                if (s.get("install-window") != "accept") return com::Variant(0);
                s.set("installed", "1");
                // The default login is empty, so an accepted installation reports a login only
                // after install-login has been set. A declined window answers 0 and changes
                // nothing.
                if (const std::string login = s.get("install-login"); !login.empty())
                    later.push_back({tb::kChangeLogin, login});
                return com::Variant(1);
            });
        case tb::kApiTest: return method_("APITest", {}, [&](State& s) { return com::Variant(s.number("api")); });
        // Answers the token setting as it stands; ustawKonto compares against the same setting to
        // recognise a token as issued.
        case tb::kLogIn: return method_("loguj", {}, [&](State& s) { return com::Variant(s.get("token")); });
        case tb::kConfigure:
            return method_("konfigurujBackup", {}, [&](State& s) {
                if (s.get("configure") != "accept") return com::Variant(0);
                later.push_back({tb::kChangeSchedule, s.get("schedule")});
                return com::Variant(1);
            });
        case tb::kBackupList:
            return method_("uruchomListeBackupow", {}, [&](State& s) {
                s.set("lists", std::to_string(s.number("lists") + 1));
                // The disconnection is used up by the first window that sees it: list returns to
                // "none", so a second opening only raises the lists count. The token is cleared
                // first, then an empty schedule is sent.
                if (s.get("list") == "disconnect") {
                    s.set("list", "none");
                    later.push_back({tb::kClearToken, {}});
                    later.push_back({tb::kChangeSchedule, {}});
                }
                return com::Variant{};
            });
        case tb::kInstalled:
            return method_("czyTOVELZainstalowany", {}, [&](State& s) { return com::Variant(s.number("installed")); });
        case tb::kAccount: {
            const std::string login = a[0].as_string(), token = a[1].as_string(), schedule = a[2].as_string();
            return method_("ustawKonto", {login, token.empty() ? "" : "(token)", schedule}, [&](State& s) {
                s.set("account-login", login);
                // The state keeps a verdict in place of the token. With the default setting
                // "TOKEN-SIM-0001", that text gives "issued" and "TOKEN-OLD" gives "other".
                // Emptiness is tested first, so an empty token is "empty" even if the setting is
                // empty too.
                s.set("account-token", token.empty() ? "empty" : token == s.get("token") ? "issued" : "other");
                s.set("account-schedule", schedule);
                return com::Variant{};
            });
        }
        default: return Component::invoke(slot, a);
        }
    }
};


}  // namespace
}  // namespace yeb::cloud_backup_sim

// C linkage keeps the symbol unmangled and default visibility exports it even from a build that
// hides symbols, so it can be found by name.
extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    using namespace yeb;
    // The older component could not be handed the account.
    simulator::register_component(tovel_backup::kProgId, "", {&cloud_backup_sim::files, &cloud_backup_sim::defaults},
                                  tovel_backup::kInterface, "|ustawKonto|USTAWKONTO(STRING,STRING,STRING);",
                                  [](const std::string& d) { return std::make_shared<cloud_backup_sim::Backup>(d); });
}
