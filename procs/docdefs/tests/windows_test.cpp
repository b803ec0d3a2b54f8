// The stock and reservations window and the definition diagnostics window, headless, over
// the fixture company.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/headless.hpp"
#include "procs/docdefs/debug_window.hpp"
#include "procs/docdefs/stock_window.hpp"
#include "procs/docdefs/tests/definitions_fixture.hpp"
#include "shared/configuration_group.hpp"

using namespace yeb;
using namespace yeb::docdefs;
using yeb::docdefs::testing::DefinitionsDb;

namespace {

// Amount cells arrive padded with blanks. Leading ones are dropped here and trailing ones by clip,
// so "  75,0000" compares equal to "75,0000"; a cell of blanks alone gives an empty text.
std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : std::string(text::clip(s.substr(b)));
}

// The number formatter, the UI backend and QZAPIACTIVE belong to the process, not to the test, so
// whatever SetUp changes in them TearDown has to set again, or the next test would inherit it.
class Windows : public DefinitionsDb {
protected:
    void SetUp() override {
        // Saved before the base set-up, because gtest runs TearDown even when that set-up skips or
        // fails, and TearDown then needs a formatter to put back.
        installed_formatter_ = document_number_formatter();
        DefinitionsDb::SetUp();
        // Without a usable database the inserts below would only add a second failure, so the rest
        // of the set-up is left out.
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 1; });
        rt::QZAPIACTIVE = 0;
        hl = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl);
        // Item 10: 100 and later 20 more in warehouse 1, 50 in warehouse 3; reservations 501
        // (node 2's, 20 left) and 502 (5 left) in warehouse 1, 503 (node 2's) in warehouse 3.
        sql("INSERT INTO YEB.TwrZasoby (TwZ_TwrNumer, TwZ_MagNumer, TwZ_Data, TwZ_Ilosc) VALUES "
            "(10, 1, 1000, " + units("100") + "), (10, 1, 5000, " + units("20") + "), (10, 3, 1000, " +
            units("50") + ");"
            "INSERT INTO YEB.Rezerwacje (Rez_GIDTyp, Rez_GIDFirma, Rez_GIDNumer, Rez_ZrdTyp, Rez_ZrdFirma, "
            "Rez_ZrdNumer, Rez_FrsID, Rez_TwrNumer, Rez_MagNumer, Rez_Ilosc, Rez_Zrealizowano) VALUES "
            "(2576, 1, 501, 2576, 1, 501, 2, 10, 1, " + units("30") + ", " + units("10") + "), "
            "(2592, 1, 502, 960, 1, 200, 3, 10, 1, " + units("5") + ", 0), "
            "(2576, 1, 503, 2576, 1, 503, 2, 10, 3, " + units("8") + ", 0), "
            "(2576, 1, 504, 2576, 1, 504, 2, 10, 3, " + units("8") + ", " + units("8") + ");");
    }
    void TearDown() override {
        // The library's own formatter: a later test of this process finds it as a fresh one does.
        set_document_number_formatter(installed_formatter_);
        // Undone in the reverse order of SetUp: the backend and the flag first, the database of
        // the base class last.
        ui::set_backend(nullptr);
        rt::QZAPIACTIVE = 1;
        DefinitionsDb::TearDown();
    }
    // A DECIMAL(15,4) literal as each engine keeps it.
    std::string units(const std::string& whole) const { return pg() ? whole : whole + "0000"; }

    // Scripted before the procedure under test is called, since the call returns only after the
    // window has closed. The controls are then read from the snapshot kept under the window's
    // title.
    std::shared_ptr<ui::HeadlessBackend> hl;
    DocumentNumberFormatter installed_formatter_;
};

