// List appearance per operator, dictionary colours and list columns.
#include <gtest/gtest.h>

#include "platform/db/sql.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/ext/global_queues.hpp"
#include "platform/ui/window.hpp"
#include "procs/config/list_settings.hpp"
#include "procs/config/tests/config_db_fixture.hpp"

namespace yeb::config {
namespace {

using testing::CompanyDb;

// Each test gets a company database on the engine given as its parameter, together with an open
// window whose list the settings are applied to.
class ListSettings : public CompanyDb {
protected:
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or a failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before anything relies on the database.
        if (IsSkipped() || HasFatalFailure()) return;
        // The queue is global and serves as the colour cache, so colours left by another test
        // would answer in place of the database.
        ext::global_queue("OQZKOLORY")->free();
        window_ = std::make_unique<ui::Window>("Lista");
        // Added before the list, which makes the list control number 2, as kList says. The last
        // test also uses it as a control without columns.
        window_->add(ui::ControlKind::Button, "?Zamknij");
        auto& l = window_->add(ui::ControlKind::List, "?Lista");
        l.font.name = "Arial";
        l.font.size = 9;
        // The number beside each text is the field the column shows: field 7 is in the third
        // column, field 4 in the first.
        l.columns = {{"A", 4}, {"B", 2}, {"C", 7}, {"D", 1}, {"E", 3}};
        window_->open();
    }
    void TearDown() override {
        // Also reached when SetUp returned early; resetting an empty pointer does nothing.
        window_.reset();
        ext::global_queue("OQZKOLORY")->free();
        CompanyDb::TearDown();
    }

    static void settings_row(LONG proc, LONG list, LONG op, int on, int height, const std::string& font, int size,
                             LONG c1, LONG c2) {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // without the row.
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.UstawieniaList (ULT_Procedura, ULT_IDKontrolki, ULT_IDOperatora, "
                              "ULT_Aktywna, ULT_WysWierszy, ULT_Czcionka, ULT_RozmiarCzcionki, ULT_Kolor1, ULT_Kolor2) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {proc, list, op, on, height, font, size, c1, c2}),
                  0);
    }
    static void structure(LONG id, LONG predefined) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.SlownikiStruktura (SLS_ID, SLS_Predefiniowany) VALUES (?, ?)",
                              {id, predefined}),
                  0);
    }
    // n1 and n2 in ten-thousandths, as the DECIMAL(15,4) columns hold them.
    static void entry(LONG id, LONG sls, LONG predefined, LONG l1, LONG l2, LONG l3 = 0, std::int64_t n1 = 0,
                      std::int64_t n2 = 0) {
        // The scaled parameters carry four decimal places, so 995000 is stored as 99.5.
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Slowniki (SLW_ID, SLW_SLSId, SLW_Predefiniowany, "
                              "SLW_WartoscL1, SLW_WartoscL2, SLW_WartoscL3, SLW_WartoscN1, "
                              "SLW_WartoscN2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                              {id, sls, predefined, l1, l2, l3, db::Param::scaled(n1, 4), db::Param::scaled(n2, 4)}),
                  0)
            << db::FILEERROR();
    }

    ui::Control& list() { return (*window_)["?Lista"]; }
    static constexpr LONG kList = 2;  // the list's control number
    std::unique_ptr<ui::Window> window_;
};

