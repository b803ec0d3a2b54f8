// Receipts through the exported procedures against the emulated printer, on both
// back-ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "fiscal/receipts.hpp"
#include "fiscal/state.hpp"
#include "fiscal/tests/fiscal_fixture.hpp"

namespace {

using namespace fistest;
using yeb::exports::Arg;
namespace fis = yeb::fis;

// Turns plain C++ calls into calls of the exported receipt procedures and hands back their answers
// as ints, so a test reads as open, line, pay, close. A test first calls start() to choose the
// back-end and initialise the library, then compares the answers with the printer's own state, the
// journal of calls that reached it, the messages shown and the library's session state. The
// library's state outlives a single receipt, so a test that changes back-end or repeats cases
// calls fis::reset_library_state() before start().
class Receipts : public Workstation {
public:
    // The four settings are on for each test here; a test that needs one off changes it in its own
    // body, after this has run.
    void SetUp() override {
        Workstation::SetUp();
        yeb::shared::Grupa_konfiguracji::update([](auto& g) {
            g.PlatnosciNaDrukarce = 1;
            g.RabatyNaDrukarce = 1;
            g.TekstNaParagonie = 1;
            g.IdentyfikatorNaParagonie = 1;
        });
        // Form 1 becomes "Forma 1". The tests look for these generated names in the third argument
        // of DodajPlatnosc and in the text returned for form 3.
        fis::set_payment_form_names([](yeb::SHORT form) { return "Forma " + std::to_string(form); });
    }
    // The name source is held by the library, not by the fixture, so it is replaced with an empty
    // one before the base class tears down.
    void TearDown() override {
        fis::set_payment_form_names({});
        Workstation::TearDown();
    }

    // Initialises the chosen back-end, then wipes what that left in the journal and on screen, so
    // that later counts concern the receipt alone. The ASSERT leaves only this helper when it
    // fails; the calling test goes on.
    void start(bool object) {
        if (object) {
            object_printer();
            // The object printer's names of payment forms 1 and 2.
            if (!forms_added_) {
                add_payment_form(vat_table_of(kObjectPrinter), 1, "Gotówka");
                add_payment_form(vat_table_of(kObjectPrinter), 2, "Nieznana drukarce");
                forms_added_ = true;
            }
        } else {
            legacy_printer();
        }
        ASSERT_EQ(fiskalny(), 0);
        fe::reset(paths);
        presenter->clear();
    }
    // Finds the number under which the printer's name is stored among the rows of type 2672; that
    // number is the table to which the payment forms are added.
    static yeb::SHORT vat_table_of(const std::string& printer) {
        yeb::LONG lp = 0;
        yeb::db::EXECSQL_LONG("SELECT Naz_GIDLp FROM YEB.Nazwy WHERE Naz_GIDTyp = 2672 AND Naz_Nazwa = ?", lp,
                              {printer});
        return static_cast<yeb::SHORT>(lp);
    }

    bool forms_added_ = false;

