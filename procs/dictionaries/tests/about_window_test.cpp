/*
 * Drives the about window through a headless backend and checks its texts, picture, buttons and
 * thread registration. Each test queues its script before opening the window, since the script is
 * what closes it, and then reads the window's state from a snapshot found by title. Backend,
 * program version, edition and tool windows are process-wide, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/headless.hpp"
#include "procs/dictionaries/about_window.hpp"
#include "procs/startup/database_checks.hpp"

namespace yeb::dictionaries {
namespace {

constexpr const char* kTitle = "O programie ...";

// Thread 0 matches an entry of any thread.
bool registered(LONG thread) {
    for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE())
        if (e.name == "_YebAbout" && (thread == 0 || e.thread == thread)) return true;
    return false;
}

class AboutWindow : public ::testing::Test {
protected:
    std::shared_ptr<ui::HeadlessBackend> hl = std::make_shared<ui::HeadlessBackend>();
    void SetUp() override {
        ui::set_backend(hl);
        // The trailing spaces are deliberate: the window must show "2026.1.5" without them.
        startup::set_program_version(startup::ProgramVersion{"2026  ", "1.5   "});
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        startup::set_program_version(std::nullopt);
        set_start_edition(false);
        set_about_tool_windows(std::nullopt);
    }
};

TEST_F(AboutWindow, ShowsTheVersionAndCentresThePicture) {
    bool seen_registered = false;
    // Registration lasts only while the window is open, so it is read from a step inside the
    // script and compared with the state after closing.
    hl->script({ui::step::call([&](ui::Window&) { seen_registered = registered(rt::thread_number()); }),
                ui::step::press("?Zamknij")});
    // Zeroed first, so that the 2 below must come from the window.
    rt::GLOBALRESPONSE() = 0;
    _YEBABOUT("");
    EXPECT_TRUE(seen_registered);
    EXPECT_FALSE(registered(rt::thread_number()));
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    const auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?WersjaPrompt"].text, "Wersja:");
    EXPECT_EQ(s["?Wersja"].text, "2026.1.5");
    EXPECT_EQ(s["?Obraz"].image, "aboutQZ.bmp");
    EXPECT_EQ(s["?Obraz"].x, (kAboutWidth - kAboutPictureWidth) / 2);

    set_start_edition(true);
    hl->script("press ?Zamknij\n");
    _YEBABOUT("");
    EXPECT_EQ(hl->snapshot(kTitle)["?Obraz"].image, "~aboutQZStart.bmp");
}

TEST_F(AboutWindow, OnItsOwnThreadWithTheToolButtonsOnlyWithoutAnArgument) {
    struct Case {
        std::optional<LONG> mode;
        bool enabled;
    } cases[] = {{std::nullopt, true}, {0, false}, {7, false}};
    // Any argument, even 0, disables the two tool buttons; only a missing one leaves them enabled.
    // The join must come before the snapshot, because the window runs on the other thread.
    for (const auto& c : cases) {
        hl->script("press ?Zamknij\n");
        const LONG t = YEBABOUT(c.mode);
        ASSERT_NE(t, 0);
        EXPECT_NE(t, rt::thread_number());
        ASSERT_TRUE(rt::join(t));
        const auto s = hl->snapshot(kTitle);
        EXPECT_EQ(s["?Techniczne"].enabled, c.enabled);
        EXPECT_EQ(s["?Zgloszenie"].enabled, c.enabled);
        EXPECT_TRUE(s["?Zamknij"].enabled);
    }
}

TEST_F(AboutWindow, ToolWindowsOpenModallyAndTheForcedLogoutCloses) {
    // Each ?Zamknij here closes the tool window just opened; the about window itself ends through
    // the posted event 280.
    hl->script("press ?Techniczne\npress ?Zamknij\npress ?Zgloszenie\npress ?Zamknij\npost 280\n");
    _YEBABOUT("");
    EXPECT_EQ(hl->snapshot("Informacje techniczne")["?Tekst"].text, "Wersja programu: 2026.1.5");
    EXPECT_NO_THROW(hl->snapshot("Zgłoszenie postulatu do programu"));
    EXPECT_FALSE(registered(rt::thread_number()));

    int technical = 0, suggestion = 0;
    // The callbacks replace the tool windows, so the script needs no closing press after each of
    // them.
    set_about_tool_windows(AboutToolWindows{[&] { ++technical; }, [&] { ++suggestion; }});
    hl->script("press ?Zgloszenie\npress ?Techniczne\npress ?Techniczne\npress ?Zamknij\n");
    _YEBABOUT("");
    EXPECT_EQ(technical, 2);
    EXPECT_EQ(suggestion, 1);

    // Disabled buttons take no press.
    hl->script("press ?Techniczne\npress ?Zamknij\n");
    _YEBABOUT("1");
    EXPECT_EQ(technical, 2);
}

}  // namespace
}  // namespace yeb::dictionaries
