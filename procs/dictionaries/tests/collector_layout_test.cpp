/*
 * Checks the window that defines the record layout of a collector: where the layout is read from,
 * what is saved, and how the window corrects or refuses field ranges. A test queues a script, runs
 * the window to its end and then looks at the window's last snapshot, the global response and the
 * stored values. The layout comes from the user's settings, from the machine's when the user's
 * record length is zero, and otherwise from the built-in one. Both stores are directed into a
 * temporary folder, so a test starts with nothing saved.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/db/testing/company_db.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/registry.hpp"
#include "platform/ui/headless.hpp"
#include "procs/dictionaries/collector_layout.hpp"

namespace yeb::dictionaries {
namespace {

namespace fs = std::filesystem;
constexpr const char* kTitle = "Definicja rekordu kolektora";

// Gives the window a headless backend and empty user and machine stores. The folder name carries
// the process id, so parallel runs do not share settings.
class CollectorLayoutWindow : public ::testing::Test {
protected:
    std::string dir;
    std::shared_ptr<ui::HeadlessBackend> hl = std::make_shared<ui::HeadlessBackend>();
    void SetUp() override {
        dir = db::testing::test_folder() + "/collector-" + std::to_string(::getpid());
        fs::remove_all(dir);
        fs::create_directories(dir + "/home");
        fs::create_directories(dir + "/machine");
        os::set_env("YEB_HOME", dir + "/home");
        os::set_env("YEB_MACHINE_DIR", dir + "/machine");
        ui::set_backend(hl);
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Reads the user's stored value directly, past the layout code. An empty answer means that
    // nothing was saved under that name.
    static std::string user(const std::string& name, SHORT mode = 1) {
        return store::GETFROMREGISTRY(collector_key(mode), name, store::HKEY_CURRENT_USER);
    }
    // The script has to be set first, because the window procedure returns only when the window
    // has closed. Its last step must therefore close the window.
    void open(std::optional<SHORT> mode, const std::string& script) {
        hl->script(script);
        DEFINIUJREKORDKOLEKTORA(mode);
    }
};

TEST_F(CollectorLayoutWindow, BuiltInLayoutSavedAndReadBack) {
    open(std::nullopt, "press ?Anuluj\n");
    // The response is 2 after cancelling and 1 after accepting, and just the latter writes to the
    // store.
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?Dlugosc"].value, "100");
    EXPECT_EQ(s["?Od1"].value, "0");
    EXPECT_EQ(s["?Do1"].value, "12");
    EXPECT_EQ(s["?Pole1"].text, "EAN");
    EXPECT_EQ(s["?Znak"].value, ",");
    EXPECT_EQ(user("Dlugosc rekordu"), "");  // nothing written

    open(1, "type ?Znak ;\npress ?BrakZakonczen\npress ?Zatwierdz\n");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    EXPECT_EQ(user("Dlugosc rekordu"), "100");
    EXPECT_EQ(user("Kod koniec"), "12");
    EXPECT_EQ(user("Polozenie start"), "56");
    // The expected layout is the built-in one with the two changes made in the window, so the
    // comparison also shows that the other fields survive saving and reading.
    CollectorLayout want = builtin_collector_layout(1);
    want.fill = ";";
    want.no_line_break = 1;
    EXPECT_EQ(read_collector_layout(1), want);

    open(2, "press ?Zatwierdz\n");
    s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?Pole1"].text, "Etykieta (kod)");
    EXPECT_EQ(s["?Pole5"].text, "Uwagi");
    EXPECT_EQ(user("Dlugosc rekordu", 2), "109");
    EXPECT_EQ(read_collector_layout(2), builtin_collector_layout(2));
    EXPECT_EQ(read_collector_layout(1), want);  // each mode under its own key
}

TEST_F(CollectorLayoutWindow, AUserLengthOfZeroTakesTheMachinesLayoutWhole) {
    const std::string key = collector_key(1);
    store::SAVEINREGISTRY(key, "Dlugosc rekordu", "0", store::HKEY_CURRENT_USER);
    // This user value must not show up in the result. The two stores are not mixed: the code's end
    // is the machine's 8, not the user's 5.
    store::SAVEINREGISTRY(key, "Kod koniec", "5", store::HKEY_CURRENT_USER);
    store::SAVEINREGISTRY(key, "Dlugosc rekordu", "40", store::HKEY_LOCAL_MACHINE);
    store::SAVEINREGISTRY(key, "Kod start", "1", store::HKEY_LOCAL_MACHINE);
    store::SAVEINREGISTRY(key, "Kod koniec", "8", store::HKEY_LOCAL_MACHINE);
    const CollectorLayout l = read_collector_layout(1);
    EXPECT_EQ(l.length, 40);
    EXPECT_EQ(l.fields[0], (CollectorField{1, 8}));
    // The machine's store says nothing about the second field, so it is absent and not filled from
    // the built-in layout. The fill character does fall back to the comma.
    EXPECT_FALSE(l.fields[1].present());
    EXPECT_EQ(l.fill, ",");
    open(1, "press ?Anuluj\n");
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?Pole1"].value, "1");
    EXPECT_EQ(s["?Pole2"].value, "0");
    EXPECT_FALSE(s["?Od2"].enabled);
}

TEST_F(CollectorLayoutWindow, OverlapsKeepTheWindowOpenOnTheFirstValueFound) {
    struct Case {
        // Index of the field to replace, counted from 0, with its new range and the expected
        // finding. A first value of -1 means that no overlap was found.
        int field;
        CollectorField range;
        std::pair<int, int> found;  // field and 0 start / 1 end
    } cases[] = {
        {1, {12, 20}, {0, 1}},   // the code end 12 lies in the quantity's range
        {3, {0, 30}, {0, 1}},    // a start of 0 is none; the code end is found before the fourth's values
        {4, {50, 60}, {3, 1}},   // the fourth field's end 54 lies in the fifth's range
        {4, {56, 76}, {-1, 0}},  // the built-in layout
    };
    for (const auto& c : cases) {
        CollectorLayout l = builtin_collector_layout(1);
        l.fields[c.field] = c.range;
        EXPECT_EQ(collector_overlap(l), c.found) << c.field << " " << c.range.start << "-" << c.range.end;
    }

    bool focus_on_code_end = false;
    // Typing 12 to 20 for the second field makes it touch the code's end 12. Accepting must then
    // leave the window open, so a step inside the script reads the focus before the cancel closes
    // the window.
    hl->script({ui::step::type("?Od2", "12"), ui::step::type("?Do2", "20"), ui::step::press("?Zatwierdz"),
                ui::step::call([&](ui::Window& w) { focus_on_code_end = ui::same_name(w.focus(), "?Do1"); }),
                ui::step::press("?Anuluj")});
    DEFINIUJREKORDKOLEKTORA(1);
    EXPECT_TRUE(focus_on_code_end);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(user("Dlugosc rekordu"), "");
}

TEST_F(CollectorLayoutWindow, SwitchingAFieldAndMovingItsEnds) {
    // The first press switches the fifth field off and the second switches it on again with a new
    // position, so its former range is not restored. This happens before the first field is moved
    // to 30.
    open(1, "press ?Pole5\npress ?Pole5\ntype ?Od1 30\ntype ?Do3 20\npress ?Anuluj\n");
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?Od5"].value, "56");  // the largest other end 54, plus 2
    EXPECT_EQ(s["?Do5"].value, "56");
    EXPECT_TRUE(s["?Od5"].enabled);
    // The typed start 30 is beyond the old end 12, and the end follows it to 30.
    EXPECT_EQ(s["?Do1"].value, "30");  // a start not below its end moves the end up
    EXPECT_EQ(s["?Od3"].value, "20");  // an end the start is not below moves the start down

    // The previous window was cancelled, so this one starts from the built-in layout again. A
    // single press switches the second field off, which zeroes its range and disables its entries
    // and prompt.
    open(1, "press ?Pole2\npress ?Anuluj\n");
    s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?Od2"].value, "0");
    EXPECT_EQ(s["?Do2"].value, "0");
    EXPECT_FALSE(s["?Od2"].enabled);
    EXPECT_FALSE(s["?DoPrompt2"].enabled);
}

}  // namespace
}  // namespace yeb::dictionaries
