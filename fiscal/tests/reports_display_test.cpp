// Reports with and without a period, the report-period window, the VAT table and
// payment-form names from the database, the cash drawer and the customer display.
#include <gtest/gtest.h>

#include <algorithm>

#include "fiscal/drawer_display.hpp"
#include "fiscal/reports.hpp"
#include "fiscal/state.hpp"
#include "fiscal/tests/fiscal_fixture.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/headless.hpp"
#include "procs/startup/database_checks.hpp"

namespace {

using namespace fistest;
using yeb::exports::Arg;
namespace fis = yeb::fis;
namespace ui = yeb::ui;

// Fixture that adds a headless window back-end to the workstation, so tests can script the
// report-period window and read its log. The helpers call exports by their decorated names with
// Arg lists, as an outside caller would, instead of the C++ functions behind them.
class Printer : public Workstation {
public:
    std::shared_ptr<ui::HeadlessBackend> window;

    void SetUp() override {
        Workstation::SetUp();
        window = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(window);
        yeb::msg::set_presenter(presenter);
    }
    void TearDown() override {
        // The back-end and the program version are set through free functions and outlive the
        // fixture object, so they are withdrawn here. Otherwise the version 2031 set by the
        // display test would still hold in the next test.
        ui::set_backend(nullptr);
        yeb::startup::set_program_version(std::nullopt);
        Workstation::TearDown();
    }
    // Sets up the chosen printer, runs fiskalny() and only then clears the device and the
    // messages, so a test counts nothing but its own actions. Tests call printer() first, so that
    // fiskalny() already meets the scripted device. The return type is void because ASSERT_EQ
    // needs it.
    void start(bool object) {
        if (object) object_printer();
        else legacy_printer();
        ASSERT_EQ(fiskalny(), 0);
        fe::reset(paths);
        presenter->clear();
    }
    // The export works on the caller's queue through the address in Arg::object. The rows are
    // copied out as pairs so that EXPECT_EQ can compare whole lists.
    static std::vector<std::pair<int, std::string>> reports(fis::DF_REPORT_QUEUE& q) {
        std::vector<Arg> a;
        a.push_back(Arg::object(&q));
        fis("DF_POBIERZ_RAPORTY@F15DF_REPORT_QUEUE", std::move(a));
        std::vector<std::pair<int, std::string>> out;
        for (const auto& r : q.rows) out.emplace_back(r.NR, r.NAZWA);
        return out;
    }
    static void run_report(int number, std::optional<yeb::LONG> from, std::optional<yeb::LONG> to) {
        std::vector<Arg> a;
        a.push_back(Arg(number));
        // A missing date travels as an omitted argument, not as day 0, because omission is what
        // makes a period report open the window.
        a.push_back(from ? Arg(*from) : Arg::omitted());
        a.push_back(to ? Arg(*to) : Arg::omitted());
        fis("DF_WYKONAJ_RAPORT@FUCOLOL", std::move(a));
    }
    const fe::Entry* last(const char* name) {
        // The journal copy is static because the returned pointer points into it. The next call of
        // last() replaces the copy, so a pointer is good only until then.
        static std::vector<fe::Entry> j;
        j = journal();
        auto it = std::find_if(j.rbegin(), j.rend(), [&](const fe::Entry& e) { return e.name == name; });
        return it == j.rend() ? nullptr : &*it;
    }
};

TEST_F(Printer, ReportListOnBothBackEnds) {
    fis::DF_REPORT_QUEUE q;
    // This row tells an untouched queue from an emptied one. It also shows below that a successful
    // call replaces old rows instead of appending to them.
    q.rows.push_back({9, "stary"});
    // Not active: the caller's queue is left as it was.
    EXPECT_EQ(reports(q), (std::vector<std::pair<int, std::string>>{{9, "stary"}}));
    start(true);
    EXPECT_EQ(reports(q), (std::vector<std::pair<int, std::string>>{{1, "Raport dobowy"}, {2, "Raport szczegółowy"}}));

    // Legacy: up to the first report without a name; a printer naming every number gives 255.
    fis::reset_library_state();
    // The fourth name is empty, so the list stops at three and number 5 is not reached although it
    // has a name. The third name has 40 letters and comes back cut to 30.
    printer("reports", "Dobowy:0;Okresowy:1;" + std::string(40, 'N') + ":0;:0;Piąty:1");
    start(false);
    auto three = reports(q);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2], (std::pair<int, std::string>{3, std::string(30, 'N')}));
    fis::reset_library_state();
    std::string all;
    // Builds R1:0;R2:0 and so on up to R300:0, more names than the list may hold; the last row
    // returned must be number 255.
    for (int i = 1; i <= 300; ++i) all += (i > 1 ? ";R" : "R") + std::to_string(i) + ":0";
    printer("reports", all);
    start(false);
    auto every = reports(q);
    ASSERT_EQ(every.size(), 255u);
    EXPECT_EQ(every.back().first, 255);
}

