/*
 * Covers small conversions and lookups: date texts, time stamps, operators, document series,
 * printing defaults, centres and warehouses. The plain tests set the lists they need through
 * setters, while SmallLookupsDb adds tests that read the company database on both engines. Those
 * lists and the configuration are shared state, so a test fills them before the call, and the ones
 * that set a list empty it at the end.
 */
#include <gtest/gtest.h>

#include "platform/db/sql.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/rt/thread.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/conversions.hpp"
#include "procs/dictionaries/tests/small_db_fixture.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {
namespace {

TEST(SmallConversions, DateTextInDayMonthYear) {
    // The expected day comes from a separate date parser, so the test does not compare the routine
    // with itself.
    const LONG may17 = num::deformat_date("2024-05-17", "@D17").value();
    // Three outcomes are told apart: a day number for a valid date, -1 for text with a letter in
    // it, and 0 for empty text or digits that make no date, such as day 32 of month 13 or four
    // digits alone.
    struct Case {
        const char* text;
        LONG day;
    } cases[] = {{"17052024", may17}, {"17052024  ", may17}, {"A7052024", -1}, {"x", -1},
                 {"32132024", 0},     {"1705", 0},           {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(DDMMRRRR2KALVOR(c.text), c.day) << c.text;
}

TEST(SmallConversions, DayAsATimeStampAroundToday) {
    const LONG today = num::deformat_date("2024-05-17", "@D17").value();
    time::SETTODAY(today);
    // The clock counts hundredths of a second starting at 1, so 12 * 360000 + 1 is noon exactly.
    time::SETCLOCK(12 * 360000 + 1);
    const LONG yesterday = DATADOTIMESTAMP(today - 1);
    const LONG tomorrow = DATADOTIMESTAMP(today + 1);
    // A past day is stamped with its last second and a future day with its first. From 23:59:59
    // yesterday to 00:00:00 tomorrow is one whole day plus one second, 86401.
    EXPECT_EQ(tomorrow - yesterday, 86400 + 1);
    EXPECT_EQ(time::TSDATE(yesterday), today - 1);
    EXPECT_EQ(time::TSDATE(tomorrow), today + 1);
    EXPECT_EQ(time::TSCLOCK(tomorrow), 1);
    const LONG now = DATADOTIMESTAMP(today);
    EXPECT_EQ(time::TSDATE(now), today);
    // Today takes the current clock, so at noon the stamp lies 43200 seconds after midnight.
    EXPECT_EQ(now - time::TIMESTAMP(today, 1), 12 * 3600);
}

TEST(SmallConversions, KeyboardLayoutIsEightHexDigits) {
    const std::string k = POBIERZJEZYKKLAWIATURY();
    ASSERT_EQ(k.size(), 8u);
    EXPECT_EQ(k.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(SmallConversions, OperatorIdentOrNameByItsIdentifier) {
    const std::string a = shared::TGID{128, 1, 7, 0}.to_string();
    const std::string b = shared::TGID{128, 1, 8, 0}.to_string();
    set_operators({{"ADM", "Administrator", a, 7}, {"JK", "Jan Kowalski", b, 8}});
    // Without the second argument, or with 0, the short identifier is returned; with 1 the full
    // name. An unknown operator gives an empty string.
    EXPECT_EQ(PODAJOPEIDENT(b, std::nullopt), "JK");
    EXPECT_EQ(PODAJOPEIDENT(b, 1), "Jan Kowalski");
    EXPECT_EQ(PODAJOPEIDENT(a, 0), "ADM");
    EXPECT_EQ(PODAJOPEIDENT(shared::TGID{128, 1, 9, 0}.to_string(), 1), "");
    set_operators({});
}

class SmallLookupsDb : public testing::SmallDb {};

TEST_P(SmallLookupsDb, NewSeries) {
    // The session knows A, B and C, while the document allows just B and C. That separates a
    // series that exists but is not allowed here from one that does not exist.
    set_session_series({{{"A"}, {"B"}, {"C"}}, 0});
    G_SPR_QSERIE allowed{{{"B"}, {"C"}}, 0};
    struct Case {
        const char* in;
        std::optional<BYTE> show;
        // Position in the allowed list, counted from 1: C is second there although it is third in
        // the session. A refused series is replaced by the first allowed one, B.
        LONG pos;
        const char* out;
        std::vector<ULONG> messages;
        LONG response;
    } cases[] = {
        {"C  ", std::nullopt, 2, "C  ", {}, 0},   // allowed: unchanged
        {"A", std::nullopt, 1, "B", {9248}, 0},   // known, not allowed
        {"Z", std::nullopt, 1, "B", {2848}, 2},   // unknown
        {"Z", BYTE{0}, 1, "B", {}, 2},            // quiet
    };
    for (const auto& c : cases) {
        msg::clear_api_messages();
        rt::GLOBALRESPONSE() = 0;
        std::string s = c.in;
        EXPECT_EQ(NOWASERIA(allowed, s, c.show), c.pos) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
        EXPECT_EQ(message_numbers(), c.messages) << c.in;
        EXPECT_EQ(rt::GLOBALRESPONSE(), c.response) << c.in;
    }
    set_session_series({});
}

TEST_P(SmallLookupsDb, ServerPrintingDefaultsOfTheCurrentOperator) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_Ident, "
                          "Ope_DrukarkaSerwerowa, Ope_DrukujPrzezSerwer) VALUES (128, 1, 5, 'JK', 'HP LaserJet', 1)"),
              0)
        << db::FILEERROR();
    shared::Grupa_konfiguracji::update([](auto& g) { g.OperatorGID = shared::TGID{128, 1, 5, 0}; });
    EXPECT_EQ(DRUKARKADOMYSLNASERWEROWA(), "HP LaserJet");
    EXPECT_EQ(DRUKUJDOMYSLNIEPRZEZSERWER(), 1);
    EXPECT_TRUE(msg::api_messages().empty());

    // No row exists for operator 6. Both routines fall back to an empty printer and 0, and leave
    // one message apiece, hence two below.
    shared::Grupa_konfiguracji::update([](auto& g) { g.OperatorGID = shared::TGID{128, 1, 6, 0}; });
    EXPECT_EQ(DRUKARKADOMYSLNASERWEROWA(), "");
    EXPECT_EQ(DRUKUJDOMYSLNIEPRZEZSERWER(), 0);
    const auto m = msg::api_messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].number, 1002u);
    EXPECT_EQ(m[0].args[0], "Błąd pobrania operatora().");
}

