/*
 * Checks amounts spelled out in words: Polish by table without a database, other languages through
 * a company database, and the call through the export table. The database tests set a translator
 * that reports a fixed language id and store a dictionary row linking that id to a language code;
 * that code decides whether foreign words are used or the Polish ones remain.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/exports/registry.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/dictionaries/amount_in_words.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

// The parse result is used unchecked, so the amount must be a valid decimal.
std::string words(std::string_view amount) {
    Number n{*num::Decimal::parse(amount)};
    return Slownie(n);
}

// Every result that isn't empty starts with a space. Exactly one takes "złoty", endings 2 to 4
// take "złote" except 12 to 14, and the rest take "złotych", so 22 gives "złote" but 12 and 21
// give "złotych". Below one only the hundredths appear, zero gives an empty text, and the sign is
// dropped.
TEST(AmountInWords, TableOfExamples) {
    struct Case {
        const char* amount;
        const char* expected;
    } cases[] = {
        {"0", ""},
        {"0.45", " 45/100"},
        {"1", " jeden złoty"},
        {"1.50", " jeden złoty 50/100"},
        {"2", " dwa złote"},
        {"5", " pięć złotych"},
        {"10", " dziesięć złotych"},
        {"11", " jedenaście złotych"},
        {"12", " dwanaście złotych"},
        {"14", " czternaście złotych"},
        {"15", " piętnaście złotych"},
        {"19", " dziewiętnaście złotych"},
        {"21", " dwadzieścia jeden złotych"},
        {"22", " dwadzieścia dwa złote"},
        {"112", " sto dwanaście złotych"},
        {"123.05", " sto dwadzieścia trzy złote 05/100"},
        {"999", " dziewięćset dziewięćdziesiąt dziewięć złotych"},
        {"1000", " jeden tysiąc złotych"},
        {"2000", " dwa tysiące złotych"},
        {"5000", " pięć tysięcy złotych"},
        {"12000", " dwanaście tysięcy złotych"},
        {"100000", " sto tysięcy złotych"},
        {"101000", " sto jeden tysięcy złotych"},
        {"1234.5", " jeden tysiąc dwieście trzydzieści cztery złote 50/100"},
        {"1000000", " jeden milion złotych"},
        {"1000001", " jeden milion jeden złotych"},
        {"22000000", " dwadzieścia dwa miliony złotych"},
        {"15000000", " piętnaście milionów złotych"},
        {"3000000000", " trzy miliardy złotych"},
        {"1000000000", " jeden miliard złotych"},
        {"-22.10", " dwadzieścia dwa złote 10/100"},
        {"0.005", " 01/100"},  // rounded to hundredths first, half away from zero
        {"999999999999.99",
         " dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów"
         " dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć złotych 99/100"},
        {"1000000000000", ""},  // past the 12 integer digits of the picture
    };
    for (const auto& c : cases) EXPECT_EQ(words(c.amount), c.expected) << c.amount;
}

TEST(AmountInWords, DigitsByPicture) {
    // Twelve integer digits, a point and two decimals. -0.449 becomes 0.45: rounded to hundredths,
    // without its sign.
    EXPECT_EQ(amount_digits(*num::Decimal::parse("1234.5")), "000000001234.50");
    EXPECT_EQ(amount_digits(*num::Decimal::parse("-0.449")), "000000000000.45");
}

// Calls the function as an importer would: it finds the thunk by exact name, passes the Number as
// an object pointer and receives the text in a string it supplies.
TEST(AmountInWords, ExportedUnderItsMixedCaseName) {
    Number n{num::Decimal(22)};
    yeb_arg a{};
    a.kind = YEB_ARG_OBJECT;
    a.p = &n;
    std::string out;
    yeb_arg r{};
    r.kind = YEB_ARG_STRING;
    r.p = &out;
    std::size_t count = 0;
    const yeb_export* t = exports::export_table("YEB_PROC", &count);
    const yeb_export* e = nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (std::string_view(t[i].name) == "Slownie@F6Number") e = &t[i];
    // Must stop here on a missing name, since the next line follows the pointer.
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->thunk(&a, 1, &r), YEB_CALL_OK);
    EXPECT_EQ(out, " dwadzieścia dwa złote");
}

// Answers one fixed language id, whatever the program's settings.
class Language : public ui::Translator {
public:
    explicit Language(int id) : id_(id) {}
    int POBIERZJEZYKAKTUALNY() const override { return id_; }

private:
    int id_;
};

class AmountInWordsDb : public testing::CompanyDb {
protected:
    void TearDown() override {
        // The translator is process-wide; left in place it would change the words in later tests.
        ui::set_translator(nullptr);
        CompanyDb::TearDown();
    }
    // The language dictionary keeps the code in SLW_WartoscS1.
    void add_language(int id, std::string_view code) {
        // The id is stored as SLW_ID and must equal the one Language reports, or the code isn't
        // found.
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Slowniki (SLW_ID, SLW_SLSId, SLW_Predefiniowany, SLW_Kategoria,"
                              " SLW_WartoscS, SLW_WartoscL1, SLW_WartoscL2, SLW_WartoscL3, SLW_WartoscN1,"
                              " SLW_WartoscN2, SLW_WartoscS1) VALUES (?, 0, 0, 'Języki', 'angielski', 0, 0, 0,"
                              " 0, 0, ?)",
                              {id, std::string(code)}),
                  0)
            << db::FILEERROR();
    }
};

// The foreign wording ends with the code PLN instead of a declined currency name, while the
// hundredths keep the same form.
TEST_P(AmountInWordsDb, ForeignLanguageTakesTheDatabaseWords) {
    add_language(7, "en-GB");
    ui::set_translator(std::make_shared<Language>(7));
    EXPECT_EQ(words("1234.5"), " one thousand two hundred thirty-four PLN 50/100");
    EXPECT_EQ(words("21000000.01"), " twenty-one million PLN 01/100");
}

// Both gaps fall back to Polish: id 8 has an entry with the unknown code "xx", id 9 has no entry
// at all.
TEST_P(AmountInWordsDb, PolishWordsWhenTheDatabaseHasNone) {
    // a language the function does not know, and one without a dictionary entry
    add_language(8, "xx");
    ui::set_translator(std::make_shared<Language>(8));
    EXPECT_EQ(words("22"), " dwadzieścia dwa złote");
    ui::set_translator(std::make_shared<Language>(9));
    EXPECT_EQ(words("12000"), " dwanaście tysięcy złotych");
}

INSTANTIATE_TEST_SUITE_P(Engines, AmountInWordsDb, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
