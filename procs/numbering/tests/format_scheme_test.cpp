/*
 * Checks how a number block becomes text under a configurable scheme, and which prefix and marker
 * go in front. The scheme comes from the call or, when none is passed, from the company
 * configuration. Prefixes depend on the thread's document table and some markers on trade header
 * buffers supplied through a callback. Tests that change the table or the callback put them back,
 * since both outlive the call. The block's byte layout depends on the document kind, so several
 * tests build the bytes by hand.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering {
namespace {

void company_scheme_is(const char* s) {
    shared::Grupa_konfiguracji::update([&](auto& g) { g.SchematNumeracji = s; });
}

// Packs the fields with the library's own function, so these tests depend on the text rules and
// not on byte positions.
std::string block(LONG numer, SHORT rok, BYTE miesiac, const char* seria = "", SHORT typ = 0) {
    NumberParts p;
    p.Typ = typ, p.Rok = rok, p.Miesiac = miesiac, p.Seria = seria, p.Numer = numer;
    return full_number_block(p);
}

struct SchemeCase {
    const char* scheme;
    LONG numer;
    SHORT rok;
    BYTE miesiac;
    const char* seria;
    const char* expected;
};

// In these schemes elements and separators alternate. 1 is the number, 2 the number in eight
// digits, 3 and 4 the short and full year, 5 the series and 7 the month. With 1/4/5/7 an empty
// series vanishes with its separator. Under 1/4/5 a nonzero month is added at the end although not
// asked for, and an empty series then keeps its place: 7/2024//03. Unknown elements such as 8 and
// 9 give nothing. Number 123456789 is cut to eight characters.
TEST(FormatujNumerDokumentu, SchemeElementsAndSeparators) {
    const SchemeCase cases[] = {
        {"1/4/5/7", 123, 2024, 5, "", "123/2024/05"},
        {"1/4/5/7", 123, 2024, 5, "A", "123/2024/A/05"},
        {"1/4/5/7", 123, 2024, 0, "", "123/2024"},
        {"1/4/5/7", 123, 2024, 0, "A", "123/2024/A"},
        {"2-3", 45, 2024, 5, "", "00000045-24"},
        {"1/4/5", 7, 2024, 3, "A", "7/2024/A/03"},
        {"1/4/5", 7, 2024, 3, "", "7/2024//03"},
        {"1/4/5", 7, 2024, 0, "", "7/2024"},
        {"5/1/4", 12, 2024, 0, "", "12/2024"},
        {"1/4/6", 12, 2024, 9, "", "12/2024/9/09"},
        {"       ", 12, 2024, 5, "A", ""},
        {"8/9", 12, 2024, 5, "A", ""},
        {"1", 123456789, 2024, 0, "", "12345678"},
        {"5.3.1", 9, 2024, 0, "SERIAX", "SERIA.24.9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(c.numer, c.rok, c.miesiac, c.seria), std::nullopt, std::nullopt,
                                         std::string(c.scheme)),
                  c.expected)
            << c.scheme << " " << c.numer << " " << c.seria << " " << int(c.miesiac);
    }
}

// A byte that is not UTF-8 is one element of the scheme, as the padding counted it.
TEST(FormatujNumerDokumentu, MalformedSchemeBytesAreElementsOfTheirOwn) {
    // In the third row 1 gives 45 and 3 gives 24, \x82 gives nothing, and the added month repeats
    // the last separator, hence \xE2 twice before 05. The literals are split because a hex escape
    // would otherwise swallow the digits after it.
    const SchemeCase cases[] = {
        {"1-2\x80", 45, 2024, 5, "", "45-00000045\x80"},
        {"1\x80\x80\x80", 45, 2024, 5, "", "45"},                       // as "1///"
        {"1\xC5" "3\xE2\x82", 45, 2024, 5, "", "45\xC5" "24\xE2\xE2" "05"},  // as "1-3/*"
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 45, 2024, 5, "", ""},
    };
    // The scheme is printed in escaped form, since its raw bytes would not be readable in a
    // failure message.
    for (const auto& c : cases) {
        EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(c.numer, c.rok, c.miesiac, c.seria), std::nullopt, std::nullopt,
                                         std::string(c.scheme)),
                  c.expected)
            << testing::PrintToString(std::string(c.scheme));
    }
}

// The second expectation fails if the scheme is kept from the first call.
TEST(FormatujNumerDokumentu, CompanySchemeIsReadAtEachCall) {
    company_scheme_is("1/4/5/7");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(12, 2024, 5), std::nullopt, std::nullopt, std::nullopt), "12/2024/05");
    company_scheme_is("1-3");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(12, 2024, 5), std::nullopt, std::nullopt, std::nullopt), "12-24");
}

TEST(FormatujNumerDokumentu, PrefixesAndMarkers) {
    company_scheme_is("1/3");
    // Two rows share kind 640; the first one, XX, is expected to win.
    thread_queue_doc() = {{"FS", 2033, "Faktura"}, {"XX", 640, "Pierwsza"}, {"YY", 640, "Druga"}};
    struct Case {
        std::optional<SHORT> kind, status;
        SHORT typ;
        const char* expected;
    } cases[] = {
        {2033, std::nullopt, 0, "FS-12/24"},
        {2033, SHORT{0}, 0, "(S)FS-12/24"},
        {2033, SHORT{-1}, 0, "(s)FS-12/24"},
        {2033, SHORT{1}, 0, "FS-12/24"},
        {2033, SHORT{1}, 12, "(A)FS-12/24"},
        {2033, SHORT{1}, 35, "(ZD)FS-12/24"},
        {2033, std::nullopt, 12, "FS-12/24"},
        {640, std::nullopt, 0, "XX-12/24"},
        {SHORT{-2033}, std::nullopt, 0, "FS-12/24"},
        {1280, SHORT{8}, 0, "ZW-12/24"},
        {1280, SHORT{7}, 0, "ZS-12/24"},
        {1280, std::nullopt, 0, "ZS-12/24"},
        {1093, SHORT{2}, 0, "(W)-12/24"},
        {1605, SHORT{0}, 0, "-12/24"},
        {12345, std::nullopt, 0, "-12/24"},
        {std::nullopt, SHORT{0}, 13, "(A)12/24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(12, 2024, 5, "", c.typ), c.kind, c.status, std::nullopt), c.expected)
            << c.kind.value_or(0) << " " << c.status.value_or(99);
    // With the table empty, kind 640 falls back to the built-in OZ. A blank scheme empties only
    // the number part, so the prefix and its dash remain.
    thread_queue_doc().clear();
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(12, 2024, 5), SHORT{640}, std::nullopt, std::nullopt), "OZ-12/24");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(12, 2024, 5), SHORT{640}, std::nullopt, std::string("       ")), "OZ-");
}

// Number 0 suppresses prefix and marker too, although kind, status and block type would each
// supply something.
TEST(FormatujNumerDokumentu, NumberZeroGivesNothing) {
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(0, 2024, 5, "A", 12), SHORT{2033}, SHORT{0}, std::string("1/4")), "");
}

TradeHeaderBuffers g_buffers;
// Returns a copy of the global on each call, so a change to g_buffers is seen by the next
// formatter call that asks.
TradeHeaderBuffers buffers() { return g_buffers; }

TEST(FormatujNumerDokumentu, MarkersFromTradeHeaderBuffers) {
    set_trade_header_source(&buffers);
    const std::string b = block(5, 2024, 0);
    const std::string s = "1/4";
    g_buffers = {};
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{2041}, SHORT{0}, s), "(S)-5/2024");
    // The buffer counts only when its kind matches the document: 2041 turns (S) into (Z), while
    // 2033 with the same buffers keeps (S).
    g_buffers[2] = TradeHeaderMarks{2041, 2041, 0, 0};
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{2041}, SHORT{0}, s), "(Z)-5/2024");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{2033}, SHORT{0}, s), "(S)-5/2024");
    g_buffers[2] = TradeHeaderMarks{2041, 2041, 17, 0};
    // The negative status now gives the small (s).
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{2041}, SHORT{-3}, s), "(s)-5/2024");
    // (K) reads TraNag and TraNagAlias only.
    g_buffers = {};
    // The same marks are tried in slot 2, where they have no effect on (K), and then in slot 1,
    // where they do.
    g_buffers[2] = TradeHeaderMarks{1600, 0, 0, 1};
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{1600}, SHORT{0}, s), "-5/2024");
    g_buffers[1] = TradeHeaderMarks{1600, 0, 0, 1};
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{1600}, SHORT{0}, s), "(K)-5/2024");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(b, SHORT{1600}, std::nullopt, s), "-5/2024");
    // Takes the callback out again, so later tests do not read these buffers.
    set_trade_header_source(nullptr);
}

TEST(FormatujNumerDokumentu, BlockLayoutsByKind) {
    const std::string s = "5/4/1/7";
    // Transfer package: series, year, month, number.
    std::string pap = std::string("AB\0\0\0\0", 6) + std::string("\xE8\x07\x05\x0F\x00\x00\x00", 7);
    // The bytes are low first: E8 07 is 2024, 05 the month and 0F 00 00 00 the number 15. The
    // series takes six bytes, zero filled.
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(pap, SHORT{880}, std::nullopt, s), "PAP-AB/2024/15/05");
    // Typed: the block's own Typ first; Typ 12 marks an archival number.
    std::string typed = std::string("\x0C\x00\xE8\x07\x05", 5) + std::string("B\0\0\0\0\0", 6) +
                        std::string("\x03\x00\x00\x00", 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(typed, SHORT{14452}, SHORT{1}, s), "(A)DWW-B/2024/3/05");
    // Short, 13 bytes handed over: the trailing kind is blank and not used.
    std::string shrt = std::string("\xE8\x07\x00", 3) + std::string("\0\0\0\0\0\0", 6) + std::string("\x09\x00\x00\x00", 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(shrt, SHORT{4192}, SHORT{1}, s), "ZK-2024/9");
    // Kind 4345 carries its Typ in the short layout: 4240 names it ZLS.
    std::string zls = shrt + std::string("\x90\x10", 2);
    // The two added bytes 90 10 read as 0x1090, which is 4240. Without them the next check falls
    // back to ZSE.
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(zls, SHORT{4345}, std::nullopt, s), "ZLS-2024/9");
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(shrt, SHORT{4345}, std::nullopt, s), "ZSE-2024/9");
    // A trade header's 17 bytes: the byte beyond 16 is cut.
    EXPECT_EQ(FORMATUJNUMERDOKUMENTU(block(4, 2024, 1, "C") + "\x7F", SHORT{640}, std::nullopt, s), "OZ-C/2024/4/01");
}

// Under scheme 1/4/5 the two formatters part ways: this one adds month 05 at the end, the trip
// formatter leaves it out until the scheme contains element 7.
TEST(SchemeFormatters, ZpnAndTripsAndRequests) {
    company_scheme_is("1/4/5/7");
    std::string zpn = std::string("\xE8\x07\x00", 3) + std::string("\0\0\0\0\0\0", 6) + std::string("\x0C\x00\x00\x00", 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUZPN(zpn), "12/2024");
    company_scheme_is("1/4/5");
    std::string zpn5 = std::string("\xE8\x07\x05", 3) + std::string("A\0\0\0\0\0", 6) + std::string("\x0C\x00\x00\x00", 4);
    EXPECT_EQ(FORMATUJNUMERDOKUMENTUZPN(zpn5), "12/2024/A/05");

    NumberParts trip;
    trip.Rok = 2024, trip.Miesiac = 5, trip.Seria = "A", trip.Numer = 3;
    thread_queue_doc().clear();
    EXPECT_EQ(format_trip_or_request(trip, 2984, "DLG"), "DLG-3/2024/A");
    company_scheme_is("1/4/5/7");
    EXPECT_EQ(format_trip_or_request(trip, 2984, "DLG"), "DLG-3/2024/A/05");
    // Only kind 2983 has a row, so requests take WN from the table while trips keep the fallback
    // text passed in.
    thread_queue_doc() = {{"WN", 2983, "Wniosek"}};
    EXPECT_EQ(format_trip_or_request(trip, 2983, "WNO"), "WN-3/2024/A/05");
    EXPECT_EQ(format_trip_or_request(trip, 2984, "DLG"), "DLG-3/2024/A/05");
    // As with the general formatter, number 0 gives empty text even though an abbreviation is
    // found.
    trip.Numer = 0;
    EXPECT_EQ(format_trip_or_request(trip, 2983, "WNO"), "");
    thread_queue_doc().clear();
}

}  // namespace
}  // namespace yeb::numbering