TEST_P(SmallLookupsDb, CentreNameStampAndLocationByItsId) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_Typ, FrS_Nazwa, FrS_PieczatkaId, "
                          "FrS_LokalizacjaId) VALUES (1, 1000, 'Firma', 0, 0), (4, 1001, 'Oddział Kraków', 7, 9)"),
              0)
        << db::FILEERROR();
    // Runs after the INSERT so that both rows are there to be found. Id 2 matches neither and
    // gives an empty name and zeros.
    ext::WCZYTAJCENTRA();
    EXPECT_EQ(PODAJCENTRUMNAZWA(4), "Oddział Kraków");
    EXPECT_EQ(PODAJCENTRUMNAZWA(1), "Firma");
    EXPECT_EQ(PODAJCENTRUMNAZWA(2), "");
    EXPECT_EQ(FRSBIEZACAPIECZATKA(4), 7);
    EXPECT_EQ(FRSBIEZACALOKALIZACJA(4), 9);
    EXPECT_EQ(FRSBIEZACAPIECZATKA(2), 0);
    EXPECT_EQ(FRSBIEZACALOKALIZACJA(2), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SmallLookupsDb, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries

namespace yeb::dictionaries {
namespace {

TEST(SmallConversions, RealWarehouseOfAProductionWarehouse) {
    // With this set, messages are collected for api_messages() and can be checked afterwards.
    rt::QZAPIACTIVE = 1;
    msg::clear_api_messages();
    set_production_warehouses({{5, {{10, "MAG-K"}, {11, "MAG-W"}}}});
    // Stands in for the document definitions. Centre 10 has one for any kind, to compete with its
    // own mapping; centre 12 has one for kind 4208 alone, which recipe type 2 asks for.
    set_definition_warehouse([](LONG centre, LONG kind) -> std::optional<std::string> {
        if (centre == 10 || (centre == 12 && kind == 4208)) return "DEF-" + std::to_string(kind);
        return std::nullopt;
    });
    struct Case {
        LONG centre, warehouse;
        SHORT recipe;
        LONG answer;
        const char* symbol;
        const char* message;  // %2 of message 1002, "" none
    } cases[] = {
        {10, 5, 1, 0, "MAG-K", ""},  // the centre's own mapping wins over the definition
        {11, 5, 9, 0, "MAG-W", ""},
        {12, 5, 2, 0, "DEF-4208", ""},
        {12, 5, 1, 1, "", "Błąd pobrania definicji dokumentu."},
        {12, 5, 4, 1, "", "Nieznany typ receptury: 4"},
        {10, 6, 1, 1, "", "Nie znaleziono magazynu produkcyjnego o identyfikatorze: 6"},
    };
    for (const auto& c : cases) {
        msg::clear_api_messages();
        // The old text must not survive a failure: the symbol is emptied whenever the answer is 1.
        std::string symbol = "old";
        EXPECT_EQ(ZNAJDZMAGAZYNRZECZYWISTY(c.centre, c.warehouse, c.recipe, symbol), c.answer) << c.symbol;
        EXPECT_EQ(symbol, c.symbol);
        const auto m = msg::api_messages();
        if (*c.message == '\0') {
            EXPECT_TRUE(m.empty());
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].number, 1002u);
            EXPECT_EQ(m[0].args[0], "ZnajdzMagazynRzeczywisty");
            EXPECT_EQ(m[0].args[1], c.message);
        }
    }
    set_production_warehouses({});
    set_definition_warehouse(nullptr);
    msg::clear_api_messages();
    rt::QZAPIACTIVE = 0;
}

}  // namespace
}  // namespace yeb::dictionaries
