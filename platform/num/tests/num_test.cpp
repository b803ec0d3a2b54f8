/*
 * Pins down decimal arithmetic and the picture-driven text of numbers and dates through tables of
 * inputs and expected results. Values mostly enter through D and are compared as text, so the
 * count of places a result keeps is checked along with its value; where only the value matters the
 * Decimals themselves are compared. The picture tests run both ways: a value is formatted, and
 * text is read back under a picture. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "platform/num/num.hpp"

using yeb::num::Decimal;
using namespace yeb::num;

namespace {

// A text that fails to parse is reported, then replaced by a default Decimal so that the test goes
// on; later mismatches in the same test may only follow from that. EXPECT is used because the
// ASSERT macros work only in functions returning void.
Decimal D(const char* s) {
    auto d = Decimal::parse(s);
    EXPECT_TRUE(d.has_value()) << s;
    return d.value_or(Decimal{});
}

}  // namespace

TEST(Decimal, TextRoundTrip) {
    // The trailing zero of -1.50 must survive, so a value remembers its places. The last entry, 38
    // nines, is the largest magnitude accepted here.
    for (const char* s : {"0", "-1.50", "0.005", "12", "1234567890123456789012345678901",
                          "-0.1234567890123456789012345678901",
                          "99999999999999999999999999999999999999"}) {
        EXPECT_EQ(D(s).to_string(), s);
    }
    // Input is looser than output: a leading blank, a plus sign, a bare point at either end are
    // all read but not written back. A zero drops its minus sign yet keeps its two places.
    EXPECT_EQ(D(" +7.").to_string(), "7");
    EXPECT_EQ(D(".25").to_string(), "0.25");
    EXPECT_EQ(D("-0.00").to_string(), "0.00");
    // Places past the 31st are rounded off, halves away from zero.
    EXPECT_EQ(D("0.12345678901234567890123456789015").to_string(), "0.1234567890123456789012345678902");
    // Exponents are refused, and so is 10^38, one more than the 38 nines that pass above.
    for (const char* bad : {"", "-", ".", "1.2.3", "1e5", "12a", "100000000000000000000000000000000000000"})
        EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
}

TEST(Decimal, RoundsHalfAwayFromZero) {
    struct Case {
        const char* in;
        int places;
        const char* out;
    };
    // 1.004999 tells a single rounding from a digit-by-digit one: going through 1.005 would end at
    // 1.01 instead of 1.00. Rounding to more places than the value has pads it, as 1.5 to 1.500,
    // and -0.004 loses its sign once it becomes zero.
    const Case cases[] = {
        {"2.5", 0, "3"},       {"-2.5", 0, "-3"},      {"1.005", 2, "1.01"},  {"-1.005", 2, "-1.01"},
        {"1.004999", 2, "1.00"}, {"-0.004", 2, "0.00"}, {"0.5", 0, "1"},      {"1.5", 3, "1.500"},
        {"99999999999999999999999999999.5", 0, "100000000000000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(D(c.in).round(c.places).to_string(), c.out) << c.in;
    // Even one added place needs a 39th digit here, so padding overflows although the value would
    // stay the same.
    EXPECT_THROW(D("99999999999999999999999999999999999999").round(1), std::overflow_error);
    EXPECT_THROW(D("1").round(32), std::invalid_argument);
}

TEST(Decimal, FromDoubleTakesTheShortestText) {
    struct Case {
        double in;
        const char* text;
        int places;
        const char* rounded;
    };
    // The double nearest to 1.005 lies slightly below it, so rounding its binary value would give
    // 1.00. Taking the shortest decimal text that identifies the double restores the tie, and 1.01
    // comes out; 2.675 works alike.
    const Case cases[] = {
        {1.005, "1.005", 2, "1.01"},   {-2.5, "-2.5", 0, "-3"},        {0.1, "0.1", 1, "0.1"},
        {2.675, "2.675", 2, "2.68"},   {1e-7, "0.0000001", 6, "0.000000"}, {100.0, "100", 2, "100.00"},
        {123456789012345678.0, "123456789012345680", 0, "123456789012345680"},
        {-0.0, "0", 0, "0"},
    };
    for (const Case& c : cases) {
        auto d = Decimal::from_double(c.in);
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->to_string(), c.text);
        EXPECT_EQ(d->round(c.places).to_string(), c.rounded);
    }
    // Too small for 31 places is zero, not a failure, whereas a value too large and NaN give no
    // Decimal at all.
    EXPECT_EQ(Decimal::from_double(1e-40)->to_string(), "0");
    EXPECT_FALSE(Decimal::from_double(1e300).has_value());
    EXPECT_FALSE(Decimal::from_double(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_DOUBLE_EQ(round_real(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(round_real(-2.5, 0), -3.0);
    EXPECT_DOUBLE_EQ(D("0.1").to_double(), 0.1);
}

TEST(Decimal, Arithmetic) {
    EXPECT_EQ((D("1.25") + D("2.5")).to_string(), "3.75");
    EXPECT_EQ((D("1.25") - D("2.5")).to_string(), "-1.25");
    // A product keeps the places of both factors, 2 + 1 here, hence the final zero. The sum below
    // has 31 integer digits and 7 places, which is exactly the 38-digit limit.
    EXPECT_EQ((D("1.25") * D("-0.2")).to_string(), "-0.250");
    EXPECT_EQ((D("-1234567890123456789012345678901") + D("0.0000001")).to_string(),
              "-1234567890123456789012345678900.9999999");
    // The functions taking a places argument round their result to it: 0.015 becomes 0.02, and
    // -0.005 becomes -0.01.
    EXPECT_EQ(add(D("0.005"), D("0.010"), 2).to_string(), "0.02");
    EXPECT_EQ(sub(D("0"), D("0.005"), 2).to_string(), "-0.01");
    EXPECT_EQ(mul(D("-1234567890123456789012345678901"), D("0.5"), 0).to_string(),
              "-617283945061728394506172839451");
    EXPECT_EQ(div(D("-2"), D("3"), 10).to_string(), "-0.6666666667");
    EXPECT_EQ(div(D("1"), D("8"), 2).to_string(), "0.13");
    EXPECT_EQ(div(D("1"), D("1000000000000000000000000000000"), 2).to_string(), "0.00");
    // Intermediates wider than 128 bits.
    EXPECT_EQ(mul(D("0.1234567890123456789012345678901"), D("12345678.1234567890123456789012"), 31).to_string(),
              "1524157.7793019365296448725281313979096");
    // The exact product has 31 + 22 = 53 places. The operator must cut it to 31, the same answer
    // as mul with 31 places, instead of overflowing.
    EXPECT_EQ((D("0.1234567890123456789012345678901") * D("12345678.1234567890123456789012")).to_string(),
              "1524157.7793019365296448725281313979096");
    EXPECT_EQ(div(D("98765432109876543210.5"), D("3.0000000001"), 17).to_string(),
              "32921810702194787380.09350708733021643");
    // A zero divisor and a result beyond 38 digits are told apart by exception type. The last
    // product is 10^19 times 10^19, or 10^38.
    EXPECT_THROW(div(D("1"), D("0"), 2), std::domain_error);
    EXPECT_THROW(D("99999999999999999999999999999999999999") + D("1"), std::overflow_error);
    EXPECT_THROW(D("10000000000000000000") * D("10000000000000000000"), std::overflow_error);
}

TEST(Decimal, ComparesByValue) {
    EXPECT_EQ(D("1.5"), D("1.50"));
    EXPECT_LT(D("-2"), D("-1.999"));
    // Bringing these two to the same places would take some 60 digits, more than 128 bits hold, so
    // the comparison must not depend on such a rescaling fitting.
    EXPECT_GT(D("1234567890123456789012345678901"), D("0.0000000000000000000000000000001"));
    EXPECT_LT(D("-1234567890123456789012345678901"), D("-0.1"));
    EXPECT_EQ(Decimal(0), D("-0.000"));
    EXPECT_LT(D("0.1"), Decimal(1));
}

TEST(NumberPicture, Formats) {
    struct Case {
        const char* value;
        const char* picture;
        const char* out;
    };
    // The width covers the whole field: sign, grouping, point and literal, so 1.5 under @n8.2~ MB~
    // gets one leading blank. An underscore before the width turns grouping off; after it, blanks
    // group. A backquote makes the decimal symbol a comma, and v leaves it out: 12.345 rounds to
    // 12.35 and shows as 1235. The B flag looks at the rounded value, so 0.004 is blank. A value
    // that does not fit fills the field with #, as -1,234 does in five characters.
    const Case cases[] = {
        // signs
        {"-1234.5", "@n-15.2", "      -1,234.50"},
        {"1234.5", "@n-15.2", "       1,234.50"},
        {"-5", "@n5", "   -5"},
        {"-0.001", "@n-8.2", "    0.00"},
        // grouping and decimal symbols
        {"1234567.891", "@n-15.`2", "   1.234.567,89"},
        {"1234567.891", "@n13_`2", " 1 234 567,89"},
        {"1234567.891", "@n-_13`2", "   1234567,89"},
        {"1234567.891", "@n-_13.2", "   1234567.89"},
        {"1234567.891", "@n-15.2", "   1,234,567.89"},
        {"1234567", "@n12.", "   1.234.567"},
        {"1234567", "@n12_", "   1 234 567"},
        {"12.345", "@n6v2", "  1235"},
        {"123", "@N7", "    123"},
        {"999", "@n3", "999"},
        {"0.5", "@n3", "  1"},
        // zero fill
        {"1234.5", "n015.2", "000000001234.50"},
        {"42", "N05", "00042"},
        {"-42", "@n-06", "-00042"},
        {"7", "n1", "7"},
        // literals and blank when zero
        {"1.5", "@n8.2~ MB~", " 1.50 MB"},
        {"12", "@n_8~ a.b~", "  12 a.b"},
        {"-3", "@n-7~zł~", "   -3zł"},  // widths count characters
        {"0", "@n8.2B", "        "},
        {"0.004", "@n8.2b", "        "},
        {"0.01", "@n8.2B", "    0.01"},
        // too wide
        {"123456", "@n5", "#####"},
        {"-1234", "@n-_5", "-1234"},
        {"-1234", "@n-5", "#####"},  // the default grouping needs a sixth
        {"-12345", "@n-5", "#####"},
        {"1000", "@n-5", "1,000"},
        {"12345", "@n8.2~ MB~", "########"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_number(D(c.value), c.picture), c.out) << c.value << " " << c.picture;
    // Doubles take the same decimal route as above, so 1.005 shows as 1.01. One with no Decimal
    // fills the field like a value that is too wide.
    EXPECT_EQ(format_number(1.005, "@n-10.2"), "      1.01");
    EXPECT_EQ(format_number(-2.5, "@n-5"), "   -3");
    EXPECT_EQ(format_number(1e300, "@n-10.2"), "##########");
    EXPECT_EQ(format_number(D("1.5"), "@s20"), "1.5");  // not a number picture
}

TEST(NumberPicture, ParsesTheRuntimeForms) {
    auto p = parse_number_picture("@n-_13`2  ");
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->minus);
    EXPECT_EQ(p->width, 13);
    // A NUL means no grouping, which the underscore before the width asked for; the trailing
    // blanks of the picture are ignored.
    EXPECT_EQ(p->grouping, '\0');
    EXPECT_EQ(p->decimal, ',');
    EXPECT_EQ(p->places, 2);
    // The first 0 of 010 is the fill flag, and the width is still 10.
    p = parse_number_picture("@N010.2");
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->zero_fill);
    EXPECT_EQ(p->width, 10);
    p = parse_number_picture("@n8.2~ MB~");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->suffix, " MB");
    EXPECT_EQ(p->grouping, ',');
    // Refused are a missing width, an unclosed literal, leftover characters, other picture letters
    // and an empty text.
    for (const char* bad : {"@s20", "@n", "@n-", "@n10~x", "@n10.2x", "@d17", ""})
        EXPECT_FALSE(parse_number_picture(bad).has_value()) << bad;
}

TEST(NumberPicture, ReadsBack) {
    struct Case {
        const char* text;
        const char* picture;
        const char* value;
    };
    // Reading is more lenient than formatting: a trailing minus counts, and a blank field is zero.
    // Under v2 the last two digits are the places, so 5 reads as 0.05.
    const Case cases[] = {
        {"   1.234.567,89", "@n-15.`2", "1234567.89"},
        {" 1 234 567,89", "@n13_`2", "1234567.89"},
        {"      -1,234.50", "@n-15.2", "-1234.50"},
        {"1234.50-", "@n-15.2", "-1234.50"},
        {"  1235", "@n6v2", "12.35"},
        {"5", "@n6v2", "0.05"},
        {" 1.50 MB", "@n8.2~ MB~", "1.50"},
        {"   ", "@n8.2", "0"},
        // Grouping by "." without places: every "." groups.
        {"1.405.532", "N9.", "1405532"},
        {" -1.405.532", "@n-11.", "-1405532"},
        {"      12", "@n8.", "12"},
        // Grouping by the decimal symbol itself: the last one is the decimal point.
        {"1.234.56", "@n8..2", "1234.56"},
        {"1,234,56", "@n8`2", "1234.56"},
        {"12,5", "@n8`2", "12.5"},
        {"  1234", "@n8`2", "1234"},
        // Without places and with another grouping a typed point still reads as one.
        {"12.5", "@n8", "12.5"},
    };
    for (const Case& c : cases) {
        auto v = deformat_number(c.text, c.picture);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, D(c.value)) << c.text << " -> " << v->to_string();
    }
    EXPECT_FALSE(deformat_number("12x", "@n8.2").has_value());
    EXPECT_FALSE(deformat_number("1-2", "@n8.2").has_value());
    EXPECT_FALSE(deformat_number("1,234.5,6", "@n-15.2").has_value());  // a group after the point
    // What a picture shows reads back as the value shown, whatever its grouping.
    for (const char* picture : {"N9.", "@n-12.", "@n12..2", "@n12`2", "@n12.`2", "@n12_`2", "@n-13.2"}) {
        for (const char* value : {"1405532", "-1405532", "0.05", "-999.99", "1000"}) {
            const auto pic = parse_number_picture(picture);
            ASSERT_TRUE(pic) << picture;
            // Rounding comes first because the text can carry only the picture's places: 0.05
            // under N9. is shown, and must read back, as 0.
            const Decimal shown_value = D(value).round(pic->places);
            const std::string shown = format_number(shown_value, *pic);
            if (shown.find('#') != std::string::npos) continue;
            const auto back = deformat_number(shown, *pic);
            ASSERT_TRUE(back) << picture << " " << shown;
            EXPECT_EQ(*back, shown_value) << picture << " " << shown;
        }
    }
}

TEST(DatePicture, FormatsAndReadsBack) {
    struct Case {
        std::int32_t day;
        const char* picture;
        const char* text;
    };
    // Day 1 is 1800-12-29, and the count runs on from there. The 0 in d06 pads the day with a
    // zero, where D6 pads it with a blank.
    const Case cases[] = {
        {69035, "@D17", "1990-01-01"}, {69035, "d06", "01/01/1990"}, {69035, "@D6", " 1/01/1990"},
        {1, "D17", "1800-12-29"},      {81512, "d17", "2024-02-29"}, {81592, "@d06", "19/05/2024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_date(c.day, c.picture), c.text) << c.day;
        EXPECT_EQ(deformat_date(c.text, c.picture), c.day) << c.text;
    }
    EXPECT_EQ(format_date(69035 - 1, "@D17"), "1989-12-31");  // day % 7 == 0: a Sunday
    // Day 0 stands for no date: it formats as empty text, and a blank field reads back as 0. An
    // unknown picture also formats as empty text, but reading with one gives no value.
    EXPECT_EQ(format_date(0, "@D17"), "");
    EXPECT_EQ(format_date(69035, "@D99"), "");
    EXPECT_EQ(deformat_date("  ", "@D17"), 0);
    EXPECT_EQ(deformat_date("2024-5-17", "@D17"), deformat_date("17/05/2024", "d06"));
    // A month or day may be typed with one digit, but the year needs four, the day must exist in
    // that month, and nothing may follow the date.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "24-05-17", "2024-05-17x", "17/05/2024"})
        EXPECT_FALSE(deformat_date(bad, "@D17").has_value()) << bad;
    EXPECT_FALSE(deformat_date("2024-05-17", "@D99").has_value());
}
