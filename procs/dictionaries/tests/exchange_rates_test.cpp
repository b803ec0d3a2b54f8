/*
 * Checks currency rates against a company database: looking up the rate for a moment, storing a
 * rate, and choosing the rate of an order line. Rates freezes the clock, fills the tables with a
 * small fixed set of currencies and rates, and catches system log lines. Its tests call the lookup
 * or store procedure and then compare returned values, stored rows, messages and the thread's
 * table records. OrderRate adds an order to that data. The order procedure takes its header and
 * line from the thread's record buffers, so a test must fill them before the call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/msg/system_log.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/headless.hpp"
#include "platform/dictionary/currencies_tables.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "procs/dictionaries/exchange_rates.hpp"
#include "procs/dictionaries/rate_list_window.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

namespace T = yeb::time;

// Today for every test here, because SetUp fixes the clock to noon of this day. Rates are placed
// relative to it: kDay - 2 is 8 May.
const LONG kDay = T::day_number(2024, 5, 10);  // a Friday

LONG at(LONG day, int hour, int minute = 0) { return T::TIMESTAMP(day, T::clock_value(hour, minute, 0)); }

// Filled by the sink that SetUp installs. It outlives a single test, so SetUp empties it.
std::vector<msg::SystemLogLine> g_log;

// The seeded rates leave deliberate gaps. EUR has two rows of type 1 and one of type 2 quoted for
// 100 units, USD has a single row dated tomorrow, and GBP has none. A new row here can change the
// expected state of a lookup or the row count of the list test.
class Rates : public testing::CompanyDb {
protected:
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        T::set_fixed_now(kDay, T::clock_value(12, 0, 0));
        shared::Grupa_konfiguracji::update([](auto& g) { g.WalutaSystemowa = "PLN"; });
        // A lookup with type 0 falls back to this per-thread default, so 1 is the type such
        // lookups are expected to use.
        shared::Grupa_KonfiguracjiThread::current().DomyslnyTypKursu = 1;
        set_QueueKursy({});
        g_system_property_31243 = 0;
        g_log.clear();
        msg::set_system_log_sink([](const msg::SystemLogLine& l) { g_log.push_back(l); });
        msg::system_log().set_enabled(false);
        add_currency("EUR");
        add_currency("USD");
        add_currency("GBP");
        add_rate("EUR", 1, at(kDay, 10), 1, 4.30);
        add_rate("EUR", 1, at(kDay - 2, 12), 1, 4.25);
        add_rate("EUR", 2, at(kDay - 5, 9), 100, 431.5);
        add_rate("USD", 1, at(kDay + 1, 9), 1, 3.95);
    }
    // The backend, sink, clock, default type and rate queue are global or thread state that
    // outlives the fixture, so each is put back here. GoogleTest calls TearDown after a skipped
    // SetUp too, so nothing here may rely on the seeding having run.
    void TearDown() override {
        ui::set_backend(nullptr);
        msg::system_log().set_enabled(false);
        msg::set_system_log_sink(nullptr);
        T::use_system_clock();
        shared::Grupa_KonfiguracjiThread::current().DomyslnyTypKursu = 0;
        set_QueueKursy({});
        CompanyDb::TearDown();
    }
    // Returns void because the ASSERT macros leave the enclosing function with a plain return. A
    // failure ends only this helper, and SetUp goes on with its next line.
    void add_currency(const std::string& s) {
        auto& t = db::thread_table<dict::WalNagRec>();
        ASSERT_NE(db::open_table<dict::WalNagRec>(), nullptr);
        t.rec.WaN_Symbol = s;
        ASSERT_TRUE(t.add()) << db::FILEERROR();
    }
    // The rate l is the price of m units, so 431.5 with m = 100 means 4.315 for one.
    void add_rate(const std::string& s, SHORT lp, LONG ts, std::int32_t m, double l) {
        auto& t = db::thread_table<dict::WalElemRec>();
        ASSERT_NE(db::open_table<dict::WalElemRec>(), nullptr);
        t.clear();
        t.rec.WaE_Symbol = s;
        t.rec.WaE_Lp = lp;
        t.rec.WaE_KursTS = ts;
        t.rec.WaE_KursM = m;
        t.rec.WaE_KursL = *num::Decimal::from_double(l);
        ASSERT_TRUE(t.add()) << db::FILEERROR();
    }
    // The stored row, or units -1 when there is none.
    dict::WalElemRec stored(const std::string& s, SHORT lp, LONG ts) {
        // Works in the same thread record that the procedures under test use, so a call overwrites
        // what the last lookup left there. The three fields set after clear() are the key values
        // for get(0), and the caller receives a copy.
        auto& t = db::thread_table<dict::WalElemRec>();
        t.clear();
        t.rec.WaE_Symbol = s;
        t.rec.WaE_Lp = lp;
        t.rec.WaE_KursTS = ts;
        if (!t.get(0)) t.rec.WaE_KursM = -1;
        return t.rec;
    }
    // A failed query gives -1, which keeps it apart from an empty table.
    long long count_rows() {
        auto v = db::query_value("SELECT COUNT(*) FROM YEB.WalElem");
        return v ? db::value_integer(*v) : -1;
    }

    // The -1 presets are values no expected result uses, so a field still at -1 shows that the
    // procedure did not write it.
    struct Lookup {
        LONG state = -1;
        SHORT type = 0;
        REAL units = -1, rate = -1;
        LONG found = -1;
    };
    // The type travels both ways: a 0 passed in can come back as the thread's default type. With
    // exact = 0 the whole day of the moment counts, otherwise its clock time matters too.
    Lookup lookup(std::string symbol, LONG moment, SHORT type, BYTE exact, BYTE interactive = 0) {
        Lookup r;
        r.type = type;
        CString s(symbol);
        r.state = EX_AktualnyKursWaluty(s, moment, r.type, r.units, r.rate, interactive, &r.found, exact);
        return r;
    }
};

// The states as the cases pin them: 0 is a rate of the asked day or the home currency, 3 a rate
// from an earlier day, 2 a currency whose rows do not fit the type or moment, and 1 a currency
// with no rows. States 1 and 2 return 1 unit at rate 1. For example, EUR asked at 08:00 finds the
// 10:00 row by whole day, but by exact time it goes back to 8 May, 4.25.
TEST_P(Rates, LookupByMoment) {
    struct Case {
        const char* what;
        const char* symbol;
        LONG moment;
        SHORT type;
        BYTE exact;
        LONG state;
        SHORT type_out;
        REAL units, rate;
        LONG found;  // -1: not checked
    } cases[] = {
        {"later the same day, whole day", "EUR", at(kDay, 8), 1, 0, 0, 1, 1, 4.30, at(kDay, 10)},
        {"exact time: the earlier day", "EUR", at(kDay, 8), 1, 1, 3, 1, 1, 4.25, at(kDay - 2, 12)},
        {"exact time after the row", "eur", at(kDay, 11), 1, 1, 0, 1, 1, 4.30, at(kDay, 10)},
        {"type 0 takes the thread's default", "EUR", at(kDay + 3, 0), 0, 0, 3, 1, 1, 4.30, at(kDay, 10)},
        {"100 units of another type", "EUR", at(kDay, 0), 2, 0, 3, 2, 100, 431.5, at(kDay - 5, 9)},
        {"only another type", "EUR", at(kDay, 0), 3, 0, 2, 3, 1, 1, -1},
        {"only rows after the moment", "USD", at(kDay, 23), 1, 1, 2, 1, 1, 1, -1},
        {"no rows at all; default written back", "GBP", at(kDay, 0), 0, 0, 1, 1, 1, 1, -1},
        {"symbol cut to three characters", "EURO", at(kDay, 8), 1, 0, 0, 1, 1, 4.30, at(kDay, 10)},
        {"home currency in any case, type kept at 0", "pln", at(kDay, 0), 0, 0, 0, 0, 1, 1, -1},
    };
    for (const auto& c : cases) {
        const Lookup r = lookup(c.symbol, c.moment, c.type, c.exact);
        EXPECT_EQ(r.state, c.state) << c.what;
        EXPECT_EQ(r.type, c.type_out) << c.what;
        EXPECT_DOUBLE_EQ(r.units, c.units) << c.what;
        EXPECT_DOUBLE_EQ(r.rate, c.rate) << c.what;
        if (c.found != -1) {
            EXPECT_EQ(r.found, c.found) << c.what;
        }
        // The rate left in the thread's record must agree with the returned one, even where no row
        // was found and the answer is 1.
        const auto& buf = db::thread_table<dict::WalElemRec>().rec;
        EXPECT_DOUBLE_EQ(buf.WaE_KursL.to_double(), c.rate) << c.what;
    }
    // None of these lookups is interactive, so even the states without a rate must pass silently.
    EXPECT_TRUE(shown_numbers().empty());
}

// A refused call answers state 0, the same as a found rate. Only the untouched -1 values and the
// type still at 0 tell the two apart.
TEST_P(Rates, RefusedLookupWritesNothing) {
    frame::refuse("AktualnyKursWaluty", true);
    const Lookup r = lookup("EUR", at(kDay, 8), 0, 0, 1);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.type, 0);
    EXPECT_DOUBLE_EQ(r.units, -1);
    EXPECT_DOUBLE_EQ(r.rate, -1);
    EXPECT_EQ(r.found, -1);
}

// The exact lookup at 08:00 passes over the 10:00 row of the same day and lands on 8 May. The
// message carries the asked moment first and the found one second.
TEST_P(Rates, EarlierDayIsToldWhenInteractive) {
    Lookup r = lookup("EUR", at(kDay, 8), 1, 1, 1);
    EXPECT_EQ(r.state, 3);
    ASSERT_EQ(shown_numbers(), std::vector<ULONG>{30454});
    EXPECT_EQ(msg::api_messages()[0].args[0], "2024-05-10 08:00:00");
    EXPECT_EQ(msg::api_messages()[0].args[1], "2024-05-08 12:00:00");

    // Emptied so that the check below sees only the second call. With the system log enabled, the
    // same lookup writes a log line instead of showing a message, and the rate it returns is
    // unchanged.
    msg::clear_api_messages();
    msg::system_log().set_enabled(true);
    r = lookup("EUR", at(kDay, 8), 1, 1, 1);
    EXPECT_EQ(r.state, 3);
    EXPECT_DOUBLE_EQ(r.rate, 4.25);
    EXPECT_TRUE(shown_numbers().empty());
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].kind, 4);
    EXPECT_EQ(g_log[0].text, "Brak kursu z dnia: 2024-05-10 08:00:00");
    EXPECT_EQ(g_log[0].value, 2024);
}

TEST_P(Rates, MissingRateIsChosenInTheList) {
    rt::QZAPIACTIVE = 0;
    // The headless backend plays the user. Its script is given before the lookup, because the
    // lookup runs the list window itself and returns only with the outcome.
    auto hl = std::make_shared<ui::HeadlessBackend>();
    ui::set_backend(hl);
    // EUR rows in key order: type 1 (two), then type 2; the third is chosen.
    hl->script("select ?List 3\npress ?Wybierz\n");
    // EUR has no type 3, which alone would be state 2. Choosing a row turns that into state 0 and
    // replaces the type, units, rate and moment with those of the chosen row.
    const Lookup r = lookup("EUR", at(kDay, 0), 3, 0, 1);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.type, 2);
    EXPECT_DOUBLE_EQ(r.units, 100);
    EXPECT_DOUBLE_EQ(r.rate, 431.5);
    EXPECT_EQ(r.found, at(kDay - 5, 9));
    const auto snap = hl->snapshot("Wybierz kurs - EUR");
    // The list holds the EUR rows of both types, including the one of 10 May 10:00, and leaves USD
    // out.
    EXPECT_EQ(snap["?List"].row_count(), 3);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);

    // closed without a choice: still state 2 with 1 and 1
    hl->script("close\n");
    const Lookup none = lookup("EUR", at(kDay, 0), 3, 0, 1);
    EXPECT_EQ(none.state, 2);
    EXPECT_EQ(none.type, 3);
    EXPECT_DOUBLE_EQ(none.rate, 1);
}

// The same lookup as in the list test, but with the system log on and the property at 1 it must
// end in state 2 without opening a window.
TEST_P(Rates, NoListWhileTheSystemLogRunsUnderProperty31243) {
    rt::QZAPIACTIVE = 0;
    auto hl = std::make_shared<ui::HeadlessBackend>();
    ui::set_backend(hl);
    msg::system_log().set_enabled(true);
    g_system_property_31243 = 1;
    const Lookup r = lookup("EUR", at(kDay, 0), 3, 0, 1);
    EXPECT_EQ(r.state, 2);
    EXPECT_DOUBLE_EQ(r.units, 1);
    // Even without a window, the lookup leaves request 4 and the EUR currency record behind in the
    // thread's state.
    EXPECT_EQ(rt::GLOBALREQUEST(), 4);
    EXPECT_EQ(db::thread_table<dict::WalNagRec>().rec.WaN_Symbol, "EUR");
    // rfind with position 0 matches only at the start of the string, so this fails on a backend
    // log line that begins with "open".
    for (const auto& l : hl->log()) EXPECT_EQ(l.rfind("open", 0), std::string::npos) << l;
}

TEST_P(Rates, StoreARate) {
    const LONG ts = at(kDay, 14);
    // Rate and units are passed as text. The rate is kept with two decimals, so 4.2345 is stored
    // as 4.23.
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("EUR", ts, 1, "4.2345", "1"), 1);
    EXPECT_DOUBLE_EQ(stored("EUR", 1, ts).WaE_KursL.to_double(), 4.23);
    // the same again writes nothing: a refused update would fail it
    const std::string trig =
        pg() ? "CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'zapis zablokowany'; END $$;"
               "CREATE TRIGGER odmowa BEFORE UPDATE ON yeb.WalElem FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();"
             : "CREATE TRIGGER YEB.odmowa BEFORE UPDATE ON WalElem BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END;";
    // Installed only after the first store. From here on an UPDATE of a rate row fails in the
    // database, so the result 1 for an unchanged 4.23 proves that no update was sent, while 4.24
    // does send one and gets 0.
    ASSERT_TRUE(db::thread_connection()->exec_script(trig));
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("EUR", ts, 1, "4.23", "1"), 1);
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("EUR", ts, 1, "4.24", "1"), 0);  // a write that fails
    EXPECT_DOUBLE_EQ(stored("EUR", 1, ts).WaE_KursL.to_double(), 4.23);
    // A rate past the column's digits is refused and the stored one stays.
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("EUR", ts, 1, "100000", "1"), 0);
    EXPECT_EQ(stored("EUR", 1, ts).WaE_KursL.to_string(), "4.23");
}

// What fills the gap depends on what is missing and on earlier rows of the same currency and type.
// The type 2 rate of 5 May, 431.5 for 100 units, is carried over to 11 May as it stands.
TEST_P(Rates, StoreFillsMissingValues) {
    // both empty: the newest earlier row of the type
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("EUR", at(kDay + 1, 9), 2, "", ""), 1);
    auto r = stored("EUR", 2, at(kDay + 1, 9));
    EXPECT_EQ(r.WaE_KursM, 100);
    EXPECT_DOUBLE_EQ(r.WaE_KursL.to_double(), 431.5);
    // both empty and nothing earlier: 0 and 0
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("GBP", at(kDay, 9), 1, "", "0"), 1);
    r = stored("GBP", 1, at(kDay, 9));
    EXPECT_EQ(r.WaE_KursM, 0);
    EXPECT_DOUBLE_EQ(r.WaE_KursL.to_double(), 0);
    // an empty rate with units 100: rate 1
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("USD", at(kDay, 9), 1, "", "100"), 1);
    r = stored("USD", 1, at(kDay, 9));
    EXPECT_EQ(r.WaE_KursM, 100);
    EXPECT_DOUBLE_EQ(r.WaE_KursL.to_double(), 1);
    // a moment of 0 is now
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("USD", 0, 1, "3.99", "1"), 1);
    // The fixed clock stands at 12:00, so that is the moment under which the row has to be found.
    EXPECT_DOUBLE_EQ(stored("USD", 1, at(kDay, 12)).WaE_KursL.to_double(), 3.99);
}

// Type 0 means every type listed in QueueKursy. With an empty queue the call still reports 1 but
// writes nothing. With types 1 and 4 it adds one row for each, so the count grows by 2.
TEST_P(Rates, StoreEveryRateType) {
    const long long before = count_rows();
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("USD", at(kDay, 9), 0, "4", "1"), 1);  // no types: nothing
    EXPECT_EQ(count_rows(), before);
    set_QueueKursy({{1, "Średni NBP"}, {4, "Sprzedaży"}});
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("USD", at(kDay, 9), 0, "4", "1"), 1);
    EXPECT_EQ(count_rows(), before + 2);
    EXPECT_DOUBLE_EQ(stored("USD", 4, at(kDay, 9)).WaE_KursL.to_double(), 4);
}

// Storing is stricter about the home currency than looking up: "PLN" gets message 2117, while
// "pln", which a lookup accepts as home currency, is treated as an unknown currency and gets 2124
// like CHF.
TEST_P(Rates, StoreRefusals) {
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("PLN", at(kDay, 9), 1, "1", "1"), 0);
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("CHF", at(kDay, 9), 1, "1", "1"), 0);
    // another letter case is no home currency: it reaches the currency check
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("pln", at(kDay, 9), 1, "1", "1"), 0);
    EXPECT_EQ(shown_numbers(), (std::vector<ULONG>{2117, 2124, 2124}));
    EXPECT_EQ(msg::api_messages()[1].args[0], "CHF");
    frame::refuse("AktualizujKursWaluty", true);
    EXPECT_EQ(AKTUALIZUJKURSWALUTY("EUR", at(kDay, 9), 1, "1", "1"), 0);
}

// Gives the USD line two possible sources whose numbers cannot be confused: the order's own
// summary row with 4.05 for 1 unit, and a type 5 table row from yesterday with 123.45 for 100. A
// result of 405 and 1 or of 12345 and 100 therefore shows which source was used.
class OrderRate : public Rates {
protected:
    void SetUp() override {
        Rates::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        add_rate("USD", 5, at(kDay - 1, 9), 100, 123.45);
        auto& v = db::thread_table<dict::ZamVatRec>();
        ASSERT_NE(db::open_table<dict::ZamVatRec>(), nullptr);
        v.clear();
        // Order number, VAT rate, VAT flag and currency are the same as in the line record below,
        // which is what lets the line find this row.
        v.rec.ZaV_GIDNumer = 77;
        v.rec.ZaV_StawkaPod = 23;
        v.rec.ZaV_FlagaVat = 2;
        v.rec.ZaV_Waluta = "USD";
        v.rec.ZaV_KursM = 1;
        v.rec.ZaV_KursL = *num::Decimal::parse("4.05");
        ASSERT_TRUE(v.add()) << db::FILEERROR();
        // The line is only placed in the thread's record and never added to the table.
        auto& line = db::thread_table<dict::ZamElemRec>().rec;
        line.ZaE_GIDNumer = 77;
        line.ZaE_Waluta = "USD";
        line.ZaE_StawkaPod = 23;
        line.ZaE_FlagaVat = 2;
    }
    // Fills the header in the thread's record without storing it. KursNr 5 is the rate type used
    // for the table lookup, and the mode decides between the order's own rate and the table.
    void header(BYTE mode, LONG date) {
        auto& h = db::thread_table<dict::ZamNagRec>().rec;
        h.ZaN_GIDNumer = 77;
        h.ZaN_KursTryb = mode;
        h.ZaN_KursNr = 5;
        h.ZaN_KursData = date;
    }
    struct Out {
        LONG result = -1, rate = 0, units = 0, type = 0, date = 0;
    };
    // The rate comes back as a whole number of hundredths, so 4.05 is 405 and 123.45 is 12345. The
    // date goes in and may come back changed.
    Out order(std::string symbol, LONG date) {
        Out o;
        o.date = date;
        CString s(symbol);
        o.result = AKTUALNYKURSWALUTYZAM(s, o.rate, o.units, o.type, o.date, 0);
        return o;
    }
};

// Mode 2 takes the order's own rate and mode 1 the table's. Mode 3 uses the own rate while the
// header date is today and the table once that date has passed. When the table is used, a date of
// 0 becomes yesterday and is written back, while a given date stays as it was.
TEST_P(OrderRate, ByRateMode) {
    struct Case {
        const char* what;
        BYTE mode;
        LONG header_date;
        const char* symbol;
        LONG date;
        LONG result, rate, units, date_out;
    } cases[] = {
        {"own rate", 2, 0, "USD", 0, 1, 405, 1, 0},
        {"mode 3 today: own rate", 3, kDay, "USD", 0, 1, 405, 1, 0},
        {"mode 3 after its date: yesterday's table rate", 3, kDay - 1, "USD", 0, 1, 12345, 100, kDay - 1},
        {"mode 3 after its date, date given", 3, kDay - 1, "USD", kDay, 1, 12345, 100, kDay},
        {"mode 1, date 0", 1, 0, "USD", 0, 1, 12345, 100, kDay - 1},
        {"mode 1 without a rate: 1 and 1", 1, 0, "GBP", kDay, 1, 100, 1, kDay},
        {"home currency", 1, 0, "PLN", kDay, 1, 100, 1, kDay},
        {"unknown mode", 7, 0, "USD", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        header(c.mode, c.header_date);
        const Out o = order(c.symbol, c.date);
        EXPECT_EQ(o.result, c.result) << c.what;
        EXPECT_EQ(o.rate, c.rate) << c.what;
        EXPECT_EQ(o.units, c.units) << c.what;
        EXPECT_EQ(o.date, c.date_out) << c.what;
        // An unknown mode leaves the type at 0. The other cases report type 5, even when the rate
        // is the order's own or that of the home currency.
        if (c.result == 1) {
            EXPECT_EQ(o.type, 5) << c.what;
        }
    }
}

// In mode 2 a missing summary row is not an error: the call still answers 1 and takes yesterday's
// type 5 rate from the table.
TEST_P(OrderRate, OwnRateMissingFallsBackToTheTable) {
    header(2, 0);
    db::thread_table<dict::ZamElemRec>().rec.ZaE_FlagaVat = 1;  // no summary row of this flag
    const Out o = order("USD", kDay);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.rate, 12345);
    EXPECT_EQ(o.units, 100);
}

// The order's own rate is found by the line's exact VAT rate, a fraction of a per cent
// telling two summary rows apart.
TEST_P(OrderRate, OwnRateOfAFractionalVatRate) {
    auto& v = db::thread_table<dict::ZamVatRec>();
    // These rows join the 23 per cent row from SetUp. Their 10 units differ from both its 1 and
    // the table's 100, so the source stays visible.
    for (const auto& [vat, rate] : {std::pair{"5.5", "4.17"}, std::pair{"5.05", "4.21"}, std::pair{"0.5", "4.19"}}) {
        v.clear();
        v.rec.ZaV_GIDNumer = 77;
        v.rec.ZaV_StawkaPod = *num::Decimal::parse(vat);
        v.rec.ZaV_FlagaVat = 2;
        v.rec.ZaV_Waluta = "USD";
        v.rec.ZaV_KursM = 10;
        v.rec.ZaV_KursL = *num::Decimal::parse(rate);
        ASSERT_TRUE(v.add()) << db::FILEERROR();
    }
    header(2, 0);
    // "5.50" equals 5.5 as a number and finds the same row. The rate 5 has no row and must fall
    // back to the table, which would not happen if 5.5 or 5.05 were matched by whole per cents.
    struct Case {
        const char* vat;
        LONG rate, units;
    } cases[] = {{"5.5", 417, 10}, {"5.50", 417, 10}, {"5.05", 421, 10}, {"0.5", 419, 10}, {"23", 405, 1}, {"5", 12345, 100}};
    for (const auto& c : cases) {
        db::thread_table<dict::ZamElemRec>().rec.ZaE_StawkaPod = *num::Decimal::parse(c.vat);
        const Out o = order("USD", kDay);
        EXPECT_EQ(o.result, 1) << c.vat;
        EXPECT_EQ(o.rate, c.rate) << c.vat;
        EXPECT_EQ(o.units, c.units) << c.vat;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Rates, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);
// GoogleTest instantiates parameterised tests per fixture class, so the derived fixture needs its
// own line, or its tests would not run.
INSTANTIATE_TEST_SUITE_P(Engines, OrderRate, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