// At date 2000 the delivery dated 5000 does not count, so warehouse 1 has 100. Its reservations
// leave 30 - 10 = 20 and 5, and 100 - 25 = 75 is expected on both of its rows. Warehouse 3 has 50
// - 8 = 42.
TEST_P(Windows, StockAndReservationsOfAnItem) {
    hl->script("press ?Cancel\n");
    DokTwrStanyRez(shared::TGID{16, 1, 10, 0}.to_string(), "Towar 10", 2000, 2, 0, 2033, 0, 0);
    const auto s = hl->snapshot("Stany rezerwacji wszystkich [Towar 10]");
    const auto& l = s["?BrowseQueue"];
    ASSERT_EQ(l.row_count(), 3);  // 504 has nothing left
    struct Expected {
        const char* code;
        const char* stock;
        const char* left;
        const char* reserved;
        const char* remaining;
        const char* document;
        std::int32_t colour;
    };
    const Expected rows[] = {
        {"MAG1", "100,0000", "75,0000", "30,0000", "20,0000", "Rezerwacja ręczna", 0xFF0000},
        {"MAG1", "100,0000", "75,0000", "5,0000", "5,0000", "Brak dokumentu", -1},  // 960:1:200 is no header
        {"MAG3", "50,0000", "42,0000", "8,0000", "8,0000", "Rezerwacja ręczna", 0xFF0000},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l.rows[i].field(1), rows[i].code);
        EXPECT_EQ(trimmed(l.rows[i].field(2)), rows[i].stock) << i;
        EXPECT_EQ(trimmed(l.rows[i].field(3)), rows[i].left) << i;
        EXPECT_EQ(trimmed(l.rows[i].field(4)), rows[i].reserved) << i;
        EXPECT_EQ(trimmed(l.rows[i].field(5)), rows[i].remaining) << i;
        EXPECT_EQ(l.rows[i].field(6), rows[i].document) << i;
        EXPECT_EQ(l.rows[i].colours.text, rows[i].colour) << i;
    }
    EXPECT_EQ(l.rows[1].colours.background, 16316664);  // every second row striped
    EXPECT_EQ(l.rows[0].colours.background, -1);
    // Warehouse 1 counts once; warehouse 3 is not allowed at node 2.
    EXPECT_EQ(trimmed(s["?lRezWszystkie"].value), "25,0000");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
}

// Replaces the formatter to show where the document column gets its text, and repeats the call
// with date 0 and with an item that has no rows.
TEST_P(Windows, DocumentNumbersAndAnItemWithoutReservations) {
    // Returning 0 means the text was filled in; a non-zero result leaves the window to show "Brak
    // dokumentu". Reservation 502, whose source is 960:1:200, therefore gains a number, while 501
    // loses the text it has under the library's own formatter.
    set_document_number_formatter([](const shared::TGID& g, std::string& text) -> LONG {
        if (g.GIDTyp != 960) return 1;
        text = "ZS-200/2026";
        return 0;
    });
    hl->script("press ?Cancel\n");
    DokTwrStanyRez(shared::TGID{16, 1, 10, 0}.to_string(), "", 0, 2, 0, 2033, 0, 0);
    const auto today = hl->snapshot("Stany rezerwacji wszystkich []");
    const auto& l = today["?BrowseQueue"];
    ASSERT_EQ(l.row_count(), 3);
    EXPECT_EQ(l.rows[0].field(6), "Brak dokumentu");
    EXPECT_EQ(l.rows[1].field(6), "ZS-200/2026");
    EXPECT_EQ(trimmed(l.rows[0].field(2)), "120,0000");  // today: both deliveries

    // The first script ended with its window, so the second window needs one of its own.
    hl->script("press ?Cancel\n");
    DokTwrStanyRez(shared::TGID{16, 1, 11, 0}.to_string(), "x", 0, 2, 0, 2033, 0, 0);
    const auto s = hl->snapshot("Stany rezerwacji wszystkich [x]");
    // An item without reservations still opens the window, with an empty list and a total of zero
    // rather than a blank.
    EXPECT_EQ(s["?BrowseQueue"].row_count(), 0);
    EXPECT_EQ(trimmed(s["?lRezWszystkie"].value), "0,0000");
}

