// The cloud login window: a silent log-in with the operator's kept token, else the
// cloud login and password typed in; the new token saved on the card and in the
// configuration group; the address opened, through the cloud session when there is one.
#include <optional>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/browser.hpp"
#include "platform/frame/frame.hpp"
#include "platform/os/crypto.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "procs/login/sso_client.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;
using dict::OpeKartyRec;

constexpr const char* kProcedure = "WywolajURLzSSO";
constexpr const char* kTitle = "Velmora Cloud";

void add_controls(ui::Window& w, const std::string& login) {
    w.font_name = "Tahoma";
    w.font_size = 8;
    w.add(ui::ControlKind::Toolbar, "?Toolbar");
    w.add(ui::ControlKind::Button, "?Anuluj", "Anuluj", "?Toolbar");
    w.add(ui::ControlKind::Sheet, "?Sheet");
    w.add(ui::ControlKind::Tab, "?Tab1", kTitle, "?Sheet");
    w.add(ui::ControlKind::Prompt, "?sLogin:Prompt", "Login:", "?Tab1");
    // The login starts with the one from the configuration group, so usually just the password has
    // to be typed. The limit of 255 equals kSsoLoginChars, so UstawLogin does not shorten a login
    // that fits here.
    w.add(ui::ControlKind::Entry, "?sLogin", {}, "?Tab1").with_hint("Login").with_max(255).with_value(login);
    w.add(ui::ControlKind::Prompt, "?sPassword:Prompt", "Hasło:", "?Tab1");
    w.add(ui::ControlKind::Entry, "?sPassword", {}, "?Tab1").with_hint("Hasło").with_max(255).as_password();
    w.add(ui::ControlKind::Button, "?Zatwierdz", "Zatwierdź", "?Tab1").as_default();
}

// The new token on the operator's card and then in the configuration group; the login
// too when one was typed. False when the card cannot be found or written.
bool save_token(SSOClientClass& sso, const std::string& login) {
    auto& t = db::thread_table<OpeKartyRec>();
    // The thread's record is shared with other code, so leftovers are cleared before the
    // operator's number is set for the lookup.
    t.clear();
    t.rec.Ope_GIDNumer = Group::read([](const Group& g) { return g.OperatorGID.GIDNumer; });
    if (!t.get(0)) return false;
    // The silent log-in passes an empty login, which leaves the one on the card in place.
    if (!login.empty()) t.rec.Ope_SSOLogin = login;
    os::wipe(t.rec.Ope_SSOToken);
    t.rec.Ope_SSOToken = sso.PobierzToken();
    if (!t.put()) return false;
    // The group follows once the card is written, and takes both values from the record, so the
    // two hold the same login and token.
    Group::update([&](Group& g) {
        g.SSOLogin = t.rec.Ope_SSOLogin;
        g.SSOToken = t.rec.Ope_SSOToken;
    });
    return true;
}

}  // namespace

BYTE WywolajURLzSSO(BYTE mode, LONG number, std::string address) {
    SSOClientClass sso;
    ui::Window w(kTitle, kProcedure);
    ui::WindowFrame frame(w, kProcedure);
    frame::QZProcedureManagerClass pm;
    // 2 stands for no log-in through the window and 1 for a typed one. The silent log-in leaves it
    // at 2, so the table state is restored after it as well.
    long response = 2;
    std::optional<db::Table<OpeKartyRec>::State> saved;

    // The steps sit in a lambda so that each early return leaves just the lambda and still reaches
    // the exit step.
    [&] {
        if (!frame.start()) return;
        pm.USTAWINFOPROCEDURY(kProcedure);
        if (pm.INICJALIZACJA() == 0) return;
        if (!db::open_table<OpeKartyRec>()) return;
        saved = db::thread_table<OpeKartyRec>().save_state();

        std::string login, token;
        Group::read([&](const Group& g) {
            login = g.SSOLogin.str();
            token = g.SSOToken.str();
        });
        const bool installed = sso.Init(login, token) == 1;
        os::wipe(token);
        // A token that is accepted but cannot be saved does not end here: the window opens and
        // asks for the password.
        if (installed && sso.ZalogujTokenem() == 1 && save_token(sso, {})) return;

        add_controls(w, login);
        if (!frame.open()) return;
        while (ui::Event* ev = frame.accept()) {
            switch (ev->kind) {
            case ui::EventKind::Accepted:
                // The button starts the validation; the log-in itself waits for the Completed
                // event.
                if (ui::same_name(ev->control, "?Zatwierdz")) w.validate_all();
                else if (ui::same_name(ev->control, "?Anuluj")) w.close();
                break;
            case ui::EventKind::Completed: {
                const std::string typed(text::clip(w["?sLogin"].value));
                sso.UstawLogin(typed);
                std::string password = w["?sPassword"].value;
                // The field is emptied before the log-in is tried, so after a refusal the window
                // stays open and the password must be typed again.
                os::wipe(w["?sPassword"].value);
                if (sso.ZalogujHaslem(std::move(password)) == 1 && save_token(sso, typed)) {
                    response = 1;
                    w.close();
                }
                break;
            }
            default:
                break;
            }
        }
    }();

    // The exit step, on every way out.
    if (response == 2 && saved) db::thread_table<OpeKartyRec>().restore_state(*saved);
    std::string target = text::cut(address, kSsoAddressChars);
    // The session decides here, not the response: the address is opened after a cancel too, plain
    // unless a session is held. The component is still needed for this, so Kill comes after.
    if (sso.CzySesjaAktywna() == 1) target = text::cut(sso.PobierzUrlPrzekierowania(target), kSsoAddressChars);
    sso.Kill();
    pm.ZAKONCZENIE();
    frame.set_response(response);
    frame.finish();
    return ext::WYWOLAJURL(mode, number, target);
}

}  // namespace yeb::login

YEB_PROC_EXPORT("WYWOLAJURLZSSO@FUCLSB", yeb::login::WywolajURLzSSO)
