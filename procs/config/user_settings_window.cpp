/*
 * Shows the user's interface settings in a window and stores them when they are confirmed. Opening
 * fills the controls from the configuration store, the operator's card and the running window
 * scale, then remembers that state for comparison. An accepted OK leads to a save through a
 * separate event, and a failed save keeps the window open. When a company-wide wallpaper exists,
 * it is shown read-only and the user's wallpaper settings are neither read nor written. After a
 * successful save that changed something, the user is told that a restart is needed.
 */
#include "procs/config/user_settings_window.hpp"

#include <climits>
#include <cmath>
#include <filesystem>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config {

namespace {

constexpr const char* kProcedure = "UstawieniaUzytkownika";
constexpr const char* kTitle = "Ustawienia użytkownika";
constexpr const char* kAllFiles = "Wszystkie pliki (*.*)|*.*";
// This number selects the object type in the wallpaper query. Together with object number 0 and
// position 0, it names the company-wide entry.
constexpr std::int16_t kCompanyWallpaperKind = 14400;
constexpr std::int32_t kPictureType = 3;  // the binary-data type of picture files

using store::GETCONFIGW;

// Holds the state of the controls, so that two moments can be compared with one `!=`. The window
// scale is not here: it is compared separately, as a number, with the value in use. A new setting
// has to be added here and in `current()` to count as a change.
struct Values {
    std::string type, layout, path, shared, no_wallpaper;
    BYTE desktop = 0;
    bool operator==(const Values&) const = default;
};

// The picture type's file masks ("Obrazy|*.png;*.jpg"), all files when it names none.
std::string picture_masks() {
    // A missing row and a blank mask both end as an empty string after clipping, so one test below
    // covers the two cases.
    auto v = db::query_value(
        "SELECT SLW_WartoscS3 FROM YEB.Slowniki JOIN YEB.SlownikiStruktura ON SLS_ID = SLW_SLSId "
        "WHERE SLS_Predefiniowany = 64 AND SLW_Predefiniowany = ?",
        {db::Param(kPictureType)});
    const std::string masks = v ? std::string(text::clip(db::value_text(*v))) : std::string();
    return masks.empty() ? std::string(kAllFiles) : masks;
}

// The text starts with a space because it is appended directly to a SELECT list. It has one
// placeholder, so each query built from it must pass exactly one parameter.
const char* kCompanyJoin =
    " FROM YEB.DaneBinarne JOIN YEB.DaneObiekty ON DAB_ID = DAO_DABId "
    "WHERE DAO_ObiTyp = ? AND DAO_ObiNumer = 0 AND DAO_ObiLp = 0";

// The company-wide wallpaper's file name ("name.extension"), when there is one.
std::optional<std::string> company_wallpaper() {
    // A failed count is treated like a count of zero: the caller sees no company wallpaper, and
    // the user's own settings stay available.
    std::int32_t n = 0;
    if (db::EXECSQL_LONG(std::string("SELECT COUNT(*)") + kCompanyJoin, n, {db::Param(kCompanyWallpaperKind)}) != 0 ||
        n == 0)
        return std::nullopt;
    // A column name cannot be bound as a parameter, so it is joined into the text. The two names
    // passed in are literals from this function.
    auto column = [](const char* c) {
        auto v = db::query_value(std::string("SELECT ") + c + kCompanyJoin, {db::Param(kCompanyWallpaperKind)});
        return std::string(text::clip(v ? db::value_text(*v) : std::string()));
    };
    // A name "tlo" with the extension "png" gives "tlo.png". Both parts are clipped first, so
    // padding cannot end up before the dot.
    return column("DAB_Nazwa") + "." + column("DAB_Rozszerzenie");
}

// Owns the window for one call: `build` creates the controls, `load` fills them, and `handle`
// reacts to events until the window closes. The order is fixed, since `load` looks up controls by
// the names given in `build`.
class UserSettingsWindow {
public:
    UserSettingsWindow() : w_(kTitle, "UstawieniaUzytkownika$WINDOW"), frame_(w_, kProcedure) {}

