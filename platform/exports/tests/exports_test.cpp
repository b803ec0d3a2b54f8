/*
 * Takes exports from the C++ signature to the finished call. Small sample procedures are
 * registered under the library name TEST. Static assertions compare the codes derived from their
 * signatures during compilation; the tests then look entries up by decorated name and call them
 * with text, with typed arguments or straight through the thunk. The samples do simple arithmetic
 * and text joining, so an expected value can be worked out by hand and a lost argument or
 * write-back shows in it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/exports/call.hpp"
#include "platform/exports/number.hpp"
#include "platform/exports/registry.hpp"

namespace {

struct QueueOfDrivers {
    // The name has 16 characters, which is the 16 that stands before it in the decorated codes.
    static constexpr std::string_view yeb_export_name = "G_QTSTEROWNIKIDF";
    int rows = 0;
};

using namespace yeb;

BYTE fiskalny(CString* msg) {
    // An omitted text arrives as a null pointer. The result is 2 either way, so only the reported
    // reference tells the two calls apart.
    if (msg) *msg = "komunikat";
    return 2;
}
BYTE zaloguj(CString& station, CString& op) {
    station += "!";
    // Depends on op alone, which is never changed here: ADMIN gives 5, while K1 comes back as K1!.
    return static_cast<BYTE>(op.size());
}
BYTE kolejka(QueueOfDrivers& q, BYTE withTerminals) {
    q.rows = withTerminals ? 5 : 3;
    return 0;
}
LONG sum(std::optional<LONG> a, SHORT b, LONG& out) {
    // An omitted a counts as 100: with b = 5 the reference becomes 105 and the result 210.
    out = a.value_or(100) + b;
    return out * 2;
}
std::string echo(const std::string& s, REAL d) { return s + ":" + std::to_string(static_cast<int>(d)); }
// The packed decimal comes by reference: the caller sees the halved value.
BYTE halve(Number& n) {
    // Multiplies by 5 with one decimal place, that is 0.5. The decimal places add up, so -1234.50
    // with two becomes -617.250 with three, and the result is 3.
    n.value = n.value * num::Decimal::from_units(5, 1);
    return static_cast<BYTE>(n.value.scale());
}
// Reads its text while it writes the reference: a caller may give one string for both.
std::string relay(const std::string& in, std::string& out) {
    out = "nowy";
    // Evaluated after the write above: if both parameters were the same storage, the result would
    // be "nowy|nowy".
    return in + "|" + out;
}
void boom() { throw std::runtime_error("kaboom"); }
void nothing() {}

// The derivation table: every parameter code the exports use, read off a C++ signature.
static_assert(exports::signature<decltype(fiskalny)>::codes().view() == "PSC");
static_assert(exports::signature<decltype(zaloguj)>::codes().view() == "RSCRSC");
// A reference to a named type is written as length and name without an R, unlike the RSC pairs
// above; the BYTE adds UC.
static_assert(exports::signature<decltype(kolejka)>::codes().view() == "16G_QTSTEROWNIKIDFUC");
static_assert(exports::signature<decltype(sum)>::codes().view() == "OLSRL");
// Split by parameter this reads SB, OUC, RU, PL, BF, P16G_QTSTEROWNIKIDF: a pointer puts P even
// before a named type.
static_assert(exports::signature<void(std::string, std::optional<BYTE>, Untyped&, LONG*,
                                      FileRef, QueueOfDrivers*)>::codes()
                  .view() == "SBOUCRUPLBFP16G_QTSTEROWNIKIDF");
// The last parameter is a reference, so an L without its R does not match.
static_assert(!exports::codes_match<decltype(sum)>("OLSL"));

// What a decorated name may be before "@F".
static_assert(exports::upper_case_before_codes("DF_FISKALNY@FPSC"));
static_assert(exports::upper_case_before_codes("YEB_FIS:CHECKINGVERSIONS@F"));
static_assert(exports::upper_case_before_codes("WOL::PROPONUJNUMER@FRL"));
static_assert(exports::upper_case_before_codes("PODAJ2@F"));
static_assert(!exports::upper_case_before_codes("Slownie@F6Number"));
static_assert(!exports::upper_case_before_codes("yeb_fis:CHECKINGVERSIONS@F"));
static_assert(!exports::upper_case_before_codes("DF_FISKALNy@F"));
// These three lack a part: no name before "@F", no name after the library's colon, and no "@F" at
// all.
static_assert(!exports::upper_case_before_codes("@FSB"));
static_assert(!exports::upper_case_before_codes("YEB_FIS:@F"));
static_assert(!exports::upper_case_before_codes("NO_CODES"));

}  // namespace

// Polowa needs the mixed-case macro because of its lower-case letters. TEST:Plain has no "@F" part
// to hold codes, so its empty code string is a separate argument.
YEB_EXPORT("TEST", "DF_FISKALNY@FPSC", fiskalny)
YEB_EXPORT("TEST", "DF_ZALOGUJ@FRSCRSC", zaloguj)
YEB_EXPORT("TEST", "DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC", kolejka)
YEB_EXPORT("TEST", "SUMA@FOLSRL", sum)
YEB_EXPORT("TEST", "ECHO@FSBD", echo)
YEB_EXPORT("TEST", "PRZEKAZ@FSBRSB", relay)
YEB_EXPORT("TEST", "BOOM@F", boom)
YEB_EXPORT_MIXED_CASE("TEST", "Polowa@F6Number", halve)
YEB_EXPORT_PLAIN("TEST", "TEST:Plain", "", nothing)

namespace {

exports::ExportTable table() {
    std::size_t n = 0;
    // Fills n, so it has to finish before n is passed on; inside one argument list the order would
    // not be fixed.
    const yeb_export* t = exports::export_table("TEST", &n);
    return exports::ExportTable(t, n);
}

TEST(Exports, TableListsRegistrationsWithCodesAndResults) {
    auto t = table();
    // One for each registration in TEST above, the mixed-case and plain ones included; adding one
    // there changes this number.
    ASSERT_EQ(t.entries().size(), 9u);
    const yeb_export* e = t.find("SUMA@FOLSRL");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->params, "OLSRL");
    EXPECT_STREQ(e->result, "L");
    EXPECT_STREQ(t.find("TEST:Plain")->params, "");
    EXPECT_STREQ(t.find("BOOM@F")->result, "");
    EXPECT_EQ(t.find("NOPE@F"), nullptr);
}

TEST(Exports, TextCallsConvertByCodesAndReportReferences) {
    auto t = table();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool made;
        std::string result;
        std::vector<std::pair<int, std::string>> refs;
    };
    // In the arguments "~" leaves a parameter out and "''" is an empty text. The refs hold the
    // parameter's 1-based number and its text after the call, whether or not the procedure changed
    // it: DF_ZALOGUJ reports ADMIN too.
    const Case cases[] = {
        {"SUMA@FOLSRL", {"~", "5", "0"}, true, "210", {{3, "105"}}},
        {"SUMA@FOLSRL", {"7", "-2", "0"}, true, "10", {{3, "5"}}},
        {"SUMA@FOLSRL", {"7", "40000", "0"}, false, "", {}},  // SHORT out of range
        {"SUMA@FOLSRL", {"7", "x", "0"}, false, "", {}},
        {"SUMA@FOLSRL", {"7", "~", "0"}, false, "", {}},      // not omittable
        {"SUMA@FOLSRL", {"7", "1"}, false, "", {}},           // wrong count
        {"DF_FISKALNY@FPSC", {"~"}, true, "2", {}},
        {"DF_FISKALNY@FPSC", {"''"}, true, "2", {{1, "komunikat"}}},
        {"DF_ZALOGUJ@FRSCRSC", {"K1", "ADMIN"}, true, "5", {{1, "K1!"}, {2, "ADMIN"}}},
        {"ECHO@FSBD", {"a;'--", "3.9"}, true, "a;'--:3", {}},
        {"DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC", {"x", "1"}, false, "", {}},
        // Bytes by their hex form, a zero byte among them; shown back in the same form.
        {"ECHO@FSBD", {"x:41004a", "1"}, true, "x:41004a3a31", {}},
        {"ECHO@FSBD", {"x:", "1"}, true, ":1", {}},
        {"ECHO@FSBD", {"X:41", "1"}, true, "X:41:1", {}},  // only the lower-case prefix
        {"ECHO@FSBD", {"x:4", "1"}, false, "", {}},        // odd count of digits
        {"ECHO@FSBD", {"x:4g", "1"}, false, "", {}},
        {"DF_ZALOGUJ@FRSCRSC", {"x:783a", "A"}, true, "1", {{1, "x:783a21"}, {2, "A"}}},
        // A packed decimal from its decimal text, exact.
        {"Polowa@F6Number", {"-1234.50"}, true, "3", {{1, "-617.250"}}},
        {"Polowa@F6Number", {"0.01"}, true, "3", {{1, "0.005"}}},
        {"Polowa@F6Number", {"1e3"}, false, "", {}},
        {"Polowa@F6Number", {"''"}, false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is dereferenced without a check, so a case may only use a name registered
        // above.
        auto r = exports::call_with_text(*t.find(c.name), c.args);
        EXPECT_EQ(r.made, c.made) << r.error;
        // A refused call has no result to compare; it only has to say why.
        if (!c.made) {
            EXPECT_FALSE(r.error.empty());
            continue;
        }
        EXPECT_EQ(r.status, YEB_CALL_OK);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.refs, c.refs);
    }
}

TEST(Exports, TypedCallsWriteBackAndObjectsPassThrough) {
    auto t = table();
    LONG out = 0;
    std::vector<exports::Arg> a;
    // Omitted means 100 in sum, so with 3 the reference gets 103 and the result is 206.
    a.emplace_back(exports::Arg::omitted());
    a.emplace_back(3);
    a.emplace_back(exports::Arg::ref(out));
    auto r = exports::call(*t.find("SUMA@FOLSRL"), a);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.i, 206);
    EXPECT_EQ(out, 103);

    QueueOfDrivers q;
    std::vector<exports::Arg> b;
    // The queue itself is passed, not a text of it, so the 5 rows set for a non-zero flag show up
    // in q.
    b.emplace_back(exports::Arg::object(&q));
    b.emplace_back(1);
    EXPECT_TRUE(exports::call(*t.find("DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC"), b).ok());
    EXPECT_EQ(q.rows, 5);

    std::vector<exports::Arg> wrong;
    wrong.emplace_back(std::string("not a queue"));
    wrong.emplace_back(1);
    EXPECT_EQ(exports::call(*t.find("DFPOBIERZKOLEJKESTEROWNIKOW@F16G_QTSTEROWNIKIDFUC"), wrong).status,
              YEB_CALL_BAD_ARGS);
}

// A text the procedure only reads is the caller's own string, lent for the call: given
// again as a reference, it still reads as the caller gave it while the procedure writes
// the reference, which reaches the caller only when the procedure returned.
TEST(Exports, ALentTextIsNotChangedByAReferenceWrittenMeanwhile) {
    auto t = table();
    std::string same = "stary", result;
    // Both slots point to the same string: the first is only read, the second is the reference.
    yeb_arg args[2] = {{YEB_ARG_STRING, 0, 0, 0, &same}, {YEB_ARG_STRING, 0, 0, 0, &same}};
    yeb_arg r{YEB_ARG_STRING, 0, 0, 0, &result};
    ASSERT_EQ(t.find("PRZEKAZ@FSBRSB")->thunk(args, 2, &r), YEB_CALL_OK);
    EXPECT_EQ(result, "stary|nowy");
    EXPECT_EQ(same, "nowy");
}

std::string g_reported;
void capture(const char* name, const char* what) { g_reported = std::string(name) + "|" + what; }

TEST(Exports, NoExceptionCrossesAThunk) {
    exports::set_exception_reporter(&capture);
    // The temporary table lives until the end of this full expression, so it outlasts the call.
    auto r = exports::call_with_text(*table().find("BOOM@F"), {});
    exports::set_exception_reporter(nullptr);
    // The arguments were accepted and the call took place; the exception appears only in the
    // status and in the reporter's text.
    EXPECT_TRUE(r.made);
    EXPECT_EQ(r.status, YEB_CALL_FAILED);
    EXPECT_EQ(g_reported, "BOOM@F|kaboom");
}

TEST(Exports, EachRegistrationKnowsItsPlace) {
    const char* at = exports::registered_at("TEST", "SUMA@FOLSRL");
    ASSERT_NE(at, nullptr);
    // Only the file name and colon are compared, so moving the registration to another line does
    // not break the test.
    EXPECT_NE(std::string(at).find("exports_test.cpp:"), std::string::npos) << at;
    EXPECT_EQ(exports::registered_at("TEST", "NOPE@F"), nullptr);
    EXPECT_EQ(exports::registered_at("NO_SUCH_LIBRARY", "SUMA@FOLSRL"), nullptr);
}

TEST(ExportsDeathTest, ANameRegisteredTwiceStopsTheLoadNamingBothPlaces) {
    // The statement runs in a child process, so TWICE is not left registered in this one. Another
    // name stands between the two equal ones, so the clash is not just with the previous entry.
    EXPECT_DEATH(
        {
            exports::register_export("TWICE", "ECHO@FSBD", "SBD", "SB", nullptr, "first.cpp:12");
            exports::register_export("TWICE", "BOOM@F", "", "", nullptr, "first.cpp:13");
            exports::register_export("TWICE", "ECHO@FSBD", "SBD", "SB", nullptr, "second.cpp:40");
        },
        "ECHO@FSBD registered twice in TWICE: at first.cpp:12 and at second.cpp:40");
}

TEST(Exports, ParseCodesRejectsMalformed) {
    // In turn: a prefix with no type, an unknown code, a length beyond the text, an omission mark
    // on a named type, and a zero length.
    for (const char* bad : {"R", "X", "99ABC", "O16G_QTSTEROWNIKIDF", "0A"}) {
        std::string err;
        EXPECT_FALSE(exports::parse_codes(bad, &err)) << bad;
        EXPECT_FALSE(err.empty());
    }
    // Splits into SB, S, L, UC, OSB, PL, 6Number, RU, OL: nine codes, with Number at index 6 and
    // the reference at index 7.
    auto ok = exports::parse_codes("SBSLUCOSBPL6NumberRUOL", nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 9u);
    EXPECT_EQ((*ok)[6].type_name, "Number");
    EXPECT_TRUE((*ok)[7].by_ref);
}

}  // namespace
