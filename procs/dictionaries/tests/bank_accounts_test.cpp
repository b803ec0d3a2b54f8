/*
 * Checks the building, grouping and selection of bank account numbers. The pure functions are
 * tested first against tables and an independent modulo 97 check. The database tests then compare
 * the server's SQL function with the C++ rule and follow NumerRachunku through its sources: the
 * register's own number, the contractor's stored account and, failing that, a virtual number
 * computed from the register's base and prefix. The register list is global and has to be set
 * before the lookup.
 */
#include <gtest/gtest.h>

#include "platform/db/error.hpp"
#include "platform/db/sql.hpp"
#include "procs/dictionaries/bank_accounts.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

// The rearranged account (24 digits, country, check digits) leaves 1 modulo 97.
bool valid_nrb(const std::string& nrb) {
    if (nrb.size() != 26) return false;
    const std::string s = nrb.substr(2) + "2521" + nrb.substr(0, 2);
    int r = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        // The rearranged number has 24 + 4 + 2 = 30 digits, too many for an integer, so the
        // remainder is carried digit by digit. It stays below 97, so the intermediate value is at
        // most 969.
        r = (r * 10 + (c - '0')) % 97;
    }
    return r == 1;
}

TEST(BankAccountNumber, CheckDigitsByMod97) {
    EXPECT_EQ(account_check_digits("109010140000071219812874"), "61");
    // The country is accepted in lower case and gives the same digits as the default, while a code
    // with a digit in it gives no result.
    EXPECT_EQ(account_check_digits("109010140000071219812874", "pl"), "61");
    EXPECT_EQ(account_check_digits("109010140000071219812874", "P1"), "");
    // Base, prefix and contractor number are joined, with zeros before the contractor to reach 24
    // digits. For "1090-1014", " 12 " and 123456 the separators drop out, and 8 + 2 digits leave
    // 14 places, giving 00000000123456. A 16-digit base with prefix 9999 and 1234 fits exactly;
    // one more 9 makes 25 digits and yields an empty text.
    struct Case {
        const char* base;
        const char* prefix;
        std::int64_t contractor;
        const char* tail;  // the 24 digits after the check digits, or "" for no number
    } cases[] = {
        {"10901014", "0000", 7, "109010140000000000000007"},
        {"1090-1014", " 12 ", 123456, "109010141200000000123456"},
        {"10901014", "", 2147483647, "109010140000002147483647"},
        {"1090101412345678", "9999", 1234, "109010141234567899991234"},
        {"1090101412345678", "99999", 1234, ""},  // does not fit in 24 digits
        {"", "", 5, ""},                          // no base: no number
        {"10901014", "", -1, ""},
    };
    for (const auto& c : cases) {
        const std::string n = virtual_account_number(c.base, c.prefix, c.contractor);
        if (*c.tail == 0) {
            EXPECT_EQ(n, "") << c.base << "|" << c.prefix << "|" << c.contractor;
            continue;
        }
        EXPECT_EQ(n.substr(2), c.tail);
        EXPECT_TRUE(valid_nrb(n)) << n;
    }
}

TEST(BankAccountNumber, GroupingGivesTwoDigitsAndSixGroups) {
    // The full form has 26 digits and 6 spaces, 32 characters together. Existing separators are
    // dropped before grouping, shorter input is filled out with blanks, and a 27th digit is cut
    // off.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"61109010140000071219812874", "61 1090 1014 0000 0712 1981 2874"},
        {"61-1090-1014 0000  0712-1981 2874", "61 1090 1014 0000 0712 1981 2874"},
        {"1234567890", "12 3456 7890                    "},
        {"", "                                "},
        {"611090101400000712198128749", "61 1090 1014 0000 0712 1981 2874"},
    };
    for (const auto& c : cases) EXPECT_EQ(group_account_digits(c.in), c.out) << c.in;
}

// Empties the global register list after a test, so that a lookup in a later test does not find
// these series.
class BankAccountDb : public testing::CompanyDb {
protected:
    void TearDown() override {
        set_bank_registers({});
        CompanyDb::TearDown();
    }
};

