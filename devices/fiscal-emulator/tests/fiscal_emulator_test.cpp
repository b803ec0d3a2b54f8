/*
 * Exercises the emulated printer from its plain functions up to its command line. The amount,
 * model, fault-plan and journal tests work on values in memory and touch no files. Tests on the
 * fixture first give the printer a folder of its own through the environment, then drive it
 * through the driver library's C functions, as a COM object or with the command line tool, and
 * read the outcome back from the state file and the journal. Those routes share one state file, so
 * a test must not keep the lock while it makes such a call.
 */
#include "devices/fiscal-emulator/emulator.hpp"
#include "platform/com/com.hpp"
#include "shared/fiscal_driver.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
namespace fe = yeb::fiscal_emulator;
using namespace yeb::com;

namespace {

// Every test gets its own printer.
class Emulator : public ::testing::Test {
  protected:
    // Filled by SetUp() from the environment, so the test and the library it loads mean the same
    // files.
    fe::Paths paths;
    fs::path dir;

    // Builds the folder from the suite and test name, so that tests run side by side don't meet.
    // The other variables are unset because a value left in the caller's environment would lead
    // the journal or the faults elsewhere or add rules.
    void SetUp() override {
        const char* tmp = std::getenv("YEB_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(tmp ? tmp : "/tmp") / "fiscal_emulator" /
              (std::string(info->test_suite_name()) + "." + info->name());
        // Clears what an earlier run of the same test left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("YEB_FISCAL_EMULATOR_STATE", (dir / "state").c_str(), 1);
        ::unsetenv("YEB_FISCAL_EMULATOR_JOURNAL");
        ::unsetenv("YEB_FISCAL_EMULATOR_FAULTS_FILE");
        ::unsetenv("YEB_FISCAL_EMULATOR_FAULTS");
        // Must follow the environment changes above, which it reads.
        paths = fe::Paths::from_environment();
        fe::reset(paths);
    }

    // Returns a copy read under the lock. The temporary Locked lives until the end of the
    // statement, so this must not be called while the same thread holds another one, or it would
    // wait forever.
    fe::State state() { return fe::Locked(paths).state(); }
    std::vector<fe::Entry> journal() { return fe::read_journal(paths); }

    // A private copy of the driver library, so that dlclose really unloads it.
    std::string driver_copy() {
        // The copy is a different file from the library that other tests load by its own path, so
        // a handle kept on that one does not keep this one in memory.
        fs::path copy = dir / "libdriver.so";
        fs::copy_file(YEB_FISCAL_EMULATOR_LIB, copy, fs::copy_options::overwrite_existing);
        return copy.string();
    }
};

// The driver library as the legacy back-end uses it: loaded by path for every call.
struct Driver {
    // Owned, and null when loading failed. A Driver must not be copied, as both copies would close
    // the same handle.
    void* handle;
    // RTLD_NOW resolves the library's symbols at once, so a missing one fails here and not in the
    // middle of a call. RTLD_LOCAL keeps its names from serving other libraries.
    explicit Driver(const std::string& path)
        : handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Driver() {
        if (handle) ::dlclose(handle);
    }
    // Looks the name up afresh at each use and gives null when it isn't found. The fault tests
    // rely on this: a function can go missing and come back while the handle stays open. The
    // pointer is good only as long as the Driver lives.
    template <class F>
    F* entry(const char* name) {
        return reinterpret_cast<F*>(::dlsym(handle, name));
    }
};

// Amounts are whole numbers scaled by the count of places: "3.49" with 2 places is 349 and "2"
// with 4 is 20000. Digits beyond the places round half up, so "0.125" gives 13 and "0.124" gives
// 12.
TEST(EmulatorAmounts, ParsesFixedPoint) {
    struct Case {
        const char* text;
        int places;
        // Empty means the text is refused: no digits at all, a decimal comma, letters or a second
        // point.
        std::optional<std::int64_t> value;
    } cases[] = {
        {"3.49", 2, 349}, {" 12 ", 2, 1200}, {"-1.5", 2, -150}, {"0.125", 2, 13}, {"0.124", 2, 12},
        {"2", 4, 20000},  {"1.", 2, 100},    {".5", 2, 50},     {"", 2, {}},      {"1,5", 2, {}},
        {"abc", 2, {}},   {"1.2.3", 2, {}},  {"-", 2, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fe::parse_fixed(c.text, c.places), c.value) << c.text;
    // The whole part is zero here, so the sign can't come from it and has to be written
    // separately.
    EXPECT_EQ(fe::format_fixed(-5, 2), "-0.05");
    EXPECT_EQ(fe::format_fixed(69800, 2), "698.00");
}

// Each case is a list of operations with the code each must return, run in order on one State in
// memory.
TEST(EmulatorModel, ReceiptLifeWithTheTotalChecked) {
    using Step = std::function<fe::Code(fe::State&)>;
    auto open = [](fe::State& s) { return fe::op::open_receipt(s, "Nr 1", "", ""); };
    auto line = [](const char* name, const char* q, const char* p, const char* vat, const char* v,
                   const char* disc = "") {
        // Captures the pointers, not the text. That holds because the arguments are string
        // literals, which outlive the steps that run later.
        return [=](fe::State& s) { return fe::op::add_line(s, name, q, "szt", p, vat, v, disc); };
    };
    // The form is chosen by number, with its name left empty.
    auto pay = [](const char* amount) {
        return [=](fe::State& s) { return fe::op::add_payment(s, 1, "", amount, ""); };
    };
    auto close = [](const char* total) {
        return [=](fe::State& s) { return fe::op::close_receipt(s, total); };
    };
    auto cancel = [](fe::State& s) { return fe::op::cancel_receipt(s); };
    // In the sale, 2 x 3.49 is 6.98, and 0.5 x 7.99 is 3.995, which rounds to 4.00. Less the 0.50
    // discount the total is 10.48, and the 20 paid covers it.
    struct Case {
        const char* what;
        // Among the bad lines, 3 x 0.33 is 0.99, so a stated value of 1.00 is refused, and so is a
        // discount of 2 on a value of 1. None of them is added, which is why the close then finds
        // an empty receipt. In the totals case 0.50 is short of 0.99, and a further 0.49 meets it
        // exactly.
        std::vector<std::pair<Step, fe::Code>> steps;
        int receipts, cancelled;
    } cases[] = {
        {"a sale",
         {{open, fe::kOk},
          {line("Chleb", "2", "3.49", "A", "6.98"), fe::kOk},
          {line("Masło", "0.5", "7.99", "B", "4.00", "0.50"), fe::kOk},
          {pay("20"), fe::kOk},
          {close("10.48"), fe::kOk}},
         1,
         0},
        {"wrong state",
         {{line("Chleb", "1", "1", "A", "1"), fe::kWrongState},
          {close("1"), fe::kWrongState},
          {cancel, fe::kWrongState},
          {open, fe::kOk},
          {open, fe::kWrongState}},
         0,
         0},
        {"bad lines",
         {{open, fe::kOk},
          {line("", "1", "1", "A", "1"), fe::kBadName},
          {line("X", "0", "1", "A", "0"), fe::kBadQuantity},
          {line("X", "x", "1", "A", "1"), fe::kBadAmount},
          {line("X", "1", "1", "Z", "1"), fe::kBadVat},
          {line("X", "1", "1", "AB", "1"), fe::kBadVat},
          {line("X", "3", "0.33", "A", "1.00"), fe::kBadValue},
          {line("X", "1", "1", "A", "1", "2"), fe::kBadValue},
          {close("0"), fe::kEmptyReceipt},
          {cancel, fe::kOk}},
         0,
         1},
        {"totals",
         {{open, fe::kOk},
          {line("X", "3", "0.33", "A", "0.99"), fe::kOk},
          {close("1.00"), fe::kTotalMismatch},
          {close("x"), fe::kBadAmount},
          {pay("0.50"), fe::kOk},
          {close("0.99"), fe::kPaymentShort},
          {pay("0.49"), fe::kOk},
          {close("0.99"), fe::kOk},
          {close("0.99"), fe::kWrongState}},
         1,
         0},
        {"deposits",
         {{open, fe::kOk},
          {[](fe::State& s) { return fe::op::deposit(s, true, 1, 0, "0.50"); }, fe::kBadQuantity},
          {[](fe::State& s) { return fe::op::deposit(s, true, 1, 2, "-1"); }, fe::kBadAmount},
          {[](fe::State& s) { return fe::op::deposit(s, false, 1, 2, "1.00"); }, fe::kOk},
          {cancel, fe::kOk}},
         0,
         1},
    };
    for (const auto& c : cases) {
        // New for each case but kept across its steps, so a refused step must leave the receipt
        // usable: the totals case still closes after three refusals.
        fe::State s;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(c.steps[i].first(s), c.steps[i].second) << c.what << " step " << i;
        EXPECT_EQ(s.receipts, c.receipts) << c.what;
        EXPECT_EQ(s.cancelled, c.cancelled) << c.what;
        // Once a receipt was closed or cancelled none may be left open. The wrong-state case ends
        // inside an open receipt with both counts at zero, and is let through by the second half
        // of the condition.
        EXPECT_FALSE(s.receipt_open && c.receipts + c.cancelled > 0) << c.what;
    }
}

TEST(EmulatorModel, ReportsDrawerAndStatusWord) {
    fe::State s;
    // Reports are picked by their place in the list, counted from 1. The first is a daily one, the
    // second covers a period and needs its dates, and there is no fourth.
    EXPECT_EQ(fe::op::run_report(s, 1, "", ""), fe::kOk);
    EXPECT_EQ(fe::op::run_report(s, 2, "01/12/2026", "18/12/2026"), fe::kOk);
    EXPECT_EQ(fe::op::run_report(s, 2, "", ""), fe::kBadAmount);
    EXPECT_EQ(fe::op::run_report(s, 4, "", ""), fe::kBadReport);
    // The refused attempts must not be counted: the period report was asked for twice and ran
    // once.
    EXPECT_EQ(s.daily_reports, 1);
    EXPECT_EQ(s.period_reports, 1);
    // The receipt stays open to the end of the test. The two refusals below depend on it, and so
    // does every status word in the table, while the drawer opens all the same.
    fe::op::open_receipt(s, "", "", "");
    EXPECT_EQ(fe::op::daily_report(s), fe::kWrongState);
    EXPECT_EQ(fe::op::login(s, "K1", "Anna"),
              fe::kWrongState);  // no cashier change inside a receipt
    EXPECT_EQ(fe::op::open_drawer(s, 3), fe::kBadDrawer);
    EXPECT_EQ(fe::op::open_drawer(s, 2), fe::kOk);
    EXPECT_EQ(s.last_drawer, 2);

    // The settings build up on one State, so each expected word includes the rows before it and
    // the order of the rows matters. For example ready=0 drops 0x4, and that bit stays off in the
    // rows that follow.
    struct Case {
        const char* key;
        const char* value;
        // The display kind sits at bit 16 and the width at bit 18. The kind goes from 3 to 1 and
        // the width from 20 to 63, the largest that fits in six bits.
        std::uint32_t status;
    } cases[] = {
        {"fiscal", "0", 0x4000000 | 0x4 | 0x1 | (3u << 16) | (20u << 18)},
        {"ready", "0", 0x4000000 | 0x1 | (3u << 16) | (20u << 18)},
        {"paper-low", "1", 0x4000000 | 0x8 | 0x1 | (3u << 16) | (20u << 18)},
        {"display-kind", "1", 0x4000000 | 0x8 | 0x1 | (1u << 16) | (20u << 18)},
        {"display-width", "63", 0x4000000 | 0x8 | 0x1 | (1u << 16) | (63u << 18)},
        {"text-display", "0", 0x8 | 0x1 | (1u << 16) | (63u << 18)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(fe::apply_setting(s, c.key, c.value)) << c.key;
        EXPECT_EQ(s.status_word(), c.status) << c.key;
    }
    // Each is refused for its own reason: a width that would need a seventh bit, a switch that is
    // neither 0 nor 1, an unknown key, a report without its type, and a driver with three parts
    // instead of four.
    for (auto [k, v] : {std::pair{"display-width", "64"},
                        {"fiscal", "2"},
                        {"nothing", "1"},
                        {"reports", "A"},
                        {"drivers", "a~b~c"}})
        EXPECT_FALSE(fe::apply_setting(s, k, v)) << k;
    // A driver is name, display name, ports and speeds, split by "~". The ";" already separates
    // drivers, so ports are listed with commas here and come out joined by ";". Ports and speeds
    // may be empty.
    ASSERT_TRUE(fe::apply_setting(s, "drivers", "x~X~COM1,COM2~9600,19200;t~Terminal~~"));
    EXPECT_EQ(fe::driver_list(s), "x~X;t~Terminal");
    // The blank after the key does not keep it from matching.
    EXPECT_EQ(fe::find_driver(s, "X ")->ports, "COM1;COM2");
    // The raw list goes out as it was set, pieces without "~" included.
    ASSERT_TRUE(fe::apply_setting(s, "driver-list", "A~Pierwszy;TERMINAL1~T;bez tyldy"));
    EXPECT_EQ(fe::driver_list(s), "A~Pierwszy;TERMINAL1~T;bez tyldy");
    // An empty raw list counts as not set, and the answer is built from the drivers again.
    ASSERT_TRUE(fe::apply_setting(s, "driver-list", ""));
    EXPECT_EQ(fe::driver_list(s), "x~X;t~Terminal");
}

// Rules end at a ";" or a line end, "#" starts a comment that runs to the end of its line, and
// blanks around a rule don't matter. That leaves five rules here.
TEST(EmulatorFaults, ParsesThePlan) {
    auto plan = fe::parse_fault_plan(
        "FP_LOGIN refuse 7; TestReady com-error 0x80004005 Drukarka zajęta\n# comment\n create "
        "none;"
        "FP_GETSTATUS missing # trailing\nfp_login refuse 9");
    // Must stop the test when it fails, as the lines below index into the plan.
    ASSERT_EQ(plan.size(), 5u);
    // The code is larger than a signed 32-bit number can hold, so it is kept by its bits and reads
    // as -2147467259.
    EXPECT_EQ(plan[1].code, static_cast<std::int32_t>(0x80004005));
    // The description is all that follows the number, blanks included.
    EXPECT_EQ(plan[1].description, "Drukarka zajęta");
    EXPECT_EQ(plan[2].action, fe::FaultAction::NoObject);
    EXPECT_EQ(fe::find_fault(plan, "FP_LOGIN")->code, 9);  // the last rule wins
    // Names match without regard to case, which is also why the last rule above replaces the
    // first.
    EXPECT_EQ(fe::find_fault(plan, "testready")->action, fe::FaultAction::ComError);
    EXPECT_FALSE(fe::find_fault(plan, "FP_OPENDRAWER"));
    // In turn: no action, no code, a code of 256, an unknown action, no error number, "none" for
    // something other than create, a word too many, and a refusal of create.
    for (const char* bad :
         {"FP_LOGIN", "FP_LOGIN refuse", "FP_LOGIN refuse 256", "FP_LOGIN explode",
          "TestReady com-error", "TestReady none", "FP_LOGIN missing now", "create refuse 1"})
        EXPECT_THROW(fe::parse_fault_plan(bad), std::invalid_argument) << bad;
}

TEST(EmulatorJournal, EntriesRoundTrip) {
    fe::Entry e;
    e.seq = 12;
    e.face = "fp";
    e.name = "FP_ADDTORECEIPT";
    e.answer = "31";
    e.fault = true;
    // Fields are: is it text, width, terminated, value. The values hold a tab, a line break and a
    // final backslash, the characters that would break a line if not escaped. Together they cover
    // the three kinds of tag.
    e.args = {
        {true, 41, false, "Tab\there\\"}, {false, -1, true, "5"}, {true, -1, true, "line\nbreak"}};
    auto back = fe::parse_entry(fe::format_entry(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->seq, 12);
    EXPECT_EQ(back->answer, "31");
    EXPECT_TRUE(back->fault);
    EXPECT_EQ(back->args, e.args);
}

// Lines as a hand or an older writer may have left them: each reads as the entry shown,
// and that entry is written to a line that reads the same; a malformed argument is no line.
TEST(EmulatorJournal, LinesReadAndWriteBackTheSame) {
    struct Case {
        std::string line;
        // When false the line must be refused, and the fields after it are not looked at.
        bool read;
        std::string face, name, answer;
        bool fault;
        std::vector<fe::Arg> args;
    };
    // "\d" and "\q" are no escapes and keep their backslash, but the "\t" in "C:\temp" does read
    // as a tab. For the answers, 7\* is a star in the text, 7\** the same with the refusal mark,
    // and 7\\* a backslash with the mark.
    const std::vector<Case> cases = {
        {"1\tfp\tFP_X\t0\ts:C:\\data\\q", true, "fp", "FP_X", "0", false, {{true, -1, true, "C:\\data\\q"}}},
        {"1\tfp\tFP_X\t0\ts:C:\\temp", true, "fp", "FP_X", "0", false, {{true, -1, true, "C:\temp"}}},
        {"2\tfp\tFP_X\t0\ts:C:\\xy", true, "fp", "FP_X", "0", false, {{true, -1, true, "C:\\xy"}}},
        {"3\tco\\tm\tFP_X\t7*", true, "co\tm", "FP_X", "7", true, {}},
        {"4\tfp\tFP_X\t7\\*", true, "fp", "FP_X", "7*", false, {}},
        {"5\tfp\tFP_X\t7\\**", true, "fp", "FP_X", "7*", true, {}},
        {"6\tfp\tFP_X\t7\\\\*", true, "fp", "FP_X", "7\\", true, {}},
        {"7\tfp\tFP_X\t0\tw08!:ab\tn:5", true, "fp", "FP_X", "0", false, {{true, 8, false, "ab"}, {false, -1, true, "5"}}},
        {"8\tfp\tFP_X\t0\tw-3:ab", false, "", "", "", false, {}},
        {"9\tfp\tFP_X\t0\tw!:ab", false, "", "", "", false, {}},
        {"10\tfp\tFP_X\t0\tw1234567890:ab", false, "", "", "", false, {}},
        {"11\tfp\tFP_X\t0\tx:ab", false, "", "", "", false, {}},
        {"12\tfp\tFP_X", false, "", "", "", false, {}},
        {"13\tfp\tFP_X\t0\\", true, "fp", "FP_X", "0\\", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = fe::parse_entry(c.line);
        // Ends the test on a mismatch, so the entry is not read when there is none.
        ASSERT_EQ(e.has_value(), c.read);
        if (!e) continue;
        EXPECT_EQ(e->face, c.face);
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->answer, c.answer);
        EXPECT_EQ(e->fault, c.fault);
        EXPECT_EQ(e->args, c.args);
        // Compares entries and not text, because the written line may differ from the one read:
        // "w08!" comes back as "w8!", and a lone backslash as two.
        const auto again = fe::parse_entry(fe::format_entry(*e));
        ASSERT_TRUE(again);
        EXPECT_TRUE(*again == *e) << fe::format_entry(*e);
    }
}

// Opens a receipt with one load of the library and closes it with another, so whatever the second
// one knows must have come from the state file.
TEST_F(Emulator, StateSurvivesTheDriverBeingUnloaded) {
    std::string lib = driver_copy();
    {
        Driver d(lib);
        ASSERT_TRUE(d.handle) << ::dlerror();
        // In these calls each text follows the width of its buffer, here 9 for the station and 34
        // for the cashier.
        EXPECT_EQ(d.entry<FP_LOGIN_t>("FP_LOGIN")(9, "KASA1", 34, "Anna"), 0);
        EXPECT_EQ(d.entry<FP_OPENRECEIPTNUM_t>("FP_OPENRECEIPTNUM")(31, "FV 1/2026"), 0);
        EXPECT_EQ(d.entry<FP_ADDTORECEIPT_t>("FP_ADDTORECEIPT")(41, "Chleb", 21, "2", 6, "szt", 21,
                                                                "3.49", 2, "A", 21, "6.98"),
                  0);
    }
    // RTLD_NOLOAD gives a handle only if the library is still in memory. Null proves the first
    // load is gone; otherwise the second half could pass on data kept in memory.
    ASSERT_EQ(::dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the driver stayed loaded";
    {
        Driver d(lib);
        std::uint32_t status = 0;
        EXPECT_EQ(d.entry<FP_GETSTATUS_t>("FP_GETSTATUS")(&status), 0);
        EXPECT_EQ(status & (fe::kStatusReceiptOpen | fe::kStatusCashier | fe::kStatusFiscal),
                  fe::kStatusReceiptOpen | fe::kStatusCashier | fe::kStatusFiscal);
        // The one line is 2 x 3.49 = 6.98, so 6.99 is refused and the receipt stays open for the
        // next try. No payment was entered and the right total still closes it.
        EXPECT_EQ(d.entry<FP_CLOSERECEIPTEX_t>("FP_CLOSERECEIPTEX")(21, "6.99"),
                  fe::kTotalMismatch);
        EXPECT_EQ(d.entry<FP_CLOSERECEIPTEX_t>("FP_CLOSERECEIPTEX")(21, "6.98"), 0);
        EXPECT_EQ(d.entry<FP_CANCELRECEIPT_t>("FP_CANCELRECEIPT")(), fe::kWrongState);
    }
    fe::State s = state();
    EXPECT_EQ(s.receipts, 1);
    // Kept in hundredths: 6.98 is 698.
    EXPECT_EQ(s.last_total, 698);
    EXPECT_EQ(s.cashier, "Anna");
    EXPECT_EQ(s.station, "KASA1");
}

TEST_F(Emulator, JournalKeepsTheWidthsReceived) {
    Driver d(driver_copy());
    // windows-1250 "Żółw" and a quantity buffer that carries no NUL within its width.
    const char name[] = "\xAF\xF3\xB3w";
    const char quantity[3] = {'1', '2', '3'};
    d.entry<FP_OPENRECEIPT_t>("FP_OPENRECEIPT")(20, "", 20, "", 20, "");
    d.entry<FP_ADDTORECEIPT_t>("FP_ADDTORECEIPT")(41, name, 2, quantity, 6, "szt", 21, "1", 2, "A",
                                                  21, "12");
    char report[31];
    // Starts at a value the call must not leave, so that the 1 below is known to have been
    // written.
    std::uint8_t type = 9;
    // The name goes out in windows-1250, one byte a letter: 27 characters and the NUL fit in the
    // 31 given.
    d.entry<FP_REPORTASK_t>("FP_REPORTASK")(3, 31, report, &type);
    EXPECT_STREQ(report, "Raport okresowy szczeg\xF3\xB3owy");
    EXPECT_EQ(type, 1);
    // A number past the end of the list still writes to the buffer, as an empty string.
    d.entry<FP_REPORTASK_t>("FP_REPORTASK")(4, 31, report, &type);
    EXPECT_STREQ(report, "");
    // Eight bytes hold seven characters and the NUL, so the name is cut after "Raport ".
    char small[8];
    d.entry<FP_REPORTASK_t>("FP_REPORTASK")(1, 8, small, &type);
    EXPECT_STREQ(small, "Raport ");

    // Five calls were made: the receipt, its line and three report queries. The refused query is
    // journaled as well.
    auto j = journal();
    ASSERT_EQ(j.size(), 5u);
    EXPECT_EQ(j[0].name, "FP_OPENRECEIPT");
    const auto& line = j[1];
    EXPECT_EQ(line.name, "FP_ADDTORECEIPT");
    EXPECT_EQ(line.answer, "0");
    ASSERT_EQ(line.args.size(), 6u);
    // The widths the caller passed, in the order of the arguments, and not the lengths of the
    // texts.
    int widths[] = {41, 2, 6, 21, 2, 21};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(line.args[i].width, widths[i]) << i;
    // Sent as windows-1250 bytes and kept as UTF-8, in the journal and in the state alike.
    EXPECT_EQ(line.args[0].value, "Żółw");
    EXPECT_EQ(line.args[1].value, "12");  // read up to the width, never past it
    EXPECT_FALSE(line.args[1].terminated);
    EXPECT_TRUE(line.args[0].terminated);
    // The text handed back in the caller's buffer is journaled too, as UTF-8.
    EXPECT_EQ(j[2].args[1].value, "Raport okresowy szczegółowy");
    EXPECT_EQ(j[3].answer, std::to_string(fe::kBadReport));
    EXPECT_EQ(state().lines.at(0).name, "Żółw");
}

TEST_F(Emulator, BothFacesDriveOnePrinter) {
    load_module(YEB_FISCAL_EMULATOR_LIB);
    Instance obj = CCCREATEINSTANCE(fe::kProgId, fe::driver_interface());
    ASSERT_TRUE(obj) << CCERRDESCRIPTION();
    // These only set properties; the login further down is what uses them as station and cashier.
    obj.put("Stanowisko", "KASA2");
    obj.put("Operator", "Jan");
    EXPECT_EQ(obj.get("Operator"), Variant("Jan"));
    EXPECT_EQ(obj.call("TestReady"), Variant(0));
    EXPECT_EQ(obj.call("ZalogujKasjera"), Variant(0));
    // The blanks that pad the identifier are dropped, and the state holds "ID-7".
    EXPECT_EQ(obj.call("NowyParagon", {"", "ID-7                 "}), Variant(0));

    // The second way in, opened while the object is alive. The status must already show the
    // receipt and the cashier that came in through the object.
    Driver d(YEB_FISCAL_EMULATOR_LIB);
    std::uint32_t status = 0;
    d.entry<FP_GETSTATUS_t>("FP_GETSTATUS")(&status);
    EXPECT_EQ(status & (fe::kStatusReceiptOpen | fe::kStatusCashier),
              fe::kStatusReceiptOpen | fe::kStatusCashier);
    EXPECT_EQ(d.entry<FP_ADDTORECEIPT_t>("FP_ADDTORECEIPT")(41, "Woda", 21, "1", 6, "szt", 21,
                                                            "2.50", 2, "B", 21, "2.50"),
              0);
    // 2 x 4.00 is 8.00, less a discount of 1.00. With the 2.50 line added through the other face
    // the total is 9.50, which the close below must match.
    EXPECT_EQ(obj.call("DodajPozycjeParagonu",
                       {"Sok", "2", "szt", "4.00", "A", "8.00", fe::format_fixed(100, 2)}),
              Variant(0));
    // An unknown form name is refused, while the known one is accepted in lower case.
    EXPECT_EQ(obj.call("DodajPlatnosc", {"Nieznana", "10", "Gotówka"}),
              Variant(fe::kBadPaymentForm));
    EXPECT_EQ(obj.call("DodajPlatnosc", {"gotówka", "10", "Gotówka"}), Variant(0));
    EXPECT_EQ(obj.call("ZamknijParagon", {"9.50"}), Variant(0));
    EXPECT_EQ(obj.call("PobierzNumerOstatniegoParagonu"), Variant(1));
    EXPECT_EQ(obj.call("ZwrocNrUnikatowyDrukarki"), Variant("YEB00000001"));
    EXPECT_EQ(obj.call("ZwrocObslugiwanePorty", {"yeb:emulator:compact"}), Variant("COM1;COM2"));
    // An unknown driver gives an empty text, not an error.
    EXPECT_EQ(obj.call("ZwrocPredkosciPortow", {"nieznany"}), Variant(""));
    EXPECT_NE(obj.call("ZwrocObslugiwaneSterowniki").as_string().find("yeb:emulator:terminal~"),
              std::string::npos);
    // The refused payment came back as an answer, so no COM error may be standing.
    EXPECT_FALSE(CCFAILED());
    // Released before the state is read, so that the release is counted and is the last entry in
    // the journal.
    obj.release();

    fe::State s = state();
    EXPECT_EQ(s.receipt_cashier, "Jan");
    EXPECT_EQ(s.receipt_id, "ID-7");
    EXPECT_EQ(s.station, "KASA2");
    EXPECT_EQ(s.objects_created, 1);
    EXPECT_EQ(s.objects_released, 1);
    auto j = journal();
    EXPECT_EQ(j.front().name, "create");
    EXPECT_EQ(j.back().name, "release");
    bool seen = false;
    for (const auto& e : j)
        if (e.name == "PUT_Stanowisko") seen = e.face == "com" && e.args.at(0).value == "KASA2";
    EXPECT_TRUE(seen);
}

// Sets one rule at a time for the COM object, then uses the rules file for the C functions, and
// last takes the printer offline for both.
TEST_F(Emulator, FaultPlanReachesBothFaces) {
    load_module(YEB_FISCAL_EMULATOR_LIB);
    struct ObjectCase {
        const char* rule;
        // Null where the creation itself is what the rule acts on.
        const char* method;  // "PUT_x" writes a property
        bool created, failed;
        HRESULT number;
        const char* description;
        // Stays an empty Variant where the call fails or where a property is written.
        Variant answer;
    } cases[] = {
        {"TestReady com-error 0x80040201 Drukarka zajęta", "TestReady", true, true,
         static_cast<HRESULT>(0x80040201), "Drukarka zajęta", Variant()},
        {"TestReady refuse 1", "TestReady", true, false, 0, "", 1},
        {"ZwrocObslugiwaneSterowniki missing", "ZwrocObslugiwaneSterowniki", true, true,
         kUnknownName, "Unknown name.", Variant()},
        {"PUT_Stanowisko com-error -5 Bad", "PUT_Stanowisko", true, true, -5, "Bad", Variant()},
        {"create none", nullptr, false, false, 0, "", Variant()},
        {"create com-error 0x80004005 Brak portu COM1", nullptr, false, true, kFail,
         "Brak portu COM1", Variant()},
        {"create missing", nullptr, false, true, kClassNotRegistered, "Class not registered",
         Variant()},
    };
    // The rule is set before the object is created, since some rules act on the creation. Each
    // round replaces the rule of the last one.
    for (const auto& c : cases) {
        ::setenv("YEB_FISCAL_EMULATOR_FAULTS", c.rule, 1);
        Instance obj = CCCREATEINSTANCE(fe::kProgId, fe::driver_interface());
        EXPECT_EQ(bool(obj), c.created) << c.rule;
        if (c.method) {
            std::string m = c.method;
            Variant answer;
            // Searching backwards from position 0 can only match at the start, so this tests for
            // the prefix.
            if (m.rfind("PUT_", 0) == 0)
                obj.put(m.substr(4), "X");
            else
                answer = obj.call(m);
            EXPECT_EQ(answer, c.answer) << c.rule;
        }
        EXPECT_EQ(CCFAILED(), c.failed) << c.rule;
        // The number and the description are read after this and must still be there.
        EXPECT_EQ(CCCATCH(0), c.failed) << c.rule;
        EXPECT_EQ(CCERRNUMBER(), c.number) << c.rule;
        EXPECT_EQ(CCERRDESCRIPTION(), c.description) << c.rule;
    }

    // The legacy face, with the plan in the file as the CLI writes it.
    ::unsetenv("YEB_FISCAL_EMULATOR_FAULTS");
    // The environment variable was unset just above, so from here on only the rules in the file
    // count.
    fe::add_fault(paths, "FP_LOGIN refuse 7");
    fe::add_fault(paths, "FP_SHOWDISPLAY missing");
    // Refused before anything is written, so the file keeps its two good rules.
    EXPECT_THROW(fe::add_fault(paths, "FP_LOGIN sometimes"), std::invalid_argument);
    Driver d(driver_copy());
    EXPECT_EQ(d.entry<FP_SHOWDISPLAY_t>("FP_SHOWDISPLAY"), nullptr);
    EXPECT_NE(d.entry<FP_GETSTATUS_t>("FP_GETSTATUS"), nullptr);
    // The refusal answers with the rule's code and leaves the state alone, as nobody is logged in
    // afterwards. The journal entry carries the fault mark.
    EXPECT_EQ(d.entry<FP_LOGIN_t>("FP_LOGIN")(9, "K", 34, "Anna"), 7);
    EXPECT_FALSE(state().logged_in);
    EXPECT_TRUE(journal().back().fault);
    fe::clear_faults(paths);
    // The same handle is used as before, so a change to the plan takes effect without loading the
    // library again.
    EXPECT_NE(d.entry<FP_SHOWDISPLAY_t>("FP_SHOWDISPLAY"), nullptr);
    EXPECT_EQ(d.entry<FP_LOGIN_t>("FP_LOGIN")(9, "K", 34, "Anna"), 0);

    // An offline printer refuses on both faces.
    {
        // The block ends the lock before the calls below, which work on the same state file.
        fe::Locked dev(paths);
        dev.state().online = false;
        // Needed, because letting go of the lock does not write the change.
        dev.save();
    }
    // An arbitrary start value: the refused call must leave the caller's variable as it was.
    std::uint32_t status = 77;
    EXPECT_EQ(d.entry<FP_GETSTATUS_t>("FP_GETSTATUS")(&status), fe::kOffline);
    EXPECT_EQ(status, 77u);
    Instance obj = CCCREATEINSTANCE(fe::kProgId, fe::driver_interface());
    // Offline shows in three ways on the object: the readiness test answers 1, opening a receipt
    // answers the offline code, and the query for the last receipt number raises a COM error.
    EXPECT_EQ(obj.call("TestReady"), Variant(1));
    EXPECT_EQ(obj.call("NowyParagon", {"", ""}), Variant(fe::kOffline));
    obj.call("PobierzNumerOstatniegoParagonu");
    EXPECT_TRUE(CCCATCH(0));
}

// Threads load the library, run a daily report and unload it over and over. Each report adds one
// to a count in the file, so two calls that both read the old value would lose one.
TEST_F(Emulator, CallsFromManyThreadsLoseNothing) {
    std::string lib = driver_copy();
    // 4 threads of 25 calls make 100 reports and 100 journal entries.
    constexpr int kThreads = 4, kCalls = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                Driver d(lib);  // loaded and released around every call
                d.entry<FP_DOREPORT_t>("FP_DOREPORT")(1, 11, "", 11, "");
            }
        });
    // All threads must be done before the files are read, and before the library path they hold by
    // reference goes away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(state().daily_reports, kThreads * kCalls);
    auto j = journal();
    ASSERT_EQ(j.size(), std::size_t{kThreads * kCalls});
    // Numbers running 1 to 100 in file order show that none was skipped or given twice, and that
    // each line was appended before the next number was taken.
    for (std::size_t i = 0; i < j.size(); ++i)
        EXPECT_EQ(j[i].seq, static_cast<std::int64_t>(i + 1));
}

TEST_F(Emulator, CommandLine) {
    std::string cli = std::string(YEB_FISCAL_EMULATOR_CLI);
    // The tool's output is thrown away and only its exit is judged. The result of std::system is a
    // wait status, so it is compared with 0 and not with a particular code.
    auto run = [&](const std::string& args) {
        return std::system((cli + " " + args + " >/dev/null 2>&1").c_str());
    };
    // A printer never used is shown without its files being made; --help is no error.
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(run("status"), 0);
    // The paths were worked out in SetUp() and still hold, though the files made there are gone.
    EXPECT_FALSE(fs::exists(paths.state));
    EXPECT_FALSE(fs::exists(paths.lock));
    EXPECT_EQ(run("--help"), 0);
    // The reports are quoted because the shell would take the ";" between them as the end of the
    // command.
    EXPECT_EQ(run("set fiscal=0 display-kind=1 \"reports=Dobowy:0;Okresowy:1\""), 0);
    EXPECT_NE(run("set fiscal=5"), 0);
    EXPECT_EQ(run("set-fault 'FP_LOGIN refuse 3'"), 0);
    EXPECT_NE(run("set-fault 'FP_LOGIN'"), 0);
    EXPECT_EQ(run("status"), 0);
    EXPECT_NE(run("frobnicate"), 0);
    fe::State s = state();
    // Also shows that the refused fiscal=5 left the earlier 0 in place.
    EXPECT_FALSE(s.fiscal);
    EXPECT_EQ(s.display_kind, 1);
    ASSERT_EQ(s.reports.size(), 2u);
    EXPECT_EQ(s.reports[1].name, "Okresowy");
    // The temporary lets go of the lock at the end of the statement, before the tool is run again
    // and needs it.
    EXPECT_EQ(fe::Locked(paths).fault("FP_LOGIN")->code, 3);
    EXPECT_EQ(run("reset"), 0);
    // The default is on, so the reset undid the setting made above.
    EXPECT_TRUE(state().fiscal);
    EXPECT_TRUE(fe::Locked(paths).fault("FP_LOGIN"));  // reset keeps the plan
    EXPECT_EQ(run("set-fault --clear"), 0);
    EXPECT_FALSE(fe::Locked(paths).fault("FP_LOGIN"));
}

}  // namespace
