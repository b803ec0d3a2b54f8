/*
 * Exercises the HR product's company settings and the table prefix that leads from a company's own
 * database to the HR main database. The first tests call the parsing and quoting functions
 * directly. The fixture then sets the current company in the shared configuration, fills rows -127
 * (server) and -128 (database) of YEB.Konfig, and calls the OVN functions. What went wrong is read
 * back from the recorded API messages, so these have to be cleared between cases that count them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/msg/message_service.hpp"
#include "procs/integrations/hr_product.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {
namespace {

// Changes the configuration shared by the whole process, so a test that calls this has to reset it
// afterwards. The fixture does that in TearDown, the plain test by itself.
void set_company(LONG firma) {
    shared::Grupa_konfiguracji::update([&](auto& g) { g.FirmaId = firma; });
}

TEST(HrCompanies, SettingsOrOurDefaults) {
    const HrCompanies d;
    auto c = parse_hr_companies("", "", "");
    EXPECT_EQ(c.main, d.main);
    EXPECT_EQ(c.list, d.list);
    EXPECT_EQ(c.local_tables, d.local_tables);
    // The default main company has to be one of the default fifteen, or it would not count as an
    // HR company itself.
    EXPECT_NE(std::find(d.list.begin(), d.list.end(), d.main), d.list.end());

    // Blanks around a number are dropped, and the local tables company need not be in the list: 99
    // is accepted beside 1 to 15.
    c = parse_hr_companies(" 7 ", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "99");
    EXPECT_EQ(c.main, 7);
    EXPECT_EQ(c.list[0], 1);
    EXPECT_EQ(c.list[14], 15);
    EXPECT_EQ(c.local_tables, 99);

    // A list that is not fifteen numbers keeps the default list.
    for (const char* bad : {"1,2,3", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "1,2,x,4,5,6,7,8,9,10,11,12,13,14,15",
                            "1,2,,4,5,6,7,8,9,10,11,12,13,14,15"})
        EXPECT_EQ(parse_hr_companies("", bad, "").list, d.list) << bad;
    // Trailing text rejects the whole value; it is not read as 12.
    EXPECT_EQ(parse_hr_companies("12a", "", "").main, d.main);
}

// The numbering code has its own access to these numbers, and the two must agree. The local tables
// company is no HR company for the formatters.
TEST(HrCompanies, TheFormattersSeeTheSameNumbers) {
    const auto& c = hr_companies();
    EXPECT_EQ(numbering::hr_main_company(), c.main);
    set_company(c.list[3]);
    EXPECT_TRUE(numbering::hr_company());
    set_company(c.local_tables);
    EXPECT_FALSE(numbering::hr_company());
    shared::Grupa_konfiguracji::reset();
}

struct PrefixCase {
    const char* server;
    const char* database;
    const char* prefix;
};

// Inside brackets just the closing bracket needs doubling, so KA]]DRY with two of them comes out
// with four, while apostrophes, quotes and semicolons stay as they are. Padding after the name is
// dropped before quoting.
TEST(HrCompanies, NamesAreQuotedAsIdentifiers) {
    const PrefixCase cases[] = {
        {"SRV01   ", "KADRY", "[SRV01].[KADRY]."},
        {"SRV]01", "KA]]DRY", "[SRV]]01].[KA]]]]DRY]."},
        {"SRV'01", "KA\"DRY", "[SRV'01].[KA\"DRY]."},
        {"x]; DROP TABLE t; --", "db", "[x]]; DROP TABLE t; --].[db]."},
    };
    for (const auto& c : cases) EXPECT_EQ(hr_table_prefix(c.server, c.database), std::optional<std::string>(c.prefix));
    // A name that is too long gives no prefix at all, not a shortened one that would point at
    // another server.
    EXPECT_EQ(hr_table_prefix(std::string(200, ']'), "db"), std::nullopt);
}

class HrPrefix : public db::testing::CompanyDb {
protected:
    HrPrefix() : CompanyDb("hr") {}
    void TearDown() override {
        shared::Grupa_konfiguracji::reset();
        CompanyDb::TearDown();
    }
    // Values are bound as parameters, so brackets and trailing blanks reach the table unchanged.
    static void put(SHORT number, const std::string& value) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Konfig (Kon_Numer, Kon_Lp, Kon_System, Kon_Status, Kon_Wartosc, "
                              "Kon_Opis) VALUES (?, 0, 0, 0, ?, '')",
                              {number, value}),
                  0);
    }
    // Checks on the way that each message is number 1002, and returns the texts for the caller to
    // compare.
    static std::vector<std::string> first_arguments() {
        std::vector<std::string> out;
        for (const auto& m : msg::api_messages()) {
            EXPECT_EQ(m.number, 1002u);
            out.push_back(m.args[0]);
        }
        return out;
    }
};

TEST_P(HrPrefix, NoQueryForTheMainDatabaseOrTheLocalTablesCompany) {
    const auto& c = hr_companies();
    ASSERT_EQ(db::EXECSQL("DROP TABLE YEB.Konfig"), 0);  // a query would fail and say so
    set_company(c.main);
    EXPECT_EQ(OVNCZYGLOWNABAZAORVENA(), 1);
    EXPECT_EQ(OVNCZYFIRMAORVENA(), 1);
    EXPECT_EQ(OVNPREFIKSBAZYGLOWNEJ(), "");
    set_company(c.local_tables);
    EXPECT_EQ(OVNCZYGLOWNABAZAORVENA(), 0);
    EXPECT_EQ(OVNCZYFIRMAORVENA(), 0);
    EXPECT_EQ(OVNPREFIKSBAZYGLOWNEJ(), "");
    EXPECT_TRUE(msg::api_messages().empty());

    // Another company of the list does need the rows. With the table dropped the read itself
    // fails, which has its own text, different from the one for a missing row.
    set_company(c.list[1]);
    EXPECT_EQ(OVNCZYGLOWNABAZAORVENA(), 0);
    EXPECT_EQ(OVNCZYFIRMAORVENA(), 1);
    EXPECT_EQ(OVNPREFIKSBAZYGLOWNEJ(), "");
    const auto args = first_arguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].rfind("Nie udało się odczytać wpisu z tabeli yeb.Konfig, zawierającego nazwę serwera", 0), 0u);
}

// The second call must see the UPDATE, so the prefix may not be cached between calls.
TEST_P(HrPrefix, BuiltAnewFromBothRows) {
    set_company(1);
    EXPECT_EQ(OVNCZYFIRMAORVENA(), 0);
    put(-127, "SRV01   ");
    put(-128, "KADRY");
    EXPECT_EQ(OVNPREFIKSBAZYGLOWNEJ(), "[SRV01].[KADRY].");
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.Konfig SET Kon_Wartosc = ? WHERE Kon_Numer = -128", {"KA]DRY"}), 0);
    EXPECT_EQ(OVNPREFIKSBAZYGLOWNEJ(), "[SRV01].[KA]]DRY].");
    EXPECT_TRUE(msg::api_messages().empty());
}

TEST_P(HrPrefix, AMissingOrEmptyRowIsOneMessage) {
    set_company(1);
    struct Case {
        std::optional<std::string> server, database;
        const char* text_start;
    };
    // The last case has both rows filled, but its server name of 130 brackets cannot be made into
    // a prefix; the message then speaks of both names. A server of blanks counts as empty.
    const Case cases[] = {
        {std::nullopt, "KADRY", "Brak wpisu (lub wpis pusty) w tabeli yeb.Konfig, zawierającego nazwę serwera"},
        {"   ", "KADRY", "Brak wpisu (lub wpis pusty) w tabeli yeb.Konfig, zawierającego nazwę serwera"},
        {"SRV01", std::nullopt, "Brak wpisu (lub wpis pusty) w tabeli yeb.Konfig, zawierającego nazwę bazy głównej"},
        {"SRV01", "", "Brak wpisu (lub wpis pusty) w tabeli yeb.Konfig, zawierającego nazwę bazy głównej"},
        {std::string(130, ']'), "KADRY", "Nazwy serwera linkowanego i bazy głównej"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Konfig"), 0);
        if (c.server) put(-127, *c.server);
        if (c.database) put(-128, *c.database);
        // Each case counts its own message, so those of the case before must go first.
        msg::clear_api_messages();
        EXPECT_EQ(OVNPREFIKSBAZYGLOWNEJ(), "") << c.text_start;
        const auto args = first_arguments();
        ASSERT_EQ(args.size(), 1u) << c.text_start;
        EXPECT_EQ(args[0].rfind(c.text_start, 0), 0u) << args[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HrPrefix, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
}  // namespace yeb::integrations