    void run() {
        // Each way out of this function passes through `finish`, including the one where the start
        // itself is refused.
        if (!frame_.start()) {
            frame_.finish();
            return;
        }
        // The three tables are opened before anything is built. If one of them fails, the window
        // does not appear at all.
        if (db::open_table<dict::DaneBinarneRec>() == nullptr || db::open_table<dict::DaneObiektyRec>() == nullptr ||
            db::open_table<dict::OpeKartyRec>() == nullptr) {
            frame_.finish();
            return;
        }
        build();
        load();
        if (frame_.open()) {
            while (ui::Event* ev = frame_.accept()) handle(*ev);
        }
        // This has to come before `finish`, while the controls still hold what was saved. The
        // scale is compared with the running value, which the save does not alter: choosing 1.25
        // while 1 is in use gives the message.
        const bool changed = saved_ && (current() != initial_ || scale() != rt::G_WSP_WSPSKALUJACYKONTROLKI.load());
        if (changed) msg::YEBERR(2862, "Zmiany zostaną wprowadzone po ponownym uruchomieniu systemu.");
        frame_.finish();
    }

private:
    void build() {
        using K = ui::ControlKind;
        w_.add(K::Sheet, "?CurrentTab");
        w_.add(K::Tab, "?Tab1", "Ogólne", "?CurrentTab");
        w_.add(K::Option, "?lTypInterfejsu", "&Typ interfejsu", "?Tab1");
        // The first two buttons have no captions here. Their texts are set at the start of `load`.
        w_.add(K::Radio, "?lTypInterfejsu:Radio1", {}, "?lTypInterfejsu").with_radio_value("1");
        w_.add(K::Radio, "?lTypInterfejsu:Radio2", {}, "?lTypInterfejsu").with_radio_value("0");
        w_.add(K::Option, "?lOptionRozmOkien", "Rozmiar okien", "?Tab1");
        // The values are the scale factors themselves, so 125% is "1.25", and `scale()` can read
        // the choice directly as a number.
        w_.add(K::Radio, "?lOptionRozmOkien:Radio1", "mniejszy (100%)", "?lOptionRozmOkien").with_radio_value("1");
        w_.add(K::Radio, "?lOptionRozmOkien:Radio2", "średni (125%)", "?lOptionRozmOkien").with_radio_value("1.25");
        w_.add(K::Radio, "?lOptionRozmOkien:Radio3", "większy (150%)", "?lOptionRozmOkien").with_radio_value("1.5");
        w_.add(K::Group, "?GroupTlo", "Tło &programu", "?Tab1");
        w_.add(K::Check, "?lBrakTapety", "&Brak tapety", "?GroupTlo");
        w_.add(K::Prompt, "?PromptTapeta", "Plik graficzny:", "?GroupTlo");
        w_.add(K::Entry, "?sTapetaSciezka", {}, "?GroupTlo").with_picture("@s200").with_hint("Ścieżka do pliku graficznego");
        w_.add(K::Button, "?ButtonTapeta", "...", "?GroupTlo");
        w_.add(K::Option, "?lUkladTapety", "&Układ tapety", "?GroupTlo");
        w_.add(K::Radio, "?lUkladTapety:Radio1", "Sąsiadująco", "?lUkladTapety").with_radio_value("0");
        w_.add(K::Radio, "?lUkladTapety:Radio2", "Do środka", "?lUkladTapety").with_radio_value("1");
        w_.add(K::Radio, "?lUkladTapety:Radio3", "Rozciągnięcie", "?lUkladTapety").with_radio_value("2");
        w_.add(K::Check, "?lUstawDlaWszystkichModulow", "&Ustaw tło dla wszystkich modułów", "?GroupTlo");
        w_.add(K::Check, "?bPulpitOperatora", "Pulpit operatora", "?Tab1");
        w_.add(K::Button, "?OkButton", "Zatwierdź").as_default();
        w_.add(K::Button, "?CancelButton", "Anuluj");
    }

    // Decides where wallpaper settings are read and written: the shared section when the box is
    // checked, otherwise the section of the running application. The result follows the box at the
    // moment of the call, so it must be set before `load` calls this.
    std::string application() {
        return w_["?lUstawDlaWszystkichModulow"].checked() ? std::string(kSharedApplication) : rt::APPLICATIONID.get();
    }

