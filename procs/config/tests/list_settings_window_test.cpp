// The list settings window, driven headless with the configuration library's picker.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/db/sql.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/konf.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/headless.hpp"
#include "procs/config/list_settings.hpp"
#include "procs/config/list_settings_window.hpp"
#include "procs/config/tests/config_db_fixture.hpp"
#include "procs/startup/message_catalogue.hpp"

namespace yeb::config {
namespace {

constexpr const char* kTitle = "Ustawienia wyglądu listy";

// One row of UstawieniaList as the test reads it.
struct Row {
    // The order matters, since the tests fill a Row by position: {1, 16, 10, "Tahoma", 255, 65280}
    // is on, height, size, font and the two colours. The size stands before the font here but
    // after it in the INSERT of row().
    int on = 0, height = 0, size = 0;
    std::string font;
    LONG c1 = 0, c2 = 0;
    bool operator==(const Row&) const = default;
};

class ListSettingsWindow : public testing::CompanyDb {
protected:
    std::shared_ptr<ui::HeadlessBackend> hl = std::make_shared<ui::HeadlessBackend>();
    std::shared_ptr<msg::ScriptedPresenter> presenter = std::make_shared<msg::ScriptedPresenter>();
    void SetUp() override {
        testing::CompanyDb::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        rt::QZAPIACTIVE = 0;
        startup::ZaladujDefinicjeKomunikatow();  // the questions' buttons come from the catalogue
        ext::set_konf_library_path(YEB_KONF_LIB);
        ASSERT_TRUE(ext::load_konf_library());
        ui::set_backend(hl);
        msg::set_presenter(presenter);
        // Positions count from 1 in this order: the tests rely on 2 being "DejaVu Sans" and 3
        // being "Tahoma".
        hl->set_fonts({"Arial CE", "DejaVu Sans", "Tahoma"});
        // A script marks rows 2 and 3 of the picker and expects operators 6 and 7, so a further
        // card could shift them.
        card(5, "ADMIN", "Administrator");
        card(6, "KOWAL", "Kowalski");
        card(7, "NOWAK", "Nowak");
        login(5, true);
    }
    // Runs even when SetUp gave up early. The library path is emptied because one test points it
    // at a file that does not exist, and that setting would outlive the fixture.
    void TearDown() override {
        ui::set_backend(nullptr);
        msg::set_presenter(nullptr);
        ext::set_konf_library_path({});
        testing::CompanyDb::TearDown();
    }
    static void login(LONG op, bool admin) {
        shared::Grupa_konfiguracji::update([&](auto& g) {
            g.OperatorGID.GIDNumer = op;
            g.OperatorAdministrator = admin ? 1 : 0;
        });
    }
    static void card(LONG number, const char* ident, const char* surname) {
        auto& t = db::thread_table<dict::OpeKartyRec>();
        ASSERT_TRUE(t.open());
        t.clear();
        t.rec.Ope_GIDNumer = number;
        t.rec.Ope_Ident = ident;
        t.rec.Ope_Nazwisko = surname;
        ASSERT_TRUE(t.add()) << db::FILEERROR();
    }
    // Writes the row by SQL, past the window, so a test can start from a state of its own choice.
    // Procedure 0 with list 0 is the operator's row for all lists.
    static void row(LONG proc, LONG list, LONG op, const Row& r) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.UstawieniaList (ULT_Procedura, ULT_IDKontrolki, ULT_IDOperatora, "
                              "ULT_Aktywna, ULT_WysWierszy, ULT_Czcionka, ULT_RozmiarCzcionki, ULT_Kolor1, ULT_Kolor2) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {proc, list, op, r.on, r.height, r.font, r.size, r.c1, r.c2}),
                  0)
            << db::FILEERROR();
    }
    // Looks the row up by three fields, which must be set after clear() and before get(). An empty
    // result stands for a missing row and also for a table that did not open.
    static std::optional<Row> stored(LONG proc, LONG list, LONG op) {
        auto& t = db::thread_table<dict::UstawieniaListRec>();
        if (!t.open()) return std::nullopt;
        t.clear();
        t.rec.ULT_Procedura = proc;
        t.rec.ULT_IDKontrolki = list;
        t.rec.ULT_IDOperatora = op;
        if (!t.get(0)) return std::nullopt;
        return Row{t.rec.ULT_Aktywna, t.rec.ULT_WysWierszy, t.rec.ULT_RozmiarCzcionki, t.rec.ULT_Czcionka,
                   t.rec.ULT_Kolor1, t.rec.ULT_Kolor2};
    }
    static long long rows_of(LONG op) {
        return sql_int("SELECT COUNT(*) FROM YEB.UstawieniaList WHERE ULT_IDOperatora = ?", {op});
    }
    // The script has to be queued first, because the call returns only once the window has ended.
    void run(std::vector<ui::Step> steps, const std::string& proc = "10", LONG list = 2, LONG op = 5) {
        hl->script(std::move(steps));
        USTAWIENIALISTY(proc, list, op);
    }
    void run(const std::string& script, const std::string& proc = "10", LONG list = 2, LONG op = 5) {
        run(ui::parse_script(script), proc, list, op);
    }
    std::vector<ULONG> shown() {
        std::vector<ULONG> out;
        for (const auto& m : presenter->shown()) out.push_back(m.number);
        return out;
    }
};

TEST_P(ListSettingsWindow, TheOperatorsAllListsRowIsTakenForTheOpenWindowOnly) {
    row(0, 0, 5, {0, 16, 10, "Tahoma", 255, 65280});
    std::optional<Row> during;
    // The row is read from inside the script, while the window is open, as it is expected to be
    // gone afterwards. The trailing blanks in "10  " must not matter: the row is looked for under
    // procedure 10.
    run({ui::step::call([&](ui::Window&) { during = stored(10, 2, 5); }), ui::step::press("?Close")}, "10  ");
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(*during, (Row{1, 16, 10, "Tahoma", 255, 65280}));  // alternate colouring switched on
    EXPECT_FALSE(stored(10, 2, 5).has_value());                 // closed without "Zatwierdź": gone again
    EXPECT_TRUE(stored(0, 0, 5).has_value());
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?FontsList"].selected, 3);  // the row's font among those offered
    EXPECT_EQ(s["?PANELKolor1"].colours.background, 255);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);

