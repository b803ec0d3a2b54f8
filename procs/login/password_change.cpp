/*
 * Lets the current operator replace the password on their own card. Zmien_haslo loads the card
 * into the thread's record buffer, the edit window puts the new digest and date into that same
 * buffer, and Zmien_haslo writes the record when the window ends with response 1. The window
 * itself never writes to the table, so whoever calls ZMIEN_HASLO_EDYCJA must have the right card
 * loaded before the call and must store it afterwards.
 */
#include <algorithm>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "procs/login/login.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

// The longest password the login entries take (a current-format card's entry).
constexpr std::size_t kLoginEntryChars = 16;

}  // namespace

// Returns the message of the first test that fails, or an empty string when the password is
// accepted. The limit is the smaller of the caller's capacity and 16, so a capacity of 20 gives 16
// and one of 10 gives 10. Characters are counted, not bytes: a Polish letter that takes two bytes
// in UTF-8 counts once.
std::string check_new_password(const std::string& password, const std::string& repeated, std::size_t capacity) {
    const std::size_t limit = std::min(capacity, kLoginEntryChars);
    if (password != repeated) return "Podane hasła różnią się.";
    if (text::char_count(password) > limit)
        return "Hasło może mieć najwyżej " + std::to_string(limit) + " znaków.";
    // ZAKODUJHASLOSHA256 gives an empty string for text without a windows-1250 form, so such a
    // password must be stopped before it is put on the card.
    if (!text::utf8_to_cp1250(password)) return "Hasło zawiera znaki, których program nie może zapisać.";
    // The digest is taken up to the first NUL; whatever stood behind one would not count.
    if (password.find('\0') != std::string::npos) return "Hasło zawiera niedozwolony znak.";
    const BYTE level = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.PoziomUwierzytelniania; });
    // Strength is judged at levels 1 and 2 alone, and an answer of 1 refuses the password.
    if ((level == 1 || level == 2) && ext::SILAHASLACLASS().SPRAWDZSILEHASLA(password) == 1)
        return "Wymagane jest mocne hasło, które musi mieć co najmniej 8 znaków, a wśród nich małą i dużą "
               "literę, cyfrę oraz znak specjalny.";
    return {};
}

// The mode changes nothing but the prompt text. On success the buffer receives the plain password;
// after a cancel both it and the card record stay as they were.
void ZMIEN_HASLO_EDYCJA(std::string& buffer, std::size_t capacity, LONG mode) {
    ui::Window w("Zmiana hasła", "YEB_TOOL$ZMIEN_HASLO_EDYCJA");
    ui::WindowFrame frame(w, "Zmien_Haslo_Edycja");
    const std::string picture = "@s" + std::to_string(std::min(capacity, kLoginEntryChars));
    w.add(ui::ControlKind::Prompt, "?NowePrompt", mode == 1 ? "&Nowe hasło (wymagana zmiana):" : "&Nowe hasło:");
    w.add(ui::ControlKind::Entry, "?NoweHaslo").as_password().with_picture(picture);
    w.add(ui::ControlKind::Prompt, "?PowtorzPrompt", "&Powtórz hasło:");
    w.add(ui::ControlKind::Entry, "?PowtorzHaslo").as_password().with_picture(picture);
    w.add(ui::ControlKind::Button, "?AcceptButton", "Zatwierdź").as_default();
    w.add(ui::ControlKind::Button, "?Cancel", "Anuluj");
    if (frame.start() && frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            switch (ev->kind) {
            case ui::EventKind::OpenWindow:
                w.select("?NoweHaslo");
                break;
            case ui::EventKind::Rejected:
                w.beep();
                w.select(ev->control);
                break;
            case ui::EventKind::Accepted:
                // The button only starts the validation; checking and storing happen in the
                // Completed case.
                if (ui::same_name(ev->control, "?AcceptButton")) w.validate_all();
                else if (ui::same_name(ev->control, "?Cancel")) w.close();
                break;
            case ui::EventKind::Completed: {
                std::string pw = w["?NoweHaslo"].value;
                const std::string why = check_new_password(pw, w["?PowtorzHaslo"].value, capacity);
                if (!why.empty()) {
                    ui::dialogs().message_box({"Zmiana hasła", why, ui::Icon::Warning, ui::button::Ok, 0});
                    // A refused password keeps the window open, and the repetition has to be typed
                    // again.
                    w["?PowtorzHaslo"].value.clear();
                    w.select("?NoweHaslo");
                    os::wipe(pw);
                    break;
                }
                // The buffer must still hold the card loaded by the caller, because the fields are
                // set on whatever record is there. A date other than 0 also makes PorownajHaslo
                // compare by SHA-256 from now on.
                auto& c = db::thread_table<dict::OpeKartyRec>().rec;
                c.Ope_Haslo = ZAKODUJHASLOSHA256(pw);
                c.Ope_DataHasla = time::TODAY();
                os::wipe(buffer);
                buffer = pw;
                os::wipe(pw);
                frame.set_response(1);
                w.close();
                break;
            }
            default:
                break;
            }
        }
    }
    // Reached after a cancel and after a window that did not open as well, so the typed text is
    // wiped on every normal way out.
    os::wipe(w["?NoweHaslo"].value);
    os::wipe(w["?PowtorzHaslo"].value);
    frame.finish();
}

// Operators get no database logins of their own: these report success and change nothing.
BYTE AddSQLUser(std::string, std::string, std::string) {
    frame::ProcedureFrame f("AddSQLUser");
    return f ? 1 : 0;
}

BYTE DelSQLUser(std::string) {
    frame::ProcedureFrame f("DelSQLUser");
    return f ? 1 : 0;
}

BYTE ChangeSQLPass(std::string, std::string) {
    frame::ProcedureFrame f("ChangeSQLPass");
    return f ? 1 : 0;
}

void Zmien_haslo() {
    // Declared before the frame, so its destructor runs after the frame's and on every return,
    // including the one for a refused frame.
    struct Exit {
        ~Exit() { rt::OGLOBALTHREADS().DELETERECORD("Zmien_Haslo", 0); }
    } exit_step;
    frame::ProcedureFrame f("Zmien_haslo");
    if (!f) return;
    auto& t = db::thread_table<dict::OpeKartyRec>();
    if (db::open_table<dict::OpeKartyRec>() == nullptr) return;
    const shared::TGID op = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.OperatorGID; });
    t.clear();
    t.rec.Ope_GIDNumer = op.GIDNumer;
    if (!t.get(0)) {
        msg::YEBERR(6005, db::FERROR());
        return;
    }
    std::string buf;
    ZMIEN_HASLO_EDYCJA(buf, 20, 0);
    // Response 1 is set in one place, after the new digest and date are in the record.
    if (rt::GLOBALRESPONSE() == 1) {
        if (!t.put()) msg::YEBERR(6004, db::FERROR());
        ChangeSQLPass(t.rec.Ope_Ident, buf);
    }
    os::wipe(buf);
}

}  // namespace yeb::login

YEB_PROC_EXPORT("ADDSQLUSER@FSBSBSB", yeb::login::AddSQLUser)
YEB_PROC_EXPORT("DELSQLUSER@FSB", yeb::login::DelSQLUser)
YEB_PROC_EXPORT("CHANGESQLPASS@FSBSB", yeb::login::ChangeSQLPass)
YEB_PROC_EXPORT("ZMIEN_HASLO@F", yeb::login::Zmien_haslo)
