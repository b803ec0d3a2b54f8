/*
 * Checks that printed document numbers can be turned back into the 17-byte number block. Most
 * checks store a numbering scheme in the shared configuration, hand a text to the parser and
 * unpack the returned block into fields. The document table and the scheme are shared state and
 * must be in place before the parse. The last test starts from formatter output instead of literal
 * text, which ties the two directions together.
 */
#include <gtest/gtest.h>

#include <string>

#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "procs/numbering/parser.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering {
namespace {

class Parser : public ::testing::Test {
protected:
    void SetUp() override {
        // Number kinds: 1521 gives 1, 2033 gives 3, 2036 gives 22, 2045 gives 20.
        thread_queue_doc() = {{"FS", 2033, "Faktura"}, {"ABC", 1521, "Paragon"}, {"ABCD", 2045, "Inna"}, {"ZZ", 2036, "Inna"}};
    }
    void TearDown() override {
        thread_queue_doc().clear();
    }
    // The parser takes no scheme argument, so the scheme has to be in the configuration before the
    // call. It stays there after the test.
    static ParsedNumber parse(const char* text, const char* scheme) {
        shared::Grupa_konfiguracji::update([&](auto& g) { g.SchematNumeracji = scheme; });
        return ParsedNumber::from_block(FORMATUJNRDOKSTR_DOTRN(text));
    }
};

// With no series in the text, scheme 1/4/5/7 reads the 05 of 12/2024/05 as the month. Two-digit
// years fall on both sides of 2000: 95 gives 1995, 00 gives 2000. ABCD comes back as 1, the value
// of ABC, not the 20 of its own row. A number part without digits gives 0 while the year is still
// read.
TEST_F(Parser, ReadsBackUnderTheScheme) {
    struct Case {
        const char* text;
        const char* scheme;
        SHORT typ, rok;
        BYTE miesiac;
        const char* seria;
        LONG numer;
    } cases[] = {
        {"FS-12/2024/A/05", "1/4/5/7", 3, 2024, 5, "A", 12},
        {"FS-12/2024/05", "1/4/5/7", 3, 2024, 5, "", 12},
        {"FS-12/2024", "1/4/5/7", 3, 2024, 0, "", 12},
        {"FS-12/24/05", "1/3/5/7", 3, 2024, 5, "", 12},
        {"FS-12/95", "1/3/5/7", 3, 1995, 0, "", 12},
        {"FS-12/00", "1/3/5/7", 3, 2000, 0, "", 12},
        {"(A)FS-12/2024", "1/4/5/7", 13, 2024, 0, "", 12},
        {"(a)ABC-7/2024", "1/4/5/7", 12, 2024, 0, "", 7},
        {"ABC-7/2024", "1/4/5/7", 1, 2024, 0, "", 7},
        {"(A)ZZ-7/2024", "1/4/5/7", 13, 2024, 0, "", 7},
        {"(S)FS-12/2024", "1/4/5/7", 3, 2024, 0, "", 12},
        {"fs-12/2024", "1/4/5/7", 3, 2024, 0, "", 12},
        {"ABCD-12/2024", "1/4/5/7", 1, 2024, 0, "", 12},
        {"FS-12/2024/SER/11", "1/4/5/7", 3, 2024, 11, "SER", 12},
        {"FS-2024-00000045", "4-2", 3, 2024, 0, "", 45},
        {"FS-x/2024", "1/4/5/7", 3, 2024, 0, "", 0},
    };
    for (const auto& c : cases) {
        const ParsedNumber p = parse(c.text, c.scheme);
        EXPECT_EQ(p.LTYP, c.typ) << c.text;
        EXPECT_EQ(p.LROK, c.rok) << c.text;
        EXPECT_EQ(p.LMIESIAC, c.miesiac) << c.text;
        EXPECT_EQ(p.CSERIA, c.seria) << c.text;
        EXPECT_EQ(p.LNUMER, c.numer) << c.text;
        EXPECT_EQ(p.LLP, 127) << c.text;
    }
}

TEST_F(Parser, UnknownAbbreviationGivesTheEmptyBlock) {
    // FS is in the table, but without the dash after it FS12/2024 is not recognised either.
    for (const char* text : {"", "XY-12/2024", "FS12/2024", "(A)"}) {
        const std::string b = parse(text, "1/4/5/7").to_block();
        EXPECT_EQ(FORMATUJNRDOKSTR_DOTRN(text), std::string(17, '\0')) << text;
        EXPECT_EQ(b, std::string(17, '\0'));
    }
}

TEST_F(Parser, FormatterOutputReadsBack) {
    shared::Grupa_konfiguracji::update([&](auto& g) { g.SchematNumeracji = "1/4/5/7"; });
    NumberParts n;
    n.Rok = 2023, n.Miesiac = 11, n.Seria = "B2", n.Numer = 345;
    const std::string text = FORMATUJNUMERDOKUMENTU(full_number_block(n), SHORT{2033}, SHORT{0}, std::nullopt);
    ASSERT_EQ(text, "(S)FS-345/2023/B2/11");
    // The leading (S) comes from status 0 and must not disturb the fields read after it.
    const ParsedNumber p = ParsedNumber::from_block(FORMATUJNRDOKSTR_DOTRN(text));
    EXPECT_EQ(p.LROK, 2023);
    EXPECT_EQ(p.LMIESIAC, 11);
    EXPECT_EQ(p.CSERIA, "B2");
    EXPECT_EQ(p.LNUMER, 345);
}

}  // namespace
}  // namespace yeb::numbering