    void load() {
        w_["?lTypInterfejsu:Radio1"].text = "Pasek narzędzi";
        w_["?lTypInterfejsu:Radio2"].text = "Wstążka";
        w_["?lTypInterfejsu"].value = GETCONFIGW(kSharedApplication, "TypInterfejsu", "", std::nullopt, "0");
        // A setting made under the empty section name, other than "0", takes the choice away from
        // the user. The control still shows the shared value.
        if (GETCONFIGW("", "TypInterfejsu", "", std::nullopt, "0") != "0") w_["?lTypInterfejsu"].enabled = false;

        // The record buffer belongs to the thread and may hold an earlier record, so it is cleared
        // before the key is filled in.
        auto& card = db::thread_table<dict::OpeKartyRec>();
        card.clear();
        card.rec.Ope_Ident = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorIdent.str(); });
        // The card is looked up by operator identifier. When it is not found, the second condition
        // is not evaluated and the box stays unchecked.
        w_["?bPulpitOperatora"].set_checked(card.get(1) && card.rec.Ope_PulpitOperatora != 0);
        w_["?lOptionRozmOkien"].value = ui::format_real(rt::G_WSP_WSPSKALUJACYKONTROLKI.load());

        company_ = company_wallpaper();
        if (company_) {
            w_["?sTapetaSciezka"].value = *company_;
            // The controls are disabled one by one, including those inside the group, and
            // `wallpaper_rule` is not called on this path because it could enable four of them
            // again.
            for (const char* c : {"?GroupTlo", "?lBrakTapety", "?ButtonTapeta", "?PromptTapeta", "?sTapetaSciezka",
                                  "?lUkladTapety", "?lUstawDlaWszystkichModulow"})
                w_[c].enabled = false;
        } else {
            // The shared flag is read first because `application()` depends on it. With "1" the
            // three reads below use the shared section, and with "0" the application's own.
            w_["?lUstawDlaWszystkichModulow"].value = GETCONFIGW(kSharedApplication, "UkladTapety", "", std::nullopt, "0");
            const std::string app = application();
            w_["?sTapetaSciezka"].value = GETCONFIGW(app, "UkladTapety", "TapetaSciezka", 200, "");
            w_["?lUkladTapety"].value = GETCONFIGW(app, "UkladTapety", "UkladTapety", std::nullopt, "0");
            w_["?lBrakTapety"].value = GETCONFIGW(app, "BrakTapety", "BrakTapety", std::nullopt, "0");
            wallpaper_rule();
        }
        // The starting state is taken from the controls and not from the store, so any normalising
        // done by the controls affects both sides of the later comparison equally.
        initial_ = current();
    }

    Values current() {
        // The path is clipped, so trailing spaces alone do not count as a change.
        return {w_["?lTypInterfejsu"].value, w_["?lUkladTapety"].value, std::string(text::clip(w_["?sTapetaSciezka"].value)),
                w_["?lUstawDlaWszystkichModulow"].value, w_["?lBrakTapety"].value,
                static_cast<BYTE>(w_["?bPulpitOperatora"].checked() ? 1 : 0)};
    }
    double scale() { return w_["?lOptionRozmOkien"].real(); }

    // Without a wallpaper the path, its button and the layout have no effect, so they are
    // disabled. Their values stay in the controls and are still saved.
    void wallpaper_rule() {
        const bool on = !w_["?lBrakTapety"].checked();
        for (const char* c : {"?PromptTapeta", "?sTapetaSciezka", "?ButtonTapeta", "?lUkladTapety"}) w_[c].enabled = on;
    }

    void choose_picture() {
        ui::FileRequest r;
        r.title = "Wybierz plik graficzny";
        r.filter = picture_masks();
        r.file = std::string(text::clip(w_["?sTapetaSciezka"].value));
        // A cancelled dialog leaves the path as it was. A chosen one is cut to 200 characters,
        // which matches the entry picture and the length used when storing.
        if (ui::dialogs().choose_file(r)) w_["?sTapetaSciezka"].value = text::cut(r.file, 200);
    }

    // OK does not save by itself: it starts the validation of all controls, and the save waits for
    // the Completed event.
    void handle(ui::Event& ev) {
        if (ev.kind == ui::EventKind::Completed) {
            save();
            return;
        }
        if (ev.kind != ui::EventKind::Accepted) return;
        const std::string& c = ev.control;
        if (ui::same_name(c, "?ButtonTapeta")) {
            choose_picture();
        } else if (ui::same_name(c, "?sTapetaSciezka")) {
            const std::string path(text::clip(w_[c].value));
            std::error_code ec;
            // An empty path is accepted as it is. A path that is not a regular file opens the
            // picture dialog instead of a message. The error code form is used so that an
            // unreadable path gives false and not an exception.
            if (!path.empty() && !std::filesystem::is_regular_file(path, ec)) choose_picture();
        } else if (ui::same_name(c, "?lBrakTapety")) {
            wallpaper_rule();
        } else if (ui::same_name(c, "?OkButton")) {
            w_.validate_all();
        } else if (ui::same_name(c, "?CancelButton")) {
            w_.close();
        }
    }

    // Writes the interface type, the operator's card, the scale and then the wallpaper. The writes
    // are separate, so those which succeeded before a failure remain stored.
    void save() {
        const Values v = current();
        bool stored = store::PUTCONFIGW(kSharedApplication, "TypInterfejsu", "", std::nullopt, v.type) != 0;

        auto& card = db::thread_table<dict::OpeKartyRec>();
        card.clear();
        // Here the card is found by operator number through key 0, while `load` uses the
        // identifier and key 1.
        card.rec.Ope_GIDNumer = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
        if (card.get(0)) {
            // The whole record has just been read, so only this field changes and the others are
            // written back as they were. A failed write gives its own warning and does not affect
            // `stored`.
            card.rec.Ope_PulpitOperatora = v.desktop;
            if (!card.put()) msg::STANDARDWARNING(16, "OpeKarty");
        }
        // The call stands to the left of `&&`, so it runs even when an earlier write failed. With
        // `stored` first, one failure would skip all the writes after it.
        stored = store::PUTCONFIGW("", "", "ScaleInt", std::nullopt, ui::format_real(scale())) != 0 && stored;
        if (!company_) {
            stored = store::PUTCONFIGW(kSharedApplication, "UkladTapety", "", std::nullopt, v.shared) != 0 && stored;
            // The shared flag is written before the section is chosen, and both come from the same
            // box. The next `load` will therefore look in the section written here.
            const std::string app = application();
            stored = store::PUTCONFIGW(app, "UkladTapety", "TapetaSciezka", 200, v.path) != 0 && stored;
            stored = store::PUTCONFIGW(app, "UkladTapety", "UkladTapety", std::nullopt, v.layout) != 0 && stored;
            stored = store::PUTCONFIGW(app, "BrakTapety", "BrakTapety", std::nullopt, v.no_wallpaper) != 0 && stored;
        }
        if (!stored) {
            // Reported, and not answered as saved: the user may try again or cancel.
            msg::YEBERR(30416, "Zapisanie ustawień użytkownika nie powiodło się.");
            return;
        }
        // Set on the successful path alone, so after Cancel or a failed save `run` does not
        // announce a restart.
        saved_ = true;
        frame_.set_response(1);
        w_.close();
    }

    // The window must stay declared before the frame: members are built in this order, and the
    // frame receives the window in its constructor.
    ui::Window w_;
    ui::WindowFrame frame_;
    // A value here means that the wallpaper is set for the whole company. `save` then skips the
    // wallpaper settings, so the name on display does not overwrite the user's own path.
    std::optional<std::string> company_;
    Values initial_;
    bool saved_ = false;
};

}  // namespace

void UstawieniaUzytkownika() {
    UserSettingsWindow w;
    w.run();
}

// The argument is used for output only: the dialog does not start from its present value, and a
// cancelled dialog leaves it untouched. The result is cut to PATH_MAX - 1, leaving room for a
// terminating null.
void BROWSEFOLDERWIN(CString& folder) {
    ui::FolderRequest r;
    r.title = "Wybierz folder";
    if (!ui::dialogs().choose_folder(r)) return;
    folder = CString(text::cut(r.folder, PATH_MAX - 1));
}

}  // namespace yeb::config

YEB_PROC_EXPORT("USTAWIENIAUZYTKOWNIKA@F", yeb::config::UstawieniaUzytkownika)
YEB_PROC_EXPORT("BROWSEFOLDERWIN@FRSC", yeb::config::BROWSEFOLDERWIN)