    // Without text it uses the plain opening procedure and ignores the id. With text it uses the
    // numbered one, where a null id becomes an omitted argument.
    static int open(const char* text = nullptr, const char* id = nullptr) {
        if (text == nullptr) return static_cast<int>(fis("DF_NOWY_PARAGON@F").i);
        std::vector<Arg> a;
        a.push_back(Arg(std::string(text)));
        a.push_back(id ? Arg(std::string(id)) : Arg::omitted());
        return static_cast<int>(fis("DF_NOWY_PARAGON_NUM@FRSCPSC", std::move(a)).i);
    }
    // Strings are taken by value because the procedure receives them by reference and needs a
    // variable to refer to. With no message buffer the argument is omitted, and a refusal's
    // message is then shown instead of returned; with no discount that argument is omitted too.
    static int line(std::string name, double q, double price, int vat, double value,
                    std::string* message = nullptr, std::optional<double> discount = std::nullopt) {
        std::string unit = "szt";
        std::vector<Arg> a;
        a.push_back(Arg::ref(name));
        a.push_back(Arg(q));
        a.push_back(Arg::ref(unit));
        a.push_back(Arg(price));
        a.push_back(Arg(vat));
        a.push_back(Arg(value));
        a.push_back(message ? Arg::ref(*message) : Arg::omitted());
        a.push_back(discount ? Arg(*discount) : Arg::omitted());
        return static_cast<int>(fis("ex_df_dodaj_pozycje", std::move(a)).i);
    }
    // The amount travels as text, by reference. The optional extra buffer receives the explanation
    // when a payment form has no printer name.
    static int pay(int form, std::string amount, std::string* extra = nullptr) {
        std::vector<Arg> a;
        a.push_back(Arg(form));
        a.push_back(Arg::ref(amount));
        a.push_back(extra ? Arg::ref(*extra) : Arg::omitted());
        return static_cast<int>(fis("DF_DODAJ_PLATNOSC@FSRSCPSC", std::move(a)).i);
    }
    // Adding and returning take the same arguments in the same order, so one flag chooses the
    // procedure.
    static int deposit(bool add, double n1, double n2, double amount) {
        std::string unused;
        std::vector<Arg> a;
        for (double v : {n1, n2, amount}) a.push_back(Arg(v));
        a.push_back(Arg::ref(unused));
        return static_cast<int>(fis(add ? "ex_df_dodaj_kaucje" : "ex_df_zwroc_kaucje", std::move(a)).i);
    }
    static int close(double total) {
        std::vector<Arg> a;
        a.push_back(Arg(total));
        return static_cast<int>(fis("ex_df_zamknij_paragon_ex", std::move(a)).i);
    }
    // The second text is 30 characters long on purpose, so that it does not fit its field and the
    // cut can be checked.
    static int close_with_texts(double total) {
        std::string t1 = "Dziękujemy", t2 = std::string(30, 'x'), t3;
        std::vector<Arg> a;
        a.push_back(Arg(total));
        a.push_back(Arg::ref(t1));
        a.push_back(Arg::ref(t2));
        a.push_back(Arg::ref(t3));
        return static_cast<int>(fis("ex_df_zamknij_paragon", std::move(a)).i);
    }
    // The answer is dropped; tests judge a cancel by the journal, the printer and the session
    // state.
    static void cancel() { fis("DF_ANULUJ_PARAGON@F"); }