TEST_P(ListSettings, TheListsOwnRowThenTheOperatorsRowThenTheBuiltInLook) {
    settings_row(10, 2, 5, 0, 16, "Tahoma", 12, 255, 65280);
    // Procedure 0 and list 0 make this the operator's row for all lists. It is used when the list
    // has no row of its own, as for list 3 of procedure 10.
    settings_row(0, 0, 5, 1, 14, "Verdana", 10, 100, 200);
    struct Case {
        std::string proc;
        LONG list, op;
        BYTE on;
        int height;
        std::string font;
        int size;
        LONG c1, c2;
    } cases[] = {
        {"10", 2, 5, 0, 16, "Tahoma", 12, 255, 65280},
        {"10   ", 2, 5, 0, 16, "Tahoma", 12, 255, 65280},  // trailing blanks: still procedure 10
        {"10", 3, 5, 1, 14, "Verdana", 10, 100, 200},     // no own row: the operator's row for all lists
        {"77", 1, 5, 1, 14, "Verdana", 10, 100, 200},
        {"10", 2, 6, 1, 11, "Arial", 9, -1, 0xF8F8F8},    // no rows at all: font untouched
    };
    for (const auto& c : cases) {
        // All cases share one control, so height and font are set back each time. The last case
        // relies on it, since it expects the font just as it was.
        list().row_height = 0;
        list().font = {"Arial", 9, 0};
        // No case expects 7, so a colour that was not written would show, even where the expected
        // one is -1.
        LONG k1 = 7, k2 = 7;
        // The result is the row's ULT_Aktywna, or 1 when no row is found.
        EXPECT_EQ(USTAWLISTE(c.proc, c.list, c.op, kList, k1, k2), c.on) << c.proc << "/" << c.list << "/" << c.op;
        EXPECT_EQ(list().row_height, c.height) << c.proc << "/" << c.list << "/" << c.op;
        EXPECT_EQ(list().font.name, c.font);
        EXPECT_EQ(list().font.size, c.size);
        EXPECT_EQ(k1, c.c1);
        EXPECT_EQ(k2, c.c2);
    }
}

TEST_P(ListSettings, ARefusedFrameLeavesControlAndColoursAlone) {
    // This row would change the height, the font and both colours, so finding them as they were
    // shows that the refusal stopped the work before it was applied.
    settings_row(10, 2, 5, 0, 16, "Tahoma", 12, 255, 65280);
    frame::refuse("UstawListe", true);
    LONG k1 = 7, k2 = 8;
    // The row says 0, so the 1 does not come from it: it is the answer given when the frame is
    // refused.
    EXPECT_EQ(USTAWLISTE("10", 2, 5, kList, k1, k2), 1);
    EXPECT_EQ(k1, 7);
    EXPECT_EQ(k2, 8);
    EXPECT_EQ(list().row_height, 0);
    EXPECT_EQ(list().font.name, "Arial");
}

TEST_P(ListSettings, ACallerWalkingTheTableIsNotDisturbed) {
    settings_row(1, 1, 5, 1, 12, "A", 8, 1, 2);
    settings_row(2, 1, 5, 1, 13, "B", 8, 3, 4);
    settings_row(3, 1, 5, 1, 14, "C", 8, 5, 6);
    // The reference is to the thread's own table, whose record and position the called procedure
    // could move under the caller.
    auto& t = db::thread_table<dict::UstawieniaListRec>();
    ASSERT_NE(db::open_table<dict::UstawieniaListRec>(), nullptr);
    t.set(0);
    ASSERT_TRUE(t.next());
    ASSERT_EQ(t.rec.ULT_Procedura, 1);
    LONG k1 = 0, k2 = 0;
    USTAWLISTE("3", 1, 5, kList, k1, k2);
    // The colour 5 comes from the third row, so the procedure did read the table during the
    // caller's walk.
    EXPECT_EQ(k1, 5);
    EXPECT_EQ(t.rec.ULT_Procedura, 1);
    EXPECT_EQ(t.rec.ULT_Czcionka, "A");
    // The walk goes on from row 1 to row 2. Had the position been left at the row of procedure 3,
    // there would be no such next row.
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.ULT_Procedura, 2);
}