// One call of the report export: from and to say which dates the caller passes, daily and period
// how many reports of each sort the device must have printed afterwards.
struct ReportCase {
    const char* name;
    bool object;
    int number;
    bool from, to;
    const char* script;  // the window's steps; nullptr: no window may open
    int daily, period;
};

// Daily reports without dates, period reports with the caller's dates or those of the
// window; a number beyond the list, a cancelled window and an open receipt print nothing.
TEST_F(Printer, RunningReports) {
    const yeb::LONG from = yeb::time::day_number(2026, 3, 5), to = yeb::time::day_number(2026, 4, 30);
    // A daily report ignores dates even when both are given. A period report needs both; with one
    // or none the window opens, and leaving it by cancel or by the posted event 280 prints
    // nothing.
    const ReportCase cases[] = {
        {"object daily", true, 1, false, false, nullptr, 1, 0},
        {"object period, both dates", true, 2, true, true, nullptr, 0, 1},
        {"object period, one date: window", true, 2, true, false, "press ?OK", 0, 1},
        {"object period, window cancelled", true, 2, false, false, "press ?Anuluj", 0, 0},
        {"object period, forced log-out", true, 2, false, false, "post 280", 0, 0},
        {"object number beyond the list", true, 3, true, true, nullptr, 0, 0},
        {"legacy daily", false, 1, true, true, nullptr, 1, 0},
        {"legacy period, both dates", false, 2, true, true, nullptr, 0, 1},
        {"legacy period, typed dates", false, 3, false, false,
         "type ?Poczatek 2026-03-05\ntype ?Koniec 2026-04-30\npress ?OK", 0, 1},
        {"legacy number 0", false, 0, false, false, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fis::reset_library_state();
        start(c.object);
        // The window's log grows through the whole loop, so each case compares the count of
        // openings before and after its call.
        auto opens = [&] {
            auto log = window->log();
            return std::count(log.begin(), log.end(), "open Wybierz okres dla raportu");
        };
        const auto opened_before = opens();
        if (c.script) window->script(std::string(c.script));
        run_report(c.number, c.from ? std::optional(from) : std::nullopt, c.to ? std::optional(to) : std::nullopt);
        fe::State d = device();
        EXPECT_EQ(d.daily_reports, c.daily);
        EXPECT_EQ(d.period_reports, c.period);
        // A script means exactly one opening and no script means none. The script must also be
        // used up, which shows that the window really took those steps.
        EXPECT_EQ(opens() - opened_before, c.script ? 1 : 0);
        EXPECT_TRUE(window->script_done());
        if (c.period == 0) continue;
        // The journal shows what reached the device. The legacy call has one argument before the
        // dates, so they stand at 1 and 2 there, but at 0 and 1 for the driver object.
        const fe::Entry* e = last(c.object ? "WykonajRaportOkresowy" : "FP_DOREPORT");
        ASSERT_NE(e, nullptr);
        std::size_t at = c.object ? 0 : 1;
        // Dates passed by the caller and dates typed in the window must give the same texts: day
        // 2026-03-05 becomes 05/03/2026. In the case with a single date the other branch applies,
        // since the window starts from its own defaults and does not take over the caller's date.
        if ((c.from && c.to) || (c.script && std::string(c.script).find("type") != std::string::npos)) {
            EXPECT_EQ(e->args.at(at).value, "05/03/2026");
            EXPECT_EQ(e->args.at(at + 1).value, "30/04/2026");
        } else {
            // The window starts at the first day of the month and today.
            EXPECT_EQ(e->args.at(at).value, yeb::num::format_date(yeb::time::day_number(
                                                yeb::time::civil_date(kToday).year,
                                                yeb::time::civil_date(kToday).month, 1), "d06"));
            EXPECT_EQ(e->args.at(at + 1).value, yeb::num::format_date(kToday, "d06"));
        }
        if (!c.object) {
            // Eleven places hold the ten characters of 05/03/2026 and one more.
            EXPECT_EQ(e->args.at(1).width, 11);
        }
    }
    // Inside a receipt no report runs.
    fis::reset_library_state();
    start(false);
    {
        // OtworzSterownik() opens the receipt under the state lock. The block releases the lock
        // before the report export is called.
        auto lock = fis::lock_state();
        fis::OtworzSterownik();
    }
    run_report(1, std::nullopt, std::nullopt);
    EXPECT_EQ(device().daily_reports, 0);
}

// The window answers 0 with both texts only after OK; GLOBALRESPONSE is 2 on leaving.
TEST_F(Printer, ReportPeriodWindow) {
    // The values x and y are marks: they must be replaced after OK and must survive when the
    // window is closed without it.
    yeb::CString from = "x", to = "y";
    // 2026-13-40 is no date, so the first OK does not end the window and the script can type
    // again. The second OK accepts 2026-12-31.
    window->script("type ?Koniec 2026-13-40\npress ?OK\ntype ?Koniec 2026-12-31\npress ?OK");
    EXPECT_EQ(fis::GetDates(from, to), 0);
    EXPECT_EQ(std::string(to), "31/12/2026");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    ui::WindowSnapshot w = window->snapshot("Wybierz okres dla raportu");
    EXPECT_EQ(w["?TabOgolne"].text, "Ogólne");
    EXPECT_EQ(w["?PoczatekPrompt"].text, "Początek okresu:");
    EXPECT_EQ(w["?KoniecPrompt"].text, "Koniec okresu:");
    from = "x";
    to = "y";
    window->script("close");
    EXPECT_EQ(fis::GetDates(from, to), 1);
    EXPECT_EQ(std::string(from) + std::string(to), "xy");
}

TEST_F(Printer, VatTableAndPaymentFormNamesFromTheDatabase) {
    // A driver-object printer without a row: 5013 names its display name; still configured.
    set_hkcu(kObjectKey, "NazwaWyswietlana", "Drukarka przy kasie");
    set_hkcu(kObjectKey, "Posnet", "1");
    // No row exists for Brak. The message must carry the display name instead of this key, and
    // fiskalny() still returns 0.
    set_hkcu(kObjectKey, "Nazwa", "Brak");
    EXPECT_EQ(fiskalny(), 0);
    ASSERT_EQ(shown(), std::vector<yeb::ULONG>{5013});
    EXPECT_NE(presenter->shown()[0].entry.text.find("Drukarka przy kasie"), std::string::npos);

    // A name with an apostrophe is an ordinary name; a legacy row of the same kind does
    // not count for the driver object.
    fis::reset_library_state();
    presenter->clear();
    // Quotes, a semicolon and dashes would break a query put together from text; here the name
    // must simply find its row.
    const std::string name = "O'Brien \"X\"; --";
    const yeb::SHORT other = add_vat_table(0, "O'BRIEN LEGACY", " Q");
    yeb::SHORT lp = add_vat_table(1, name, " K L");
    // Fifty letters must come back as 40, and the blanks after Karta below must be clipped.
    add_payment_form(lp, 1, std::string(50, 'G'));
    add_payment_form(lp, 2, "Karta  ");
    set_hkcu(kObjectKey, "Nazwa", name);
    EXPECT_EQ(fiskalny(), 0);
    EXPECT_TRUE(shown().empty());
    {
        auto lock = fis::lock_state();
        EXPECT_EQ(fis::state().TabelaVAT, " K L");
    }
    auto form = [](int f) {
        std::vector<Arg> a;
        a.push_back(Arg(f));
        return fis("DFZWROCNAZWEFORMYPLT@FUC", std::move(a)).text;
    };
    EXPECT_EQ(form(1), std::string(40, 'G'));
    EXPECT_EQ(form(2), "Karta");
    EXPECT_EQ(form(3), "");
    // Forms of another printer are not this printer's.
    add_payment_form(other, 3, "Obca");
    // Form 3 now exists, but under the legacy row, so the lookup for this printer still finds
    // nothing.
    EXPECT_EQ(form(3), "");
}

TEST_F(Printer, DrawerOnBothBackEnds) {
    start(false);
    auto drawer = [](std::optional<int> n) {
        std::vector<Arg> a;
        a.push_back(n ? Arg(*n) : Arg::omitted());
        fis("DF_OTWORZ_SZUFLADE@FOUC", std::move(a));
    };
    // An omitted number and 0 both mean drawer 1, while 2 is passed on. The three calls give the
    // count of 3 checked after the loop.
    const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 1}, {0, 1}, {2, 2}};
    for (const auto& [given, opened] : cases) {
        drawer(given);
        EXPECT_EQ(device().last_drawer, opened);
    }
    EXPECT_EQ(device().drawer_opened, 3);
    {
        auto lock = fis::lock_state();
        fis::OtworzSterownik();
    }
    drawer(1);
    EXPECT_EQ(device().drawer_opened, 3);  // not inside a receipt
    fis::reset_library_state();
    start(true);
    drawer(2);
    EXPECT_EQ(device().drawer_opened, 1);
    // Drawer 2 was asked for, but the driver object's method takes no arguments, so the device
    // records drawer 1.
    EXPECT_EQ(device().last_drawer, 1);
    EXPECT_EQ(last("OtworzSzuflade")->args.size(), 0u);
}

