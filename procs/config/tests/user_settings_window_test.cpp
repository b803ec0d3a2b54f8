/*
 * Drives the user settings window without a screen, on both database engines, and checks where the
 * choices end up. Wallpaper values go to the settings store under the common application YEBQZ or
 * the module's own MOD_A, as the all-modules switch decides, and the desktop choice goes to the
 * operator's card in the database. A call of run() clears old messages, queues a script and
 * returns when the window has ended, so snapshots, settings and messages are compared afterwards.
 * The last test uses the same scripted backend for the folder picker.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dictionary/attachments_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/settings.hpp"
#include "platform/ui/headless.hpp"
#include "procs/config/tests/config_db_fixture.hpp"
#include "procs/config/user_settings_window.hpp"

namespace yeb::config {
namespace {

namespace fs = std::filesystem;
constexpr const char* kTitle = "Ustawienia użytkownika";
constexpr std::int32_t kOperator = 5;

class UserSettings : public testing::CompanyDb {
protected:
    std::shared_ptr<ui::HeadlessBackend> hl = std::make_shared<ui::HeadlessBackend>();
    std::shared_ptr<msg::ScriptedPresenter> presenter = std::make_shared<msg::ScriptedPresenter>();
    std::string home, picture;
    void SetUp() override {
        testing::CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The process number keeps test processes running side by side out of each other's folder,
        // and anything left there from before is removed first.
        home = db::testing::test_folder() + "/user-settings-" + std::to_string(::getpid());
        fs::remove_all(home);
        fs::create_directories(home + "/home");
        os::set_env("YEB_HOME", home + "/home");
        picture = home + "/tlo.png";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a window looks for it.
        std::ofstream(picture) << "png";
        rt::QZAPIACTIVE = 0;
        rt::APPLICATIONID.set("MOD_A");
        // The chosen scale is compared with this global, so it has to start at the default 1, or a
        // save without changes would announce a restart.
        rt::G_WSP_WSPSKALUJACYKONTROLKI = 1.0;
        ui::set_backend(hl);
        msg::set_presenter(presenter);
        auto& t = db::thread_table<dict::OpeKartyRec>();
        ASSERT_TRUE(t.open());
        t.clear();
        t.rec.Ope_GIDNumer = kOperator;
        t.rec.Ope_Ident = "KOWAL";
        ASSERT_TRUE(t.add()) << db::FILEERROR();
        // The logged-in operator must agree with the card added above in ident and number, since
        // desktop() reads the card by that number.
        shared::Grupa_konfiguracji::update([](auto& g) {
            g.OperatorIdent = "KOWAL";
            g.OperatorGID.GIDNumer = kOperator;
        });
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        msg::set_presenter(nullptr);
        rt::G_WSP_WSPSKALUJACYKONTROLKI = 1.0;
        std::error_code ec;
        // The overload with an error code does not throw when the folder cannot be removed, so the
        // base TearDown still runs.
        fs::remove_all(home, ec);
        testing::CompanyDb::TearDown();
    }
    void run(const std::string& script) {
        presenter->clear();
        hl->script(script);
        UstawieniaUzytkownika();
    }
    static std::string setting(const char* app, const char* section, const char* key) {
        // The marker tells a setting that is missing from one stored as an empty text.
        return store::get_setting(app, section, key).value_or("<none>");
    }
    static void set(const char* app, const char* section, const char* key, const std::string& v) {
        store::put_setting(app, section, key, v);
    }
    static long long desktop() {
        return sql_int("SELECT Ope_PulpitOperatora FROM YEB.OpeKarty WHERE Ope_GIDNumer = ?", {kOperator});
    }
    std::vector<ULONG> shown() {
        std::vector<ULONG> out;
        for (const auto& m : presenter->shown()) out.push_back(m.number);
        return out;
    }
};

TEST_P(UserSettings, DefaultsThenEveryValueStoredInItsPlace) {
    run("press ?CancelButton\n");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?lTypInterfejsu"].value, "0");
    EXPECT_EQ(s["?lTypInterfejsu:Radio1"].text, "Pasek narzędzi");
    EXPECT_EQ(s["?lTypInterfejsu:Radio2"].text, "Wstążka");
    EXPECT_EQ(s["?lOptionRozmOkien"].value, "1");
    EXPECT_EQ(s["?lUkladTapety"].value, "0");
    EXPECT_EQ(s["?lBrakTapety"].value, "0");
    EXPECT_EQ(s["?lUstawDlaWszystkichModulow"].value, "0");
    EXPECT_EQ(s["?bPulpitOperatora"].value, "0");
    EXPECT_TRUE(s["?lTypInterfejsu"].enabled);
    EXPECT_EQ(setting("YEBQZ", "TypInterfejsu", ""), "<none>");  // cancelled: nothing stored

    run("press ?lTypInterfejsu:Radio1\npress ?lOptionRozmOkien:Radio2\ntype ?sTapetaSciezka " + picture +
        "\npress ?lUkladTapety:Radio3\npress ?bPulpitOperatora\npress ?OkButton\n");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    // An empty key is a place of its own: YEBQZ, UkladTapety with an empty key holds the
    // all-modules switch. It is 0 here, which is why the wallpaper path lies under MOD_A and is
    // missing under YEBQZ. The second radio of the window size gives 1.25 and the third of the
    // layout gives 2.
    struct Stored {
        const char *app, *section, *key, *value;
    } stored[] = {
        {"YEBQZ", "TypInterfejsu", "", "1"},
        {"", "", "ScaleInt", "1.25"},
        {"YEBQZ", "UkladTapety", "", "0"},
        {"MOD_A", "UkladTapety", "TapetaSciezka", picture.c_str()},
        {"MOD_A", "UkladTapety", "UkladTapety", "2"},
        {"MOD_A", "BrakTapety", "BrakTapety", "0"},
        {"YEBQZ", "UkladTapety", "TapetaSciezka", "<none>"},
    };
    for (const auto& v : stored) EXPECT_EQ(setting(v.app, v.section, v.key), v.value) << v.app << "/" << v.section << "/" << v.key;
    EXPECT_EQ(desktop(), 1);
    ASSERT_EQ(shown(), std::vector<ULONG>{2862});
    EXPECT_EQ(presenter->shown()[0].args[0], "Zmiany zostaną wprowadzone po ponownym uruchomieniu systemu.");

    // Read back as stored; saved unchanged, nothing is announced (the scale is compared
    // with what the program runs with).
    rt::G_WSP_WSPSKALUJACYKONTROLKI = 1.25;
    run("press ?OkButton\n");
    s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?lTypInterfejsu"].value, "1");
    EXPECT_EQ(s["?lOptionRozmOkien"].value, "1.25");
    EXPECT_EQ(s["?sTapetaSciezka"].value, picture);
    EXPECT_EQ(s["?bPulpitOperatora"].value, "1");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    EXPECT_TRUE(shown().empty());
}

TEST_P(UserSettings, TheAllModulesSwitchChoosesWhereTheWallpaperLives) {
    set("YEBQZ", "UkladTapety", "", "1");
    set("YEBQZ", "UkladTapety", "TapetaSciezka", "wspolna.png");
    set("YEBQZ", "BrakTapety", "BrakTapety", "1");
    set("MOD_A", "UkladTapety", "TapetaSciezka", "wlasna.png");
    run("press ?CancelButton\n");
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?sTapetaSciezka"].value, "wspolna.png");
    EXPECT_EQ(s["?lBrakTapety"].value, "1");
    // "Brak tapety" on: the path, its button and the layout are off, and back on with it.
    EXPECT_FALSE(s["?sTapetaSciezka"].enabled);
    EXPECT_FALSE(s["?lUkladTapety"].enabled);
    // Both switches start on, so one press turns each of them off. The path was read from the
    // common place, so saving puts "wspolna.png" over "wlasna.png" in the module's own settings.
    run("press ?lBrakTapety\npress ?lUstawDlaWszystkichModulow\npress ?OkButton\n");
    s = hl->snapshot(kTitle);
    EXPECT_TRUE(s["?sTapetaSciezka"].enabled);
    EXPECT_TRUE(s["?ButtonTapeta"].enabled);
    // The switch off: the module's own application takes the values.
    EXPECT_EQ(setting("YEBQZ", "UkladTapety", ""), "0");
    EXPECT_EQ(setting("MOD_A", "UkladTapety", "TapetaSciezka"), "wspolna.png");
    EXPECT_EQ(setting("MOD_A", "BrakTapety", "BrakTapety"), "0");
    // The common entry keeps its 1, although the new 0 went to the module.
    EXPECT_EQ(setting("YEBQZ", "BrakTapety", "BrakTapety"), "1");
}

TEST_P(UserSettings, ACompanyWallpaperLocksTheFieldsAndKeepsTheUsersValues) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.DaneBinarne (DAB_ID, DAB_Nazwa, DAB_Rozszerzenie) VALUES (1, 'firma', 'jpg')"), 0)
        << db::FILEERROR();
    // The link row makes picture 1 the company's wallpaper: DAO_DABId names the DaneBinarne row,
    // whose name and extension the window shows joined as "firma.jpg".
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.DaneObiekty (DAO_DABId, DAO_ObiTyp, DAO_ObiNumer, DAO_ObiLp) VALUES (1, 14400, 0, 0)"),
              0)
        << db::FILEERROR();
    set("MOD_A", "UkladTapety", "TapetaSciezka", "moja.png");
    set("MOD_A", "UkladTapety", "UkladTapety", "1");
    run("press ?lTypInterfejsu:Radio1\npress ?OkButton\n");
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?sTapetaSciezka"].value, "firma.jpg");
    for (const char* c : {"?GroupTlo", "?lBrakTapety", "?ButtonTapeta", "?PromptTapeta", "?sTapetaSciezka", "?lUkladTapety",
                          "?lUstawDlaWszystkichModulow"})
        EXPECT_FALSE(s[c].enabled) << c;
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    EXPECT_EQ(setting("YEBQZ", "TypInterfejsu", ""), "1");
    // The "firma.jpg" on display must not be saved over the user's own path. The wallpaper
    // settings are left alone as a group, so the switch and BrakTapety stay missing, while the
    // interface type is saved as usual.
    EXPECT_EQ(setting("MOD_A", "UkladTapety", "TapetaSciezka"), "moja.png");
    EXPECT_EQ(setting("MOD_A", "UkladTapety", "UkladTapety"), "1");
    EXPECT_EQ(setting("YEBQZ", "UkladTapety", ""), "<none>");
    EXPECT_EQ(setting("MOD_A", "BrakTapety", "BrakTapety"), "<none>");
}

TEST_P(UserSettings, ALockedInterfaceTypeAMissingPictureAndARefusedCard) {
    set("", "TypInterfejsu", "", "1");
    refuse_writes("OpeKarty");
    // The typed path does not exist, so the window asks for a file, and the answer step supplies
    // the one made by SetUp.
    run("type ?sTapetaSciezka /brak/takiego.png\nanswer " + picture + "\npress ?bPulpitOperatora\npress ?OkButton\n");
    auto s = hl->snapshot(kTitle);
    // An interface type stored under the empty application takes the choice away from the user, so
    // the field is off.
    EXPECT_FALSE(s["?lTypInterfejsu"].enabled);
    const auto log = hl->log();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) { return l.find("file Wybierz plik graficzny [Wszystkie pliki (*.*)|*.*]") != std::string::npos; }),
              log.end())
        << ::testing::PrintToString(log);
    // The card could not be written: warned, the rest saved all the same.
    ASSERT_FALSE(presenter->shown().empty());
    EXPECT_TRUE(presenter->shown()[0].standard_warning);
    EXPECT_EQ(presenter->shown()[0].number, 16u);
    EXPECT_EQ(desktop(), 0);
    EXPECT_EQ(setting("MOD_A", "UkladTapety", "TapetaSciezka"), picture);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
}

TEST_P(UserSettings, TheFolderPickerFillsOrKeepsTheText) {
    // The picker writes into this variable. A cancelled choice has to leave it as it was, and the
    // second call starts from that same text.
    CString folder("/stary/folder");
    hl->script("answer cancel\n");
    BROWSEFOLDERWIN(folder);
    EXPECT_EQ(folder, "/stary/folder");
    hl->script("answer /home/dane/wyciągi\n");
    BROWSEFOLDERWIN(folder);
    EXPECT_EQ(folder, "/home/dane/wyciągi");
    const auto log = hl->log();
    EXPECT_EQ(log.back(), "folder Wybierz folder -> /home/dane/wyciągi");
}

// Repeats the TEST_P cases for both engines, using engine_name to name them.
INSTANTIATE_TEST_SUITE_P(Engines, UserSettings, db::testing::both_engines(), testing::engine_name);

}  // namespace
}  // namespace yeb::config