TEST_P(ListSettings, DictionaryColoursByKind) {
    // Kinds 32, 16, 4185 and 5104 are looked up through the structures predefined as 14, 117, 96
    // and 127, other kinds through the one that bears the kind's own number.
    structure(1, 14);
    structure(2, 117);
    structure(3, 96);
    structure(4, 127);
    structure(5, 4176);
    structure(6, 4184);
    entry(11, 1, 0, 111, 112, 113);       // kind 32: first and third texts
    entry(21, 2, 0, 211, 212);              // kind 16
    entry(31, 3, 0, 311, 312);              // kind 4185
    entry(41, 4, 0, 411, 412, 0, 995000, 2000000);  // kind 5104: the range 99.5-200 holds the id
    entry(51, 5, 777, 511, 512);            // any other kind: the predefined entry
    entry(61, 6, 0, 611, 612);              // by entry id within structure 4184
    // With by_id set the id is that of the entry itself. Otherwise its meaning depends on the
    // kind: for 5104 it is a value to be found in a range, so 150 and the upper end 200 match,
    // while 99 lies below 99.5 and 250 above the range.
    struct Case {
        SHORT kind;
        LONG id;
        BYTE by_id;
        LONG normal, selected;
    } cases[] = {
        {32, 11, 0, 111, 113}, {-32, 11, 0, 111, 113}, {16, 21, 0, 211, 212},  {4185, 31, 0, 311, 312},
        {5104, 150, 0, 411, 412}, {5104, 200, 0, 411, 412}, {5104, 99, 0, -1, -1}, {5104, 250, 0, -1, -1}, {4176, 777, 0, 511, 512},
        {4184, 61, 1, 611, 612},  // by id: 4184 stays, the structure's predefined kind
        {4184, 888, 0, -1, -1},   // bit 8: asked as 4176, no such predefined entry
    };
    for (const auto& c : cases) {
        // Names of colours are taken without regard to case, hence the mixed spelling in these
        // calls.
        EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(c.kind, c.id, "NORMALFG", c.by_id), c.normal) << c.kind << "/" << c.id;
        EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(c.kind, c.id, "selectedfg", c.by_id), c.selected) << c.kind << "/" << c.id;
        // Dictionary entries bring no backgrounds, so these give -1, the same answer as for an
        // unknown name.
        EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(c.kind, c.id, "NormalBG", c.by_id), -1);
        EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(c.kind, c.id, "INNY", c.by_id), -1);
    }
}

TEST_P(ListSettings, TheCacheAnswersWithoutTheDatabase) {
    structure(5, 4176);
    entry(51, 5, 777, 511, 512);
    // 4184 has the bit of value 8 and is no exception: it is asked, and cached, as 4176.
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(4184, 777, "NORMALFG", 0), 511);
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(4185, 777, "NORMALFG", 0), -1);  // 4185 stays: its structure 96 is empty
    // With the entries gone, a right answer can come from the cache alone.
    ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Slowniki", {}), 0);
    // SELECTEDFG was not asked for before the delete, so the first question must have cached the
    // whole row. It was asked as 4184, and 4184 less 8 is 4176, the kind used here.
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(4176, 777, "SELECTEDFG", 0), 512);
    entry(777, 3, 0, 1, 2);  // now the query would find it
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(4185, 777, "NORMALFG", 0), -1);  // a failed query is cached too

    // An entry the session's load brought, with backgrounds of its own.
    ext::global_queue("OQZKOLORY")->add(colour_row({20, 5, 1, 2, 3, 4}));
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(-20, 5, "NORMALBG", 1), 2);  // the sign does not count
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(20, 5, "SELECTEDBG", 0), 4);
    EXPECT_EQ(ODCZYTAJKOLORZESLOWNIKA(20, 5, "normalfg", 0), 1);
}

TEST_P(ListSettings, TheColumnThatShowsAField) {
    EXPECT_EQ(PODAJPOZYCJEKOLUMNYNALISCIE(kList, 7), 3);
    EXPECT_EQ(PODAJPOZYCJEKOLUMNYNALISCIE(kList, 4), 1);
    // No match gives the number of columns plus one, here 5 + 1.
    EXPECT_EQ(PODAJPOZYCJEKOLUMNYNALISCIE(kList, 9), 6);  // 5 columns, none for the field
    // By the same rule no columns at all give 0 + 1. A result of 1 can thus also mean that nothing
    // was found.
    EXPECT_EQ(PODAJPOZYCJEKOLUMNYNALISCIE(1, 4), 1);      // a button has no columns
}

// Every test above runs once per engine, so the SQL in the helpers has to suit both.
INSTANTIATE_TEST_SUITE_P(Engines, ListSettings, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::config