struct ItemCase {
    const char* name;
    bool text_display;
    int kind, width;
    const char* item;
    const char* quantity;
    const char* price;
    fis::DisplayLines lines;
};

// Uses plain TEST without the fixture, because the layout functions work from their arguments
// alone and need no printer.
TEST(DisplayLayout, ItemLines) {
    // Twenty characters but 23 bytes in UTF-8, as ż, ó and ł take two each. It therefore shows
    // that widths count characters.
    const std::string name20 = "Ser żółty plasterki!";
    // Kind 1 puts name and price on one line. At width 20 the price 3.49 and a blank take 5, which
    // leaves 15 characters: Ser żółty plast. At width 8 only one place would remain beside 1234.5,
    // so the name is dropped and the price is set to the right.
    const ItemCase cases[] = {
        {"kind 1 fills the width", true, 1, 20, name20.c_str(), "1", "3.49", {"Ser żółty plast 3.49", "", ""}},
        {"kind 1 short name", true, 1, 20, "Chleb", "1", "3.49", {"Chleb 3.49", "", ""}},
        {"kind 1 price alone", true, 1, 8, "Chleb", "1", "1234.5", {"  1234.5", "", ""}},
        {"kind 2", true, 2, 20, name20.c_str(), "2", "3.49", {name20, "            2 x 3.49", ""}},
        {"kind 2 too long for the width", true, 2, 8, "Chleb", "1000", "3.49", {"Chleb", "    3.49", ""}},
        {"kind 3", true, 3, 10, "Chleb razowy", "2", "3.49", {"Chleb razo", "2 x       ", "      3.49"}},
        {"kind 3 quantity alone", true, 3, 4, "Chleb", "1000", "3.49", {"Chle", "1000", "3.49"}},
        {"kind 0 clears", true, 0, 20, "Chleb", "1", "3.49", {"", "", ""}},
        {"no text display", false, 3, 10, "Chleb", "1", "3.49", {"      3.49", "", ""}},
    };
    // Kind 2 sets quantity and price to the right of the second line: 2 x 3.49 has 8 characters,
    // so 12 blanks precede it at width 20. At width 8, 1000 x 3.49 would need 11, and only the
    // price stays. Kind 3 gives each part its own line; at width 4 the quantity 1000 loses its x.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fis::item_lines(c.text_display, c.kind, c.width, c.item, c.quantity, c.price), c.lines);
    }
    // The version follows the name on kind 2, moves to a second line on kind 3 and is left out on
    // kind 1.
    EXPECT_EQ(fis::welcome_lines(2, "2020"), (fis::DisplayLines{"Yeb-QZ wersja 2020", "", ""}));
    EXPECT_EQ(fis::welcome_lines(3, "2020"), (fis::DisplayLines{"Yeb-QZ", "wersja 2020", ""}));
    EXPECT_EQ(fis::welcome_lines(1, "2020"), (fis::DisplayLines{"Yeb-QZ", "", ""}));
}