    // The lock is held until the value has been copied out, so the state is not read while another
    // thread changes it.
    static yeb::BYTE driver_state() {
        auto lock = fis::lock_state();
        return fis::state().StanSterownika;
    }
    // Searches from the end, so the newest call of that name wins; nullptr means there was none.
    // The journal copy is static to keep the returned pointer valid after the return, but the next
    // call replaces it, so finish with one entry before asking for another.
    const fe::Entry* last(const char* name) {
        static std::vector<fe::Entry> j;
        j = journal();
        auto it = std::find_if(j.rbegin(), j.rend(), [&](const fe::Entry& e) { return e.name == name; });
        return it == j.rend() ? nullptr : &*it;
    }
    int count(const char* name) {
        auto n = journal_names();
        return static_cast<int>(std::count(n.begin(), n.end(), name));
    }
};

// A whole receipt: numbered open, lines with letters and a discount, a deposit and its
// return, a payment, the close with its total checked by the printer, then a cancelled one.
TEST_F(Receipts, WholeReceiptOnBothBackEnds) {
    for (bool object : {false, true}) {
        SCOPED_TRACE(object ? "driver object" : "legacy");
        // The second pass must initialise from scratch, or it would start with the session of the
        // first back-end.
        fis::reset_library_state();
        start(object);
        EXPECT_EQ(open("Paragon 1", "  ID-7  "), 0);
        EXPECT_EQ(driver_state(), fis::kSessionOpen);
        EXPECT_EQ(line("Chleb", 2, 3.49, 1, 6.98), 0);
        EXPECT_EQ(line("Mleko", 1, 2.5, 2, 2.5, nullptr, 0.5), 0);
        EXPECT_EQ(deposit(true, 1, 2, 1.0), 0);
        EXPECT_EQ(deposit(false, 1, 1, 0.5), 0);
        EXPECT_EQ(pay(1, "10.00"), 0);
        fe::State d = device();
        ASSERT_EQ(d.lines.size(), 2u);
        EXPECT_EQ(d.lines[0].vat, "A");
        EXPECT_EQ(d.lines[1].vat, "B");
        // The printer keeps amounts in hundredths: 1.0 is 100 here, and 8.98 is 898 in the total
        // below.
        EXPECT_EQ(d.deposits_added, 100);
        EXPECT_EQ(d.deposits_returned, 50);
        ASSERT_EQ(d.payments.size(), 1u);
        if (object) {
            // The identifier goes to the object, clipped; the discount is sent at 30 characters.
            EXPECT_EQ(d.receipt_text, "Paragon 1");
            EXPECT_EQ(d.receipt_id, "ID-7");
            EXPECT_EQ(d.payments[0].form_name, "Gotówka");
            EXPECT_EQ(last("DodajPlatnosc")->args.at(2).value, "Forma 1");
            EXPECT_EQ(last("DodajPozycjeParagonu")->args.at(6).value, "0.5" + std::string(27, ' '));
        } else {
            // Fixed widths; the discount is never sent, so the printer's total has none.
            const fe::Entry* l = last("FP_ADDTORECEIPT");
            ASSERT_NE(l, nullptr);
            std::vector<int> widths;
            for (const auto& a : l->args) widths.push_back(a.width);
            EXPECT_EQ(widths, (std::vector<int>{41, 21, 6, 21, 2, 21}));
            EXPECT_EQ(l->args[1].value, "1");
            EXPECT_EQ(l->args[3].value, "2.5");
            EXPECT_EQ(last("FP_ADDPAYMENT")->args.at(1).width, 11);
            EXPECT_EQ(last("FP_ADDPACK")->args.at(2).width, 20);
        }
        // The lines come to 6.98 + 2.50 = 9.48. The object was sent the 0.50 discount, so its
        // printer expects 8.98. The deposits and the payment do not enter this total.
        const double total = object ? 8.98 : 9.48;
        EXPECT_EQ(close(total), 0);
        d = device();
        EXPECT_FALSE(d.receipt_open);
        EXPECT_EQ(d.receipts, 1);
        EXPECT_EQ(d.last_total, object ? 898 : 948);
        EXPECT_EQ(driver_state(), fis::kReady);

        // Opened without text, one line, cancelled.
        EXPECT_EQ(open(), 0);
        EXPECT_EQ(line("Woda", 1, 1.99, 3, 1.99), 0);
        cancel();
        d = device();
        EXPECT_FALSE(d.receipt_open);
        EXPECT_EQ(d.cancelled, 1);
        // Still 1 from the closed receipt: a cancelled one adds nothing to this count.
        EXPECT_EQ(d.receipts, 1);
        EXPECT_EQ(driver_state(), fis::kReady);
        EXPECT_EQ(d.objects_created, d.objects_released);
        EXPECT_TRUE(shown().empty());
    }
}

// The four-text close: on the legacy driver with its widths, on the object not available.
TEST_F(Receipts, CloseWithTexts) {
    start(false);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(line("Chleb", 1, 3.49, 1, 3.49), 0);
    EXPECT_EQ(close_with_texts(3.49), 0);
    const fe::Entry* c = last("FP_CLOSERECEIPT");
    ASSERT_NE(c, nullptr);
    std::vector<int> widths;
    for (const auto& a : c->args) widths.push_back(a.width);
    EXPECT_EQ(widths, (std::vector<int>{21, 20, 20, 20}));
    // Of the 30 characters 19 remain, one fewer than the field's width of 20.
    EXPECT_EQ(c->args[2].value, std::string(19, 'x'));
    EXPECT_EQ(device().receipts, 1);

    // The second half repeats the same receipt on the object, where the answer is 255 and the
    // library ends its session although the printer's receipt is still open.
    fis::reset_library_state();
    start(true);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(line("Chleb", 1, 3.49, 1, 3.49), 0);
    EXPECT_EQ(close_with_texts(3.49), 255);
    EXPECT_EQ(count("ZamknijParagon"), 0);
    EXPECT_EQ(driver_state(), fis::kReady);
    EXPECT_TRUE(device().receipt_open);  // nothing was sent
}

// Gates: before the initialisation every procedure answers 1 (a payment with payments
// off answers 0 first); after it, the receipt procedures need an open receipt and the
// opening procedures need none. A refusal sends nothing.
TEST_F(Receipts, Gates) {
    legacy_printer();
    // Calls the six procedures that work inside a receipt. A braced list is evaluated from left to
    // right, so the answers stand in the order written.
    auto inside = [&] {
        return std::vector<int>{line("Chleb", 1, 1, 1, 1), pay(1, "1"), deposit(true, 1, 1, 1),
                                deposit(false, 1, 1, 1), close(1), close_with_texts(1)};
    };
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(open("T", "I"), 1);
    EXPECT_EQ(inside(), std::vector<int>(6, 1));
    // With payments off the answer is 0 even before the initialisation, so this setting is looked
    // at ahead of the other gates.
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.PlatnosciNaDrukarce = 0; });
    EXPECT_EQ(pay(1, "1"), 0);
    cancel();
    EXPECT_TRUE(journal().empty());

    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.PlatnosciNaDrukarce = 1; });
    ASSERT_EQ(fiskalny(), 0);
    // The initialisation talks to the printer too; clearing the journal makes the empty check
    // below speak for the refused calls only.
    fe::reset(paths);
    EXPECT_EQ(inside(), std::vector<int>(6, 2));
    EXPECT_TRUE(journal().empty());
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(open(), 2);
    EXPECT_EQ(open("T", nullptr), 2);
    // Both opening entry points are summed, so a second opening through either of them would make
    // this 2.
    EXPECT_EQ(count("FP_OPENRECEIPT") + count("FP_OPENRECEIPTNUM"), 1);
    EXPECT_TRUE(device().receipt_open);
    EXPECT_EQ(driver_state(), fis::kSessionOpen);
}

