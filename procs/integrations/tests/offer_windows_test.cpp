/*
 * Runs the offer windows on a headless user interface, with scripted key presses in place of a
 * user. A window creates the offer control by its ProgID, tells it the language and perhaps a
 * fragment number, and on closing stores whether the user wants to see it again. Calls to the
 * control and addresses sent to the opener land in one list, in order. The base fixture registers
 * a recording fake as the control; the derived one replaces it with the simulated module and reads
 * that module's journal instead.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devices/offer-control/offer_control.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/store/settings.hpp"
#include "platform/ui/headless.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/integrations/offer_windows.hpp"
#include "procs/integrations/tests/device_module.hpp"
#include "procs/integrations/url_opener.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {
namespace {

namespace fs = std::filesystem;

// The lock covers additions, since a window may run on a thread of its own. Tests read the list
// directly, after the windows they opened have closed.
struct Received {
    std::mutex mu;
    std::vector<std::string> calls;
    void add(std::string s) {
        std::lock_guard l(mu);
        calls.push_back(std::move(s));
    }
};

// Keeps a reference to the list, which therefore has to outlive every control made by the factory.
class SimulatedOffer : public OfferControl {
public:
    explicit SimulatedOffer(Received& r) : r_(r) {}
    void UstawAngielski(LONG e) override { r_.add("UstawAngielski(" + std::to_string(e) + ")"); }
    void UstawFragment(LONG n) override { r_.add("UstawFragment(" + std::to_string(n) + ")"); }

private:
    Received& r_;
};

class OfferWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes that run at the same time out of each other's
        // folders.
        home_ = fs::path(db::testing::test_folder()) / ("offer-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        old_home_ = os::get_env("YEB_HOME");
        os::set_env("YEB_HOME", home_.string());
        hl_ = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl_);
        // Each creation makes a new control, but all of them write to the same list.
        control_ = std::make_unique<com::ScopedClass>(kOfferProgId, "",
                                                      [this] { return std::make_shared<SimulatedOffer>(got_); });
        set_url_opener([this](BYTE, LONG, const std::string& a) { got_.add("open " + a); });
    }
    void TearDown() override {
        // The opener captures this fixture, so it must be gone before the fixture is.
        set_url_opener(nullptr);
        ui::set_backend(nullptr);
        ui::set_translator(nullptr);
        shared::Grupa_konfiguracji::reset();
        if (old_home_) os::set_env("YEB_HOME", *old_home_);
        fs::remove_all(home_);
    }
    // The default text tells a setting that was never written from one that holds 0.
    static std::string setting() {
        return store::GETCONFIGW("YebQZ", "OknoOfertaVelmoraERP", "NieInformujWiecej", std::nullopt, "<none>");
    }
    // The threads of the window `name` in the table.
    static std::vector<LONG> registered(const std::string& name) {
        std::vector<LONG> out;
        for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE())
            if (e.name == name) out.push_back(e.thread);
        return out;
    }
    // Counts over the whole log of the test, so the number grows from one window to the next; the
    // tests compare running totals.
    int opened() {
        int n = 0;
        for (const auto& l : hl_->log()) n += l.rfind("open ", 0) == 0;
        return n;
    }

    fs::path home_;
    // Empty when the variable was not set before the test.
    std::optional<std::string> old_home_;
    std::shared_ptr<ui::HeadlessBackend> hl_;
    std::unique_ptr<com::ScopedClass> control_;
    Received got_;
};

// The window's first step waits for the promise, so it is still open when both callers have
// returned. The single table entry therefore means that the second start was turned away, not that
// the first window had already finished.
TEST_F(OfferWindows, TwoStartsAtOnceRegisterAndOpenOneFragmentWindow) {
    std::promise<void> both_started;
    auto started = both_started.get_future().share();
    hl_->script({ui::step::call([started](ui::Window&) { started.wait(); }), ui::step::press("?NieInformujWiecej"),
                 ui::step::press("?Close")});
    std::thread a([] { OKNOOFERTAVELMORAERP(0); });
    std::thread b([] { OKNOOFERTAVELMORAERP(0); });
    a.join();
    b.join();
    const auto threads = registered("OknoOfertaVelmoraERPfragment");
    ASSERT_EQ(threads.size(), 1u);
    both_started.set_value();
    // The log, the table and the setting are final once the window's thread has ended.
    rt::join(threads[0]);
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(registered("OknoOfertaVelmoraERPfragment").empty());
    EXPECT_EQ(setting(), "1");

    // Switched off: the thread starts and ends without a window, its entry gone again.
    OKNOOFERTAVELMORAERP(0);
    // The thread may already be gone by now; then the loop has nothing to wait for, and the checks
    // below hold either way.
    for (LONG t : registered("OknoOfertaVelmoraERPfragment")) rt::join(t);
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(registered("OknoOfertaVelmoraERPfragment").empty());
    PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP();
    EXPECT_EQ(setting(), "0");
}

// Here the windows are called directly and run on the test's thread, so the setting can be read as
// soon as the call returns. Ticking the box stores 1; closing without it stores 0.
TEST_F(OfferWindows, TheSwitchIsWrittenOnEveryCloseAndCreatedWhenMissing) {
    EXPECT_EQ(setting(), "<none>");
    PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP();
    EXPECT_EQ(setting(), "0");
    hl_->script("press ?NieInformujWiecej\npress ?Close");
    OKNOOFERTAVELMORAERPFRAGMENT();
    EXPECT_EQ(setting(), "1");
    PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP();
    hl_->script("press ?Close");
    OKNOOFERTAVELMORAERPFRAGMENT();
    EXPECT_EQ(setting(), "0");
    EXPECT_EQ(opened(), 2);
}

TEST_F(OfferWindows, TheLanguageAndEveryFragmentReachTheControl) {
    struct Case {
        const char* code;
        const char* call;
    };
    // The first code carries trailing blanks and still has to be recognised as Polish.
    for (const Case& c : {Case{"pl-PL   ", "UstawAngielski(0)"}, Case{"en-US", "UstawAngielski(1)"}}) {
        auto t = std::make_shared<ui::Translator>();
        t->change_language(c.code);
        ui::set_translator(t);
        got_.calls.clear();
        OKNOOFERTAVELMORAERPCALOSC();
        // The comparison is with the full list: the whole-offer window sends the language and no
        // fragment number.
        EXPECT_EQ(got_.calls, std::vector<std::string>{c.call}) << c.code;
    }
    got_.calls.clear();
    // One opening shows one fragment, so many are needed to see all six. If the draw is even, the
    // chance that 300 openings miss one of them is far below one in a billion. The set also
    // catches a number outside 1 to 6.
    for (int i = 0; i < 300; ++i) {
        hl_->script("press ?Close");
        OKNOOFERTAVELMORAERPFRAGMENT();
    }
    std::set<std::string> fragments;
    for (const auto& call : got_.calls)
        if (call.rfind("UstawFragment(", 0) == 0) fragments.insert(call);
    EXPECT_EQ(fragments, (std::set<std::string>{"UstawFragment(1)", "UstawFragment(2)", "UstawFragment(3)",
                                                "UstawFragment(4)", "UstawFragment(5)", "UstawFragment(6)"}));
}

// For this company both fragment windows return without opening, while both whole-offer windows
// still open, which brings the running total from 0 to 2.
TEST_F(OfferWindows, TheFixedCompanySeesNoFragmentWindowOnlyTheWholeOnes) {
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = offer_hidden_company(); });
    OKNOOFERTAVELMORAERPFRAGMENT();
    OKNOOFERTAVELMORAERPFRAGMENT_OLD();
    EXPECT_EQ(opened(), 0);
    OKNOOFERTAVELMORAERPCALOSC();
    OKNOOFERTAVELMORAERPCALOSC_OLD();
    EXPECT_EQ(opened(), 2);
}

// The banner and the contact button each send one address; the switch button sends none.
TEST_F(OfferWindows, TheOlderWindowsOpenTheirPagesThroughTheOpener) {
    hl_->script("press ?BanerBI\npress ?Kontakt\npress ?Przelacz\npress ?Close");
    OKNOOFERTAVELMORAERPFRAGMENT_OLD();
    EXPECT_EQ(got_.calls, (std::vector<std::string>{"open https://www.velmora.example/palvio",
                                                    "open mailto:sprzedaz@velmora.example"}));
    // The snapshot can still be read after the window has closed. The chosen tab varies, so the
    // test checks its range.
    const auto s = hl_->snapshot("Oferta Velmora ERP");
    const int tab = std::stoi(s["?Produkty"].value);
    EXPECT_GE(tab, 5);
    EXPECT_LE(tab, 13);
    EXPECT_EQ(setting(), "0");
}

TEST_F(OfferWindows, AMissingOrFailingControlLeavesTheWindowUsable) {
    // Takes the fake's registration away, so that creating the control fails.
    control_.reset();
    hl_->script("press ?Close");
    OKNOOFERTAVELMORAERPCALOSC();
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(got_.calls.empty());
}

// The windows against our simulated control, as a user installs it.
class OfferWindowsOnTheDevice : public OfferWindows {
protected:
    void SetUp() override {
        OfferWindows::SetUp();
        // The fake uses the same ProgID, so it has to go before the module registers. Released
        // later, it would take the module's registration with it.
        control_.reset();
        testing::register_device_module(YEB_OFFER_CONTROL_MODULE);
    }
    void TearDown() override {
        com::unregister_class(kOfferProgId);  // the other tests find no control but their own
        OfferWindows::TearDown();
    }
    // Gives the journal in the same form as the fake's list, with a star after a call that was
    // made to fail. Creations are left out, so a control that was never made gives an empty list.
    static std::vector<std::string> received() {
        std::vector<std::string> out;
        for (const auto& e : simulator::read_journal(offer_control_sim::files()))
            if (e.method != "create") out.push_back(e.method + "(" + e.args.at(0) + ")" + (e.fault ? "*" : ""));
        return out;
    }
    // A member, so the component's folder is in place before SetUp loads the module.
    simulator::testing::ComponentFolder control_dir_{"YEB_OFFER_CONTROL", "offer_control"};
};

TEST_F(OfferWindowsOnTheDevice, TheControlIsToldTheLanguageAndOneFragment) {
    auto t = std::make_shared<ui::Translator>();
    t->change_language("en-US");
    ui::set_translator(t);
    hl_->script("press ?Close");
    OKNOOFERTAVELMORAERPFRAGMENT();
    const auto calls = received();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "UstawAngielski(1)");
    // The method name and its bracket are 14 characters, so the number starts at position 14; stoi
    // stops at the closing bracket.
    EXPECT_EQ(calls[1].substr(0, 14), "UstawFragment(");
    const int n = std::stoi(calls[1].substr(14));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 6);
    // The journal shows that the calls arrived, the stored state that the control acted on them.
    const auto state = simulator::Locked(offer_control_sim::files()).state();
    EXPECT_EQ(state.get("english"), "1");
    EXPECT_EQ(state.get("fragment"), std::to_string(n));
}

// When creation fails no method is called. When the language call fails, the fragment call must
// still follow.
TEST_F(OfferWindowsOnTheDevice, AnAbsentOlderOrFailingControlLeavesTheWindowUsable) {
    struct Case {
        const char* plan;
        std::vector<std::string> calls;
    } cases[] = {
        {"create missing", {}},
        {"create com-error 0x80131522", {}},
        {"create other-version", {}},
        {"UstawAngielski com-error 0x80131509", {"UstawAngielski(0)*", "UstawFragment(?)"}},
    };
    int windows = 0;
    for (const auto& c : cases) {
        // Starts each case with the component's default state and an empty journal, so that the
        // calls compared are its own.
        simulator::reset(offer_control_sim::files(), offer_control_sim::defaults());
        control_dir_.faults(c.plan);
        hl_->script("press ?NieInformujWiecej\npress ?Close");
        OKNOOFERTAVELMORAERPFRAGMENT();
        EXPECT_EQ(opened(), ++windows) << c.plan;
        EXPECT_EQ(setting(), "1") << c.plan;  // the window did its work
        // Puts the setting back to 0, so that the 1 expected in the next case is again written by
        // its window.
        PRZYWROCWYSWIETLANIEOKNAOFERTYVELMORAERP();
        auto calls = received();
        // The fragment number varies, so it is masked: UstawFragment(4) becomes UstawFragment(?).
        if (calls.size() == 2) calls[1] = calls[1].substr(0, 14) + "?)";
        EXPECT_EQ(calls, c.calls) << c.plan;
    }
}

}  // namespace
}  // namespace yeb::integrations
