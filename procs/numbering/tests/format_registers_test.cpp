/*
 * Checks the numbering forms that do not follow the configurable scheme, mostly through functions
 * that get every value as an argument. Registers, fixed assets and accounting entries each have
 * their own fixed layout, and the expected texts pin down padding, year length and what happens to
 * an empty series. Some values arrive as packed bytes, which a small helper builds. Only the frame
 * refusal is state that outlasts a call, and the test that sets it clears it again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/frame/frame.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/formatters.hpp"

namespace yeb::numbering {
namespace {

// The flag switches from short year and number last to number first and full year. The short year
// keeps its zero, so 2005 gives 05. Kind 2900 has no prefix and gets no dash either. In
// prolongations the series is cut to five characters: SERIAX becomes SERIA.
TEST(RegisterFormatters, RemindersAndProlongations) {
    struct Case {
        RegisterParts r;
        bool hr;
        const char* expected;
    } reminders[] = {
        {{2832, 2024, "", 15}, false, "NO-24/15"},
        {{2832, 2024, "A", 15}, false, "NO-24/A/15"},
        {{2832, 2024, "", 15}, true, "NO-15/2024"},
        {{2832, 2024, "A", 15}, true, "NO-15/2024/A"},
        {{2833, 2005, "", 1}, false, "UP-05/1"},
        {{2900, 2024, "", 15}, false, "24/15"},
    };
    for (const auto& c : reminders) EXPECT_EQ(reminder_number(c.r, c.hr), c.expected);

    EXPECT_EQ(prolongation_number({7943, 2024, "A", 3}, false), "PRK-24/A/3");
    EXPECT_EQ(prolongation_number({7943, 2024, "", 3}, false), "PRK-24/3");
    EXPECT_EQ(prolongation_number({7943, 2024, "", 3}, true), "KF PRK-24/3");
    EXPECT_EQ(prolongation_number({7942, 2024, "SERIAX", 3}, false), "PRG-24/SERIA/3");
}

// An empty series is treated differently by form: the schedule keeps its slash, PRW-2024//15,
// while the compensation drops it, KMP-2024/3. An unknown opening balance kind gives a question
// mark; an unknown memorial kind gives no prefix at all.
TEST(RegisterFormatters, FixedForms) {
    EXPECT_EQ(schedule_number({7690, 2024, "", 15}), "PRW-2024//15");
    EXPECT_EQ(schedule_number({7684, 2024, "B", 15}), "PRP-2024/B/15");
    EXPECT_EQ(internal_order_number(8, 2024), "ZL 8/2024");
    EXPECT_EQ(cash_report_number(2024, "KB", 7, false), "RKB-24/KB/7");
    EXPECT_EQ(cash_report_number(2024, "KB", 7, true), "RKB-2024/KB/7");
    EXPECT_EQ(opening_balance_number(1, 2024, 9), "BO/24/9");
    EXPECT_EQ(opening_balance_number(4, 2024, 9), "BOAK/24/9");
    EXPECT_EQ(opening_balance_number(5, 2024, 9), "?/24/9");
    EXPECT_EQ(compensation_number({434, 2024, "", 3}), "KMP-2024/3");
    EXPECT_EQ(compensation_number({434, 2024, "K", 3}), "KMP-2024/K/3");
    EXPECT_EQ(memorial_number(4144, "", 202405, 7, 1), "NM-2024/05/7");
    EXPECT_EQ(memorial_number(4145, "S", 202412, 7, 1), "UNM-S/2024/12/7");
    EXPECT_EQ(memorial_number(4146, "", 202405, 7, kMemorialCustomerCompany), "NUK-2024/05/7");
    EXPECT_EQ(memorial_number(4000, "", 202405, 7, 1), "2024/05/7");
    // This form puts the number before the month and leaves the month unpadded, 5 and not 05.
    EXPECT_EQ(pik_number(2976, 2024, 5, 11), "LP-11 5/2024");
    EXPECT_EQ(pik_number(2977, 2024, 5, 11), "LPK-11 5/2024");
}

TEST(RegisterFormatters, FixedAssetPrefixesAndSymbols) {
    EXPECT_EQ(SRTPRFDOK(2048), "OT");
    EXPECT_EQ(SRTPRFDOK(6208), "AMP");
    EXPECT_EQ(SRTPRFDOK(2049), "???");
    const LONG d2024 = time::day_number(2024, 3, 1);
    EXPECT_EQ(SRTSYMDOK(2048, "", d2024, 12), "OT 00012/2024/");
    // Five digits is a minimum width, so 123456 is written whole. The blank after X1 is trimmed;
    // an empty suffix still leaves the slash behind the year.
    EXPECT_EQ(SRTSYMDOK(2064, "X1 ", d2024, 123456), "AM 123456/2024/X1");
    EXPECT_EQ(SRTSYMDOK(1, "", d2024, 1), "??? 00001/2024/");
}

// Writes the lowest n bytes of v, lowest first, as the packed groups hold them: le(2024, 2) gives
// E8 07, since 2024 is 0x07E8.
std::string le(long v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TEST(RegisterFormatters, GroupsPassedAsText) {
    const LONG d2024 = time::day_number(2024, 6, 30);
    EXPECT_EQ(FORMATUJNUMERRATYULR(3, d2024), "3/2024");

    // The lengths are passed because a string built from a bare literal would stop at its first
    // zero byte and shift all later fields. The group is two texts of 2 bytes, year and month of 2
    // each, then two numbers of 4.
    const std::string isn = std::string("A\0", 2) + std::string("B\0", 2) + le(2024, 2) + le(5, 2) + le(42, 4) + le(1, 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUISN(isn, 0), "A/B/2024.05/0000042/1");
    // The year is padded to four places with blanks, not zeros, so 24 leaves two spaces after the
    // slash.
    const std::string isn_short_year = std::string("A\0", 2) + std::string("B\0", 2) + le(24, 2) + le(5, 2) + le(42, 4) + le(1, 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUISN(isn_short_year, 0), "A/B/  24.05/0000042/1");

    // Year in 2 bytes, series in 6 filled up with zeros, number in 4. A series of zeros only is
    // left out together with its slash.
    const std::string imt = le(2024, 2) + std::string("S1\0\0\0\0", 6) + le(17, 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUIMT(imt), "IMT-17/2024/S1");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUIMT(le(2024, 2) + std::string(6, '\0') + le(17, 4)), "IMT-17/2024");

    // The group carries month 5, but the printed number does not show it.
    const std::string uml = le(1, 2) + le(2024, 2) + le(5, 1) + std::string("U\0\0\0\0\0", 6) + le(9, 4) + le(127, 2);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUUML(uml, std::nullopt, std::nullopt), "UML-9/2024/U");
    // The instalment part is added when its number and date are given; only the year of the date
    // is used.
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUUML(uml, LONG{2}, d2024), "UML-9/2024/U 2/2024");
    frame::refuse("FormatujNumerDokumentuUML", true);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUUML(uml, std::nullopt, std::nullopt), "");
    // A refusal holds until it is cleared, so without this line it would stay in force after the
    // test.
    frame::clear_refusals();
}

// The line is dropped together with its slash when it is 0 or when no_line is set, and an empty
// label drops its brackets.
TEST(AccountingNumbers, JournalTemplate) {
    JournalParts j{"PK", 2024, 5, 1, 15, "", 0, 3};
    EXPECT_EQ(format_journal(kJournalTemplate, j), "PK/24/05/15/3");
    j.label = "B1";
    EXPECT_EQ(format_journal(kJournalTemplate, j), "(B1)PK/24/05/15/3");
    j.label = "", j.line = 0;
    EXPECT_EQ(format_journal(kJournalTemplate, j), "PK/24/05/15");
    j.line = 3, j.no_line = 1;
    EXPECT_EQ(format_journal(kJournalTemplate, j), "PK/24/05/15");
    j.no_line = 0;
    // The codes differ in width: %R is the full year, %m the bare month, %N six digits and %L
    // four.
    EXPECT_EQ(format_journal("%R-%m-%d %N %L", j), "2024-5-1 000015 0003");
    EXPECT_EQ(format_journal("%l/%D", {"PK", 2024, 5, 1, 15, "", 0, 0}), "/01");
    // A value holding a code is put in as it stands.
    j.label = "%B";
    EXPECT_EQ(format_journal(kJournalTemplate, j), "(%B)PK/24/05/15/3");
}

// Omitted trailing values are zero. In types 15 and 16 the month field holds a quarter, so 3 gives
// III and 5 gives nothing. Types 120 and 500 take their date from the packed day, month and year:
// 1052024 is 01/05/2024. For kind 7691 the last flag turns M into K, but only with type 606.
TEST(AccountingNumbers, Declarations) {
    struct Case {
        DeclarationParts d;
        const char* symbol;
        const char* expected;
    } cases[] = {
        {{2768, 1, 2024, 5}, "", "VAT-7 05/2024"},
        {{2768, 3, 2024, 5, 0, 1}, "", "PIT-4 05/2024 - korekta"},
        {{2768, 6, 2024, 5}, "", "PIT-8A 05/2024"},
        {{2768, 11, 2024, 5}, "", "VAT-UE05/2024"},
        {{2768, 15, 2024, 3}, "", "VAT-7K III/2024"},
        {{2768, 15, 2024, 5}, "", ""},
        {{2768, 16, 2024, 4}, "", "VAT-7D IV/2024"},
        {{2768, 25, 2024, 12}, "", "VAT-27 12/2024"},
        {{2768, 120, 2024, 5, 1052024, 1}, "", "DRA 01/05/2024 - korekta"},
        {{2768, 500, 2024, 5, 12052024}, "", "PPK 12/05/2024"},
        {{2768, 999, 2024, 5}, "", ""},
        {{7691, 606, 2024, 5, 0, 0, 3, 0}, "DEF ", "DEFM/05/2024/3"},
        {{7691, 606, 2024, 5, 0, 0, 3, 1}, "DEF", "DEFK/05/2024/3"},
        {{7691, 1, 2024, 5, 0, 0, 3, 1}, "DEF", "DEF/05/2024/3"},
        {{7691, 1, 2024, 5, 0, 0, 3}, "", "/05/2024/3"},
    };
    for (const auto& c : cases) EXPECT_EQ(declaration_number(c.d, c.symbol), c.expected) << c.d.type;

    // The ninth value marks a yearly report, which shows the year alone in brackets and drops
    // month and number.
    EXPECT_EQ(statistical_report_number({7691, 0, 2024, 5, 0, 0, 3, 0, 1}, "Z-05"), "Z-05 (2024)");
    EXPECT_EQ(statistical_report_number({7691, 0, 2024, 5, 0, 0, 3, 0, 0}, "Z-05"), "Z-05-2024/05/3");
    EXPECT_EQ(statistical_report_number({2768, 0, 2024, 5, 0, 0, 3, 0, 1}, "Z-05"), "");
}

TEST(AccountingNumbers, Entries) {
    EXPECT_EQ(entry_number(2024, "KB", 800, 7, 0, 0, false), "24/KB/7");
    EXPECT_EQ(entry_number(2024, "KB", 800, 0, 0, 0, false), "24/KB/0");
    EXPECT_EQ(entry_number(2024, "KB", 800, 7, 0, 0, true), "2024/KB/7");
    EXPECT_EQ(entry_number(2024, "KB", 800, 7, 0, 1, false), "24/KB/7/RBO");
    EXPECT_EQ(entry_number(2024, "KB", 800, 7, 2, 0, false), "24/KB/7/2");
    // Kind 801 wins over the rest: report number 7 and the RBO flag are both given and neither is
    // printed.
    EXPECT_EQ(entry_number(2024, "KB", 801, 7, 0, 1, false), "(bufor) KB");
}

}  // namespace
}  // namespace yeb::numbering