// A cancel without a receipt reaches the printer but leaves the library's state alone.
TEST_F(Receipts, CancelWithoutReceiptKeepsTheState) {
    start(false);
    cancel();
    EXPECT_EQ(count("FP_CANCELRECEIPT"), 1);
    EXPECT_EQ(driver_state(), fis::kReady);
    // Initialising again still succeeds after the stray cancel, and it asks the printer for its
    // status once.
    EXPECT_EQ(fiskalny(), 0);
    EXPECT_EQ(count("FP_GETSTATUS"), 1);
}

// One VAT index with the expected answer. stays_open is compared with both the printer's receipt
// and the library's session, which must agree here.
struct LetterCase {
    const char* name;
    bool object;
    int vat;
    int answer;
    bool stays_open;
};

// The VAT letter: character 2 x index of the printer's text; out of range answers 5, a
// blank letter 3 (the object cancels, the legacy receipt stays open). 5014 names the index.
TEST_F(Receipts, VatLetters) {
    const LetterCase cases[] = {
        {"index 0", false, 0, 5, true},       {"index 128", true, 128, 5, true},
        {"past the text", false, 8, 3, true}, {"past the text", true, 8, 3, false},
        {"index 127", false, 127, 0, true},   {"blank inside", true, 5, 3, false},
        {"blank inside", false, 5, 3, true},
    };
    // 254 characters make 127 the last index with a place in the text: 2 x 127 = 254, which is
    // letters[253], the Z. Index 8 points to character 16, past the 14 characters copied in, and
    // finds a blank.
    std::string letters(254, ' ');
    letters.replace(0, 14, kVatLetters);
    letters[253] = 'Z';
    letters[9] = ' ';  // index 5 has no letter
    // Both arguments are ignored, so the two back-ends work from the same text.
    fis::set_vat_table_source([&](yeb::BYTE, std::string_view) { return fis::VatTableLookup{true, letters}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.object ? " (object)" : " (legacy)"));
        fis::reset_library_state();
        start(c.object);
        // Z is among the printer's letters as well, because the line with index 127 is sent with
        // it and has to be accepted.
        printer("vat-letters", "ABCDEFGZ");
        ASSERT_EQ(open(), 0);
        std::string buffer;
        EXPECT_EQ(line("Chleb", 1, 1, c.vat, 1, &buffer), c.answer);
        EXPECT_EQ(device().receipt_open, c.stays_open);
        EXPECT_EQ(driver_state() == fis::kSessionOpen, c.stays_open);
        EXPECT_TRUE(shown().empty());
        if (c.answer == 0) {
            EXPECT_EQ(device().lines.at(0).vat, "Z");
        } else {
            // The space after the number keeps index 8 from matching a longer number such as 80.
            EXPECT_NE(buffer.find("indeksie " + std::to_string(c.vat) + " "), std::string::npos) << buffer;
        }
        // Ends the receipts that stayed open, so that the next case starts without one.
        cancel();
    }
    // Without a buffer the message is shown.
    fis::reset_library_state();
    start(false);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(line("Chleb", 1, 1, 200, 1), 5);
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{5014});
}

