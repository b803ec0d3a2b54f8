/*
 * Pins down the text functions with literal examples, many of them tables of input and expected
 * result run through one loop. Where examples are not enough, functions are checked against each
 * other: splitting, counting, padding and cutting must agree on malformed bytes, and sort keys
 * must order each pair of texts as the direct comparison does. The tests share only constants and
 * a sign helper, so they can run in any order. Byte offsets are asserted on the literals, so the
 * source has to be compiled as UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/text/text.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"

using namespace yeb::text;

namespace {

// Both constants list the letters in the same order, so converting one whole string must give the
// other.
const std::string kPolishUpper = "ĄĆĘŁŃÓŚŹŻ";
const std::string kPolishLower = "ąćęłńóśźż";

// Reduces a result to -1, 0 or 1, because std::string::compare promises only the sign of what it
// returns.
int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(Utf8, CountsAndOffsetsInCharacters) {
    EXPECT_EQ(char_count("zażółć"), 6u);
    EXPECT_EQ(byte_offset("zażółć", 3), 4u);  // "zaż" takes 4 bytes
    EXPECT_EQ(byte_offset("ab", 9), 2u);
    struct Case { const char* text; std::size_t n, bytes; };
    // "abcżx" with 4 crosses from the ASCII shortcut into decoding: the run stops at byte 3 with
    // one character left, and ż takes two bytes, giving 5. In the last case the stray 0x80 counts
    // as a character.
    for (const Case& c : {Case{"", 0, 0}, Case{"abc", 0, 0}, Case{"ab", 2, 2}, Case{"abcżx", 4, 5},
                          Case{"żółw", 2, 4}, Case{"ab\xC5\x81" "cd", 3, 4}, Case{"a\x80" "bc", 2, 2}})
        EXPECT_EQ(byte_offset(c.text, c.n), c.bytes) << c.text << " " << c.n;
    // A stray continuation byte and a cut sequence each count as one replacement.
    std::string bad = "a\x80" "b\xC5";
    std::size_t pos = 0;
    std::u32string got;
    while (pos < bad.size()) got.push_back(next_char(bad, pos));
    EXPECT_EQ(got, (std::u32string{U'a', kReplacementChar, U'b', kReplacementChar}));
}

// Every walk over a text must agree on where characters lie, whatever the bytes: a
// splitter that merges a stray continuation byte into its neighbour finds fewer pieces
// than the padding counted.
TEST(Utf8, SplitCountPadAndCutAgreeOnAnyBytes) {
    // Beyond stray and cut sequences, the list holds an encoded surrogate (ED A0 80), an overlong
    // form (C0 AF) and a value past U+10FFFF (F4 90 80 80). Each of their bytes must become a
    // piece of its own.
    const std::string cases[] = {
        "", "abc", "zażółć", "1-2\x80", "\x80\x80\x80", "a\xC5", "\xC5\x82\x80", "\xE2\x82",
        "\xE2\x82\xAC\xAC", "\xF0\x9F\x98", "\xED\xA0\x80", "\xC0\xAF", "\xFF\xFE", "\xF4\x90\x80\x80",
    };
    for (const std::string& s : cases) {
        const auto pieces = chars(s);
        ASSERT_EQ(pieces.size(), char_count(s)) << testing::PrintToString(s);
        std::string joined;
        for (auto p : pieces) joined += p;
        EXPECT_EQ(joined, s);
        // The widths lie below and above the lengths of the cases, so pad has to cut as well as
        // fill and still give exactly n characters.
        for (std::size_t n : {0u, 1u, 3u, 7u}) {
            const std::string padded = pad(s, n);
            EXPECT_EQ(chars(padded).size(), n) << testing::PrintToString(s) << " " << n;
            EXPECT_EQ(char_count(padded), n);
        }
        // A cut at a character's end must not change how either side splits. For "zażółć" and max
        // 3, ż would end at byte 4, so the cut falls at 2 and the pieces are 2 + 4 = 6.
        for (std::size_t max = 0; max <= s.size(); ++max) {
            const std::size_t b = boundary_before(s, max);
            EXPECT_LE(b, max);
            EXPECT_EQ(chars(s.substr(0, b)).size() + chars(s.substr(b)).size(), pieces.size())
                << testing::PrintToString(s) << " " << max;
        }
    }
}

TEST(Cp1250, EveryByteRoundTrips) {
    std::string all;
    // The range takes in bytes that windows-1250 leaves unassigned, such as 0x81; they too must
    // survive both directions.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = cp1250_to_utf8(all);
    auto back = utf8_to_cp1250(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp1250, PolishLettersHaveTheirBytes) {
    auto up = utf8_to_cp1250(kPolishUpper);
    auto low = utf8_to_cp1250(kPolishLower);
    ASSERT_TRUE(up && low);
    EXPECT_EQ(*up, "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
    EXPECT_EQ(*low, "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF");
    EXPECT_EQ(cp1250_to_utf8(*up + *low), kPolishUpper + kPolishLower);
}

TEST(Cp1250, RefusesWhatItCannotEncode) {
    EXPECT_FALSE(utf8_to_cp1250("cena 5 ¥").has_value());  // yen sign: not in the page
    EXPECT_FALSE(utf8_to_cp1250("Ω").has_value());
    EXPECT_FALSE(utf8_to_cp1250("a\xFF").has_value());    // not UTF-8
    EXPECT_EQ(cp1250_byte(U'€'), 0x80);
    EXPECT_EQ(cp1250_byte(U'ÿ'), -1);
}

// ß and µ have a byte in the code page but no partner, so their table entry stays the byte itself.
// ÿ and ж have no byte at all and are returned before any table is read.
TEST(PolishCase, RuntimePairsOnly) {
    EXPECT_EQ(upper(kPolishLower), kPolishUpper);
    EXPECT_EQ(lower(kPolishUpper), kPolishLower);
    EXPECT_EQ(upper("zażółć gęślą jaźń 12"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ 12");
    EXPECT_EQ(upper("áâäăčçďđéëěíîĺľňôöőŕřšşťţúüůűýž"), "ÁÂÄĂČÇĎĐÉËĚÍÎĹĽŇÔÖŐŔŘŠŞŤŢÚÜŮŰÝŽ");
    // Outside the runtime's pairs nothing changes.
    EXPECT_EQ(upper("ßÿжµ"), "ßÿжµ");
    EXPECT_EQ(lower("ЖŸ"), "ЖŸ");
}

TEST(PolishOrder, SequenceCoversEveryByteOnce) {
    std::set<unsigned> ranks;
    // Starts at 1 because NUL keeps rank 0. With 255 distinct ranks, lowest 1 and highest 255, no
    // position is skipped; a byte left out of the sequence would keep rank 0 and fail the minimum.
    for (int b = 1; b < 256; ++b) ranks.insert(collation_rank(cp1250_char(static_cast<unsigned char>(b))));
    EXPECT_EQ(ranks.size(), 255u);
    EXPECT_EQ(*ranks.begin(), 1u);
    EXPECT_EQ(*ranks.rbegin(), 255u);
}

TEST(PolishOrder, LettersSortThePolishWay) {
    std::vector<std::string> words = {"żaba", "zebra", "źrebię", "łódź", "lampa", "Łukasz",
                                      "ćma",  "cena",  "ąb",     "az",   "Ala",   "óśmy",
                                      "osa",  "ser",   "śruba",  "tak",  "ńa",    "nie"};
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return compare_ci(a, b) < 0; });
    // Ł and ł tie when case is ignored, so "łódź" and "Łukasz" are decided by the next letter,
    // where ó ranks before u.
    const std::vector<std::string> want = {"Ala",   "az",     "ąb",  "cena",  "ćma",   "lampa",
                                           "łódź",  "Łukasz", "nie", "ńa",    "osa",   "óśmy",
                                           "ser",   "śruba",  "tak", "zebra", "źrebię", "żaba"};
    EXPECT_EQ(words, want);
}

TEST(PolishOrder, CompareTable) {
    struct Case {
        const char* a;
        const char* b;
        int ci;
        int cs;
    };
    const Case cases[] = {
        {"abc", "ABC  ", 0, 1},     // trailing blanks ignored; lower after upper
        {"Ą", "ą", 0, -1},
        {"A", "a", 0, -1},
        {"a", "B", -1, -1},         // case-sensitive still puts the letter first
        {"ą", "B", -1, -1},
        {"Z", "ż", -1, -1},
        {"Ź", "Ż", -1, -1},
        {"ab", "ab c", -1, -1},
        {"", "   ", 0, 0},
        {"9", "A", -1, -1},         // digits before letters
        {" x", "x", -1, -1},        // a leading blank counts
        {"-", "a", -1, -1},         // the hyphen sorts late among the signs, before letters
        {"!", "-", -1, -1},
        {"a", "ж", -1, -1},         // outside the code page: after all of it
        {"SS", "ß", -1, -1},
        {"ß", "Ś", -1, -1},
    };
    // Each pair runs in both directions, so a comparison that is not antisymmetric fails even if
    // the listed direction is right.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(sign(compare_ci(c.a, c.b)), c.ci);
        EXPECT_EQ(sign(compare_ci(c.b, c.a)), -c.ci);
        EXPECT_EQ(sign(compare_cs(c.a, c.b)), c.cs);
        EXPECT_EQ(sign(compare_cs(c.b, c.a)), -c.cs);
        const std::string ka = sort_key_ci(c.a), kb = sort_key_ci(c.b);
        // std::string compares char values as unsigned, so the 0xFF that opens a character outside
        // the code page sorts above every folded rank.
        EXPECT_EQ(sign(ka.compare(kb)), c.ci);
    }
}

TEST(PolishOrder, SortKeyAgreesWithCompareOnAllPairs) {
    std::vector<std::string> texts = {"", "a", "A", "ą", "Ą", "ż", "Ż", "ź", "zz", "ża", "ж",
                                      "жa", "a ", "a\t", "\xC2\xA0", "1", "aż", "ŻA", "€", "ÿ"};
    // Each text also meets itself, which must give 0. The list mixes one-byte ranks with escaped
    // characters: ж (U+0436) becomes FF 00 04 36 and ÿ becomes FF 00 00 FF, so ÿ sorts first, as
    // by code point.
    for (const auto& a : texts)
        for (const auto& b : texts) {
            SCOPED_TRACE(a + " | " + b);
            EXPECT_EQ(sign(sort_key_ci(a).compare(sort_key_ci(b))), sign(compare_ci(a, b)));
        }
}

TEST(FixedWidth, CutsAndPadsByCharacters) {
    struct Case {
        const char* in;
        std::size_t n;
        const char* cut;
        const char* pad;
        const char* string_value;
    };
    // The row "ab  cd  " separates the functions: cut and pad keep the blanks inside the width,
    // string_value drops them.
    const Case cases[] = {
        {"zażółć", 3, "zaż", "zaż", "zaż"},
        {"żółw", 10, "żółw", "żółw      ", "żółw"},
        {"ab  cd  ", 4, "ab  ", "ab  ", "ab"},
        {"ąę", 0, "", "", ""},
        {"€€€", 2, "€€", "€€", "€€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cut(c.in, c.n), c.cut);
        EXPECT_EQ(pad(c.in, c.n), c.pad);
        EXPECT_EQ(string_value(c.in, c.n), c.string_value);
    }
    EXPECT_EQ(cstring_value("Kowalski1", 9), "Kowalski");  // CSTRING(9): 8 characters
    EXPECT_EQ(clip("  a b  "), "  a b");
    // Positions count characters from 1, and a start past the end gives an empty text.
    EXPECT_EQ(sub("2024-05-17", 6, 2), "05");
    EXPECT_EQ(sub("źdźbło", 2, 3), "dźb");
    EXPECT_EQ(sub("ab", 5, 3), "");
}

TEST(FixedWidth, Alignment) {
    EXPECT_EQ(left("  łąka ", 6), "łąka  ");
    EXPECT_EQ(right(" łąka  ", 6), "  łąka");
    // Four letters in width 7 leave three blanks; the odd one goes to the right.
    EXPECT_EQ(centre("łąka", 7), " łąka  ");
    EXPECT_EQ(right("zbyt długi", 4), "zbyt");
    EXPECT_TRUE(equal_clipped("abc", "abc   "));
    EXPECT_FALSE(equal_clipped("abc", " abc"));
    EXPECT_LT(compare_clipped("a", "ą"), 0);
    EXPECT_GT(compare_clipped("ab", "a  "), 0);
}

TEST(Replace, EveryOccurrenceOnce) {
    struct Case {
        const char* in;
        const char* from;
        const char* to;
        const char* out;
    };
    const Case cases[] = {
        {"a-b-c", "-", "--", "a--b--c"},  // no rescan of what was put in
        {"aaaa", "aa", "b", "bb"},
        {"abc", "", "x", "abc"},
        {"abc", "x", "y", "abc"},
        {"żółć", "ół", "o", "żoć"},
        {"a'b", "'", "''", "a''b"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        STRINGREPLACE(s, c.from, c.to);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(SqlQuote, DoublesQuotes) {
    EXPECT_EQ(quote_sql_literal(""), "''");
    EXPECT_EQ(quote_sql_literal("O'Brien"), "'O''Brien'");
    // The four inner quotes become eight, so the whole input stays text inside one literal.
    EXPECT_EQ(quote_sql_literal("x' OR '1'='1"), "'x'' OR ''1''=''1'");
    EXPECT_EQ(quote_sql_literal("C:\\dane\\"), "'C:\\dane\\'");  // backslash is plain text
    // The explicit length carries the NUL into the string; without it construction would stop
    // after "a".
    EXPECT_EQ(quote_sql_literal(std::string("a\0b", 3)), "'ab'");
    EXPECT_EQ(QZQUOTE("Łódź's", 1, 2, 3), "'Łódź''s'");
}