TEST_P(Windows, DiagnosticsWithoutCallerLists) {
    auto& block = shared::Grupa_KonfiguracjiThread::current().Definicja;
    // A pattern that is neither zero nor a real definition makes a cleared or partly restored
    // block show up in the comparison at the end. `before` is a copy, while `block` stays a
    // reference to the thread's live data.
    block.fill(0x5A);
    const auto before = block;
    // The setting's name is typed in lower case and still finds SERIADOMYSLNA, so the lookup
    // ignores case. The value appears only after the second ?Przelicz.
    hl->script("press ?Przelicz\n"
               "type ?cNazwaZmiennej seriadomyslna\n"
               "press ?Przelicz\n"
               "press ?CzyPrawoEdycji\n"
               "press ?CzyPrawo\n"
               "press ?OkButton\n");
    DOKDEBUG({}, std::nullopt, {}, 1, 0, 2033, std::nullopt, std::nullopt);
    const auto s = hl->snapshot("Definiowanie dokumentów - debug");
    EXPECT_TRUE(s["?BrowseQueue"].enabled);
    ASSERT_EQ(s["?BrowseQueue"].row_count(), 1);
    EXPECT_EQ(s["?BrowseQueue"].rows[0].field(1), "MAG1");
    EXPECT_FALSE(s["?BrowseQueue:Serie"].enabled);
    EXPECT_EQ(s["?BrowseQueue:Serie"].row_count(), 0);
    EXPECT_TRUE(s["?lStanDokumentu"].hidden);   // no state given
    EXPECT_TRUE(s["?StanRezerwacji"].hidden);   // not an item
    EXPECT_EQ(s["?sWartoscZmiennej"].value, "A");
    const auto& settings = s["?BrowseQueueParametry"];
    // An exact count: a change in the number of settings the window lists has to be made here too.
    ASSERT_EQ(settings.row_count(), 212);
    EXPECT_EQ(settings.rows[1].fields, (std::vector<std::string>{"SERIADOMYSLNA", "A"}));
    // Found by name, so that the check does not depend on the setting's position. The assertion
    // below must come before the iterator is used, as end() cannot be dereferenced.
    const auto mag = std::find_if(settings.rows.begin(), settings.rows.end(),
                                  [](const auto& r) { return r.field(1) == "MAGZGID"; });
    ASSERT_NE(mag, settings.rows.end());
    EXPECT_EQ(mag->field(2), "208:1:1:0");
    EXPECT_EQ(s["?lPrawoEdy"].value, "1");   // the root's right, a document using no warehouse
    EXPECT_EQ(s["?lPrawoWyst"].value, "0");  // the root has no series
    // The thread's block is its own again once the window closes.
    EXPECT_EQ(block, before);
    // The same response that ?Cancel leaves in the reservations window, though this script closes
    // with ?OkButton.
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
}

// The caller's warehouse list starts with one stale entry: refilling gives 2 entries where
// appending would give 3.
TEST_P(Windows, DiagnosticsFillTheCallersListsAndReadNames) {
    MozliweMagazynyQueue magazyny;
    magazyny.entries.resize(1);
    magazyny.entries[0].SKOD = "OLD";
    T_G_SPR_QSERIE serie;
    std::vector<std::string> seen;
    // Script text cannot read a control, so call steps are added to the parsed ones. They run
    // while the window is open and catch values that later steps overwrite and the final snapshot
    // no longer shows.
    auto steps = ui::parse_script("press ?Przelicz\ntype ?cNazwaZmiennej NoSuchSetting\ntype ?sWartoscZmiennej kept\n"
                                  "press ?Przelicz\n");
    steps.push_back(ui::step::call([&](ui::Window& w) {
        seen.push_back(w["?sWartoscZmiennej"].value);
        seen.push_back(std::to_string(w["?BrowseQueue"].row_count()));
        seen.push_back(std::to_string(w["?BrowseQueue:Serie"].row_count()));
    }));
    // The second lookup uses a name that exists, so this time the typed "kept" has to give way to
    // the setting's value.
    steps.push_back(ui::step::type("?cNazwaZmiennej", "CENTRAWSPOLNE"));
    steps.push_back(ui::step::press("?Przelicz"));
    steps.push_back(ui::step::call([&](ui::Window& w) { seen.push_back(w["?sWartoscZmiennej"].value); }));
    steps.push_back(ui::step::press("?OkButton"));
    hl->script(std::move(steps));
    // The state passed last is 0, which still counts as given: ?lStanDokumentu is shown here and
    // hidden when the argument is absent.
    DOKDEBUG({&magazyny}, std::nullopt, {&serie}, 2, 0, 2033, shared::TGID{16, 1, 10, 0}.to_string(), 0);
    // Three values from the first call step and one from the second. Asserted before indexing, and
    // proof that both steps ran.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "kept");  // a name no setting has leaves the text
    EXPECT_EQ(seen[1], "2");
    EXPECT_EQ(seen[2], "2");
    // Compared untrimmed: the leading blank is part of the expected value.
    EXPECT_EQ(seen[3], " 2,4");
    EXPECT_EQ(magazyny.entries.size(), 2u);  // refilled, not appended to
    EXPECT_EQ(serie.entries.size(), 2u);     // A and B: never a branch series
    const auto s = hl->snapshot("Definiowanie dokumentów - debug");
    EXPECT_FALSE(s["?StanRezerwacji"].hidden);
    EXPECT_FALSE(s["?lStanDokumentu"].hidden);
}

// Runs each test above once per engine; in this fixture units() is where the engines' literals
// differ.
INSTANTIATE_TEST_SUITE_P(Engines, Windows, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