// One refusal and its aftermath. Where fault is nullptr the refusal is provoked by the input
// chosen in the loop; message is the first one shown, 0 for none, except 31015, which comes back
// in the payment's extra buffer.
struct RefusalCase {
    const char* name;
    bool object;
    const char* fault;  // a fault rule, or nullptr
    int step;           // 0 open, 1 line, 2 payment, 3 deposit, 4 close
    int answer;
    yeb::ULONG message;
    bool cancelled;  // the receipt was cancelled in the printer
};

// Refusals and what they end: the legacy driver cancels and ends with its own codes, the
// object ends with the driver's code and cancels only where told.
TEST_F(Receipts, Refusals) {
    const RefusalCase cases[] = {
        {"legacy open refused", false, "FP_OPENRECEIPT refuse 7", 0, 3, 0, false},
        {"object open refused", true, "NowyParagon refuse 7", 0, 7, 0, false},
        {"legacy line refused", false, "FP_ADDTORECEIPT refuse 12", 1, 4, 0, true},
        {"legacy line without a name", false, nullptr, 1, 4, 5012, true},
        {"object line without a name", true, nullptr, 1, 31, 5012, false},
        {"object line refused", true, "DodajPozycjeParagonu refuse 12", 1, 12, 0, false},
        {"object line COM error", true, "DodajPozycjeParagonu com-error 5 Awaria", 1, 112, 30416, false},
        {"legacy payment refused", false, "FP_ADDPAYMENT refuse 8", 2, 3, 0, true},
        {"object form unknown to the printer", true, nullptr, 2, 36, 0, false},
        {"object form without a printer name", true, nullptr, 2, 4, 31015, true},
        {"legacy deposit count refused", false, nullptr, 3, 4, 5015, true},
        {"object deposit count refused", true, nullptr, 3, 33, 0, false},
        {"legacy close, total mismatch (5)", false, nullptr, 4, 5, 0, true},
        {"legacy close refused with 9", false, "FP_CLOSERECEIPTEX refuse 9", 4, 5, 0, true},
        {"legacy close refused with 7", false, "FP_CLOSERECEIPTEX refuse 7", 4, 4, 0, true},
        {"object close, total mismatch", true, nullptr, 4, 5, 0, false},
        {"legacy line, entry point missing", false, "FP_ADDTORECEIPT missing", 1, 1, 1022, true},
        {"legacy open, entry point missing", false, "FP_OPENRECEIPT missing", 0, 1, 1022, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fis::reset_library_state();
        // Faults of the previous case go before start() and the new one is set after it, so the
        // initialisation runs undisturbed and only the receipt meets the fault.
        fe::clear_faults(paths);
        start(c.object);
        if (c.fault) fault(c.fault);
        // No case expects -1, so a step that was never run cannot pass for an answer.
        int answer = -1;
        std::string extra;
        if (c.step == 0) {
            answer = open();
        } else {
            ASSERT_EQ(open(), 0);
            // A line case without a fault is refused for its empty name; in the other cases the
            // line must be acceptable so that the later step is reached.
            std::string name = c.fault == nullptr && c.step == 1 ? "" : "Chleb";
            int line_answer = line(name, 1, 3.49, 1, 3.49);
            if (c.step == 1) answer = line_answer;
            else ASSERT_EQ(line_answer, 0);
            // Form 3 has no name added by start() and leads to 31015. Form 2 has one the printer
            // does not know, which gives 36. Form 1 is good, so the refusal there comes from the
            // fault.
            if (c.step == 2) answer = pay(c.message == 31015 ? 3 : c.object && !c.fault ? 2 : 1, "5", &extra);
            // The second count is 0, and that is what gets the deposit refused.
            if (c.step == 3) answer = deposit(true, 1, 0, 1);
            // With a fault the total is the right 3.49, so the answer comes from the fault alone.
            // Without one, 3.50 against the printer's 3.49 provokes the mismatch.
            if (c.step == 4) answer = close(c.fault ? 3.49 : 3.50);
        }
        EXPECT_EQ(answer, c.answer);
        std::vector<yeb::ULONG> m = shown();
        if (c.message == 31015) {
            EXPECT_TRUE(m.empty());
            EXPECT_NE(extra.find("Forma 3"), std::string::npos) << extra;
        } else {
            EXPECT_EQ(m.empty() ? 0u : m.front(), c.message);
        }
        EXPECT_EQ(driver_state(), fis::kReady) << "the session ends";
        // start() has reset the printer's counters, so the figure belongs to this case only.
        EXPECT_EQ(device().cancelled, c.cancelled ? 1 : 0);
        fe::State d = device();
        EXPECT_EQ(d.objects_created, d.objects_released);
    }
}

// A line refused for its quantity names the item and the quantity.
TEST_F(Receipts, QuantityRefusalNamesTheItem) {
    start(true);
    ASSERT_EQ(open(), 0);
    std::string buffer;
    // The quantity 0 is refused with 33, and because a buffer is passed the text goes there and
    // nothing is shown.
    EXPECT_EQ(line("Śledź", 0, 3.49, 1, 0, &buffer), 33);
    EXPECT_NE(buffer.find("Śledź"), std::string::npos) << buffer;
    EXPECT_NE(buffer.find(" 0 "), std::string::npos) << buffer;
    EXPECT_TRUE(shown().empty());
}

// Without the right to send discounts the object gets "0".
TEST_F(Receipts, DiscountOnlyWhenAllowed) {
    // Overrides what SetUp() turned on, and does so before the line is sent.
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.RabatyNaDrukarce = 0; });
    start(true);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(line("Chleb", 1, 3.49, 1, 3.49, nullptr, 0.49), 0);
    // The field keeps its 30 characters: "0" and 29 spaces, though the caller passed 0.49.
    EXPECT_EQ(last("DodajPozycjeParagonu")->args.at(6).value, "0" + std::string(29, ' '));
    EXPECT_EQ(device().lines.at(0).discount, 0);
}

}  // namespace