    // Without any row: the built-in look, and the row stays.
    ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.UstawieniaList"), 0);
    run("press ?Close\n", "11", 1);
    // With no row to copy from, the look is height 11, font size 0, no font name, and -1 and
    // 0xF8F8F8 for the colours.
    EXPECT_EQ(stored(11, 1, 5), (Row{1, 11, 0, "", -1, 0xF8F8F8}));
    s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?ULT:WysWierszy"].value, "11");
    EXPECT_TRUE(s["?PANELKolor2"].enabled);
}

TEST_P(ListSettingsWindow, AnAdministratorWritesForTheOperatorsHeNames) {
    run("press ?PANELKolor1\nanswer 0x0000FF\n"
        "press ?ULT:Aktywna\n"
        "type ?ULT:WysWierszy 20\n"
        "select ?FontsList 2\n"
        "tab ?CurrentTab ?TabOperatorzy\n"
        "press ?DolaczOpe\n"
        "mark ?Lista 2\nmark ?Lista 3\npress ?Wybierz\n"  // the picker of the configuration library
        "press ?AcceptButton\n"
        "press ?Close\n");
    // Traced from the script: one press turns the default colouring 1 into 0, 20 is typed, font 2
    // is "DejaVu Sans" and 0xFF is the answer to the colour question. Size 0 and the second colour
    // keep their defaults.
    const Row want{0, 20, 0, "DejaVu Sans", 0xFF, 0xF8F8F8};
    EXPECT_EQ(stored(10, 2, 5), want);
    EXPECT_EQ(stored(10, 2, 6), want);
    EXPECT_EQ(stored(10, 2, 7), want);
    EXPECT_EQ(shown(), std::vector<ULONG>{2862});
    auto s = hl->snapshot(kTitle);
    // Operator 5 is listed without being picked; the two marked ones make three.
    ASSERT_EQ(s["?BrowseOperatorzy"].row_count(), 3);
    EXPECT_EQ(s["?BrowseOperatorzy"].rows[1].field(1), "KOWAL");
    EXPECT_FALSE(s["?PANELKolor1"].enabled);  // colouring off

    // Opened again: the operators come from the list's rows; one detached is deleted.
    presenter->clear();
    presenter->answer(4102, 2);
    // Row 2 is KOWAL, operator 6, as checked above, so his settings row must be gone and operator
    // 7's must stay.
    run("tab ?CurrentTab ?TabOperatorzy\nselect ?BrowseOperatorzy 2\nkey ?BrowseOperatorzy Delete\n"
        "press ?AcceptButton\npress ?Close\n");
    EXPECT_EQ(shown(), (std::vector<ULONG>{4102, 2862}));
    EXPECT_EQ(presenter->shown()[0].args[0], "Czy chcesz usunąć podświetlony rekord?");
    EXPECT_FALSE(stored(10, 2, 6).has_value());
    EXPECT_EQ(stored(10, 2, 7), want);
}