TEST_P(BankAccountDb, ServerFunctionMatchesTheRule) {
    struct Case {
        const char* sql;
        // Computed by the C++ function, so the two implementations have to change together. The
        // first case gives the hyphen to the server alone, which must remove it to reach the same
        // number.
        std::string want;
    } cases[] = {
        {"SELECT YEB.WirtualnyNumerRachunku('1090-1014', '12', 123456)", virtual_account_number("10901014", "12", 123456)},
        {"SELECT YEB.WirtualnyNumerRachunku('10901014', '', 7, 'PL')", virtual_account_number("10901014", "", 7)},
        {"SELECT YEB.WirtualnyNumerRachunku('10901014', '', 7, 'DE')", virtual_account_number("10901014", "", 7, "DE")},
        {"SELECT YEB.WirtualnyNumerRachunku('', '', 7)", ""},
        {"SELECT YEB.WirtualnyNumerRachunku('1090101412345678', '99999', 1234)", ""},
    };
    for (const auto& c : cases) {
        // Starts with a text no case expects, so a call that leaves the variable untouched fails
        // even where the answer should be empty.
        std::string got = "?";
        ASSERT_EQ(db::EXECSQL_STRING(c.sql, got), 0) << c.sql << ": " << db::FILEERROR();
        EXPECT_EQ(got, c.want) << c.sql;
    }
    // Guards against both sides agreeing on an empty or wrong number.
    EXPECT_TRUE(valid_nrb(cases[0].want));
}

TEST_P(BankAccountDb, NumberFromEachSource) {
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Rejestry (Kar_GIDNumer, Kar_Seria, Kar_Nazwa, Kar_IdentKontr) VALUES "
                          "(4, 'BNK', 'Bank', 1), (5, 'O''X', 'Quote', 1)"),
              0);
    // A KRj_CzasArchiwizacji of 0 marks an account in use. Contractor 11 has just an archived one,
    // which makes the lookup fall through to the virtual number.
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.KntRejestr (KRj_ObiTyp, KRj_ObiNumer, KRj_KarNumer, KRj_TypRejestru, "
                          "KRj_NrRachunku, KRj_CzasArchiwizacji) VALUES "
                          "(32, 10, 4, 1, '11-2222-3333', 0), (32, 11, 4, 1, '99 9999', 5), "
                          "(32, 12, 4, 1, '', 0), (32, 13, 5, 1, '55 5555', 0)"),
              0);
    // The last value switches grouping on: OWN and GRP hold the same text and differ in nothing
    // else but the series. The 1 after the account sends the lookup to the contractor's accounts
    // first.
    set_bank_registers({
        {"OWN", "61 1090-1014 0000 0712 1981 2874", 0, "", "", 0},
        {"GRP", "61 1090-1014 0000 0712 1981 2874", 0, "", "", 1},
        {"BNK", "00 0000", 1, "0000", "10901014", 0},
        {"BNKG", "00 0000", 1, "0000", "10901014", 1},
        {"O'X", "00 0000", 1, "", "", 0},
    });
    // Built for contractor 11, the one whose account is archived.
    const std::string virtual10 = virtual_account_number("10901014", "0000", 11);
    struct Case {
        const char* series;
        LONG contractor;
        BYTE own;
        std::string want;
        std::string digits;
    } cases[] = {
        {"NONE", 10, 0, "", ""},
        {"OWN", 10, 0, "61 1090-1014 0000 0712 1981 2874", ""},
        {"GRP  ", 10, 0, "61 1090 1014 0000 0712 1981 2874", ""},
        {"BNK", 10, 1, "00 0000", ""},
        {"BNK", 10, 0, "11-2222-3333", ""},
        {"BNK", 11, 0, virtual10, ""},  // the archived account does not count
        {"BNKG", 11, 0, group_account_digits(virtual10), virtual10},
        {"O'X", 13, 0, "55 5555", ""},
        {"O'X", 12, 0, "", ""},  // no texts for a virtual account: the function's answer
    };
    // BNKG is no register row: the contractor's accounts are looked for under its series.
    for (const auto& c : cases) {
        // Filled beforehand to show that the call overwrites it in every case. It receives the
        // ungrouped digits when a virtual number is grouped, as for BNKG, and is blank in the
        // other cases.
        CString digits("old");
        EXPECT_EQ(NumerRachunku(c.series, c.contractor, c.own, &digits), c.want) << c.series << " " << c.contractor;
        EXPECT_EQ(std::string(digits), c.digits) << c.series << " " << c.contractor;
    }
    // The digits argument may be null when the caller does not need them.
    EXPECT_EQ(NumerRachunku("BNK", 10, 0, nullptr), "11-2222-3333");
}

INSTANTIATE_TEST_SUITE_P(Engines, BankAccountDb, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