// The display through the exports: laid out by the status word's kind and width, on the
// legacy back-end only, never inside a receipt.
TEST_F(Printer, DisplayOnTheLegacyBackEndOnly) {
    // A version other than the 2020 of the layout test shows that the greeting reads the program
    // version that was set.
    yeb::startup::set_program_version(yeb::startup::ProgramVersion{"2031", "1.0"});
    printer("display-kind", "2");
    printer("display-width", "20");
    start(false);
    fis("DF_POKAZ_POWITANIE@F");
    fe::State d = device();
    EXPECT_EQ(d.display[0], "Yeb-QZ wersja 2031");
    EXPECT_EQ(d.display[1], "");
    std::string item = "Mleko 3,2%";
    auto show_item = [&](double q, double p) {
        std::vector<Arg> a;
        // The name goes by reference, so item has to outlive the call; it is declared outside the
        // lambda.
        a.push_back(Arg::ref(item));
        a.push_back(Arg(q));
        a.push_back(Arg(p));
        fis("ex_df_pokaz_pozycje", std::move(a));
    };
    show_item(2, 3.49);
    d = device();
    EXPECT_EQ(d.display[0], "Mleko 3,2%");
    EXPECT_EQ(d.display[1], "            2 x 3.49");
    const fe::Entry* e = last("FP_SHOWDISPLAY");
    ASSERT_NE(e, nullptr);
    for (const auto& a : e->args) EXPECT_EQ(a.width, 51);

    // Kind 0 with the display flag: three empty lines clear it.
    fis::reset_library_state();
    printer("display-kind", "0");
    start(false);
    show_item(1, 1);
    d = device();
    EXPECT_EQ(d.display[0] + d.display[1] + d.display[2], "");
    // Empty lines alone could also mean that nothing was sent. The journal entry proves that the
    // clearing call reached the device.
    EXPECT_NE(last("FP_SHOWDISPLAY"), nullptr);

    // The driver object sends nothing to the display.
    fis::reset_library_state();
    start(true);
    fis("DF_POKAZ_POWITANIE@F");
    show_item(1, 1);
    EXPECT_EQ(last("FP_SHOWDISPLAY"), nullptr);
    EXPECT_TRUE(journal().empty());
}

}  // namespace