TEST_P(ListSettingsWindow, AnOperatorWhoIsNoAdministratorWritesOnlyHisOwnRow) {
    login(6, false);
    const Row others{1, 14, 9, "Tahoma", 1, 2};
    row(10, 2, 7, others);
    presenter->answer(4102, 4);  // No
    run("type ?ULT:WysWierszy 30\npress ?AcceptButton\npress ?KopiujUstawienia\n", "10", 2, 6);
    auto s = hl->snapshot(kTitle);
    EXPECT_FALSE(s["?TabOperatorzy"].enabled);
    ASSERT_TRUE(stored(10, 2, 6).has_value());
    EXPECT_EQ(stored(10, 2, 6)->height, 30);
    EXPECT_EQ(stored(10, 2, 7), others);  // still in the queue, not written
    // "Zastosuj do wszystkich list" was not confirmed: nothing replaced.
    EXPECT_EQ(rows_of(6), 1);
}

TEST_P(ListSettingsWindow, ApplyingToAllListsReplacesTheRowsInOneTransaction) {
    row(10, 2, 5, {1, 12, 8, "Tahoma", 1, 2});
    row(11, 3, 5, {1, 13, 8, "Tahoma", 1, 2});
    row(0, 0, 5, {1, 14, 8, "Tahoma", 1, 2});
    row(12, 1, 6, {1, 15, 8, "Tahoma", 1, 2});

    // A refused insert: the deletes are undone, every row stays, the window stays open.
    refuse_writes("UstawieniaList", "INSERT");
    presenter->answer(4102, 2);
    run("type ?ULT:WysWierszy 22\npress ?KopiujUstawienia\npress ?Close\n");
    // Operator 5 had three rows. Three again, one of them with its old height 13, shows that the
    // deletes were rolled back and not just that the insert failed.
    EXPECT_EQ(rows_of(5), 3);
    EXPECT_EQ(stored(11, 3, 5)->height, 13);
    ASSERT_EQ(shown(), (std::vector<ULONG>{4102, 14}));
    EXPECT_TRUE(presenter->shown()[1].standard_warning);

    // Lifts the refusal for the second half. PostgreSQL wants the table named when a trigger is
    // dropped, the other engine takes the trigger's schema-qualified name.
    ASSERT_TRUE(db::thread_connection()->exec_script(pg() ? "DROP TRIGGER odmowa_UstawieniaList ON yeb.UstawieniaList"
                                                          : "DROP TRIGGER YEB.odmowa_UstawieniaList"));
    presenter->clear();
    presenter->answer(4102, 2);
    run("type ?ULT:WysWierszy 22\npress ?KopiujUstawienia\n");
    // The three rows give way to a single one under procedure 0 and list 0, which carries the
    // typed height 22.
    EXPECT_EQ(rows_of(5), 1);
    EXPECT_EQ(stored(0, 0, 5)->height, 22);
    EXPECT_EQ(rows_of(6), 1);  // another operator's rows are not touched
    EXPECT_EQ(shown(), (std::vector<ULONG>{4102, 2862}));
    EXPECT_EQ(presenter->shown()[0].args[0], "Czy chcesz zmienić ustawienia wyglądu dla wszystkich list?");
}

TEST_P(ListSettingsWindow, TheEditorTheMissingLibraryAndTheCompletingEvent) {
    // The editor of the configuration library changes the highlighted operator's card.
    run("tab ?CurrentTab ?TabOperatorzy\nselect ?BrowseOperatorzy 1\npress ?ZmienOpe\n"
        "type ?Ope:Nazwisko Główny\npress ?Zapisz\nevent 549\n");
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.OpeKarty WHERE Ope_Nazwisko = ?", {"Główny"}), 1);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);  // ended by event 549

    // Set only after the first run, which needed the real library. The new path must take effect
    // although SetUp has already loaded that library.
    ext::set_konf_library_path("/nie/ma/libyeb_konf.so");
    run("tab ?CurrentTab ?TabOperatorzy\nselect ?BrowseOperatorzy 1\npress ?ZmienOpe\npress ?Close\n");
    ASSERT_EQ(shown(), std::vector<ULONG>{1020});
    // The message carries an error code, the routine asked for and the library's name, which is
    // YEB_KONF.dll although the configured path names another file.
    EXPECT_EQ(presenter->shown()[0].args[0], "126");
    EXPECT_EQ(presenter->shown()[0].args[1], "OPEEDYCJA@F");
    EXPECT_EQ(presenter->shown()[0].args[2], "YEB_KONF.dll");
}

INSTANTIATE_TEST_SUITE_P(Engines, ListSettingsWindow, db::testing::both_engines(), testing::engine_name);

}  // namespace
}  // namespace yeb::config
