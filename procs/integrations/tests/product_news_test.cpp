/*
 * Covers product news at three levels: the two checks that answer whether a tab has something
 * newer than the operator's last look, the holder for the component's interface, and the panel
 * itself. All use the simulated component, whose network, items and faults a test sets beforehand.
 * The checks compare against the operator card buffered on the current thread and need no
 * database. The panel reads and writes the card in the database through that same per-thread
 * buffer, so tests clear it when they want the panel to start as on a new thread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "devices/product-news/product_news.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/log/debug_trace.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/headless.hpp"
#include "procs/integrations/product_news.hpp"
#include "procs/integrations/url_opener.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {
namespace {

namespace fs = std::filesystem;
namespace sim = simulator;
namespace pn = product_news;

// Also the key under which the headless backend keeps the panel's snapshot and logs its closing.
constexpr const char* kTitle = "Informacje produktowe";
const std::string kOffersPage = "https://informacje.velmora.example/informacjeproduktowe/omnibaz/0/2/null/null";
const std::string kImportantPage = "https://informacje.velmora.example/informacjeproduktowe/info/qz_marketing";

// The simulated component of devices/product-news, a state of its own for each test.
class NewsComponent {
public:
    // The folder member is built before this body runs, so the reset writes to this test's own
    // folder.
    NewsComponent() {
        com::load_module(YEB_PRODUCT_NEWS_MODULE);
        sim::reset(pn::files(), pn::defaults());
    }
    void network(bool up) { change([&](sim::State& s) { s.set("network", up ? "1" : "0"); }); }
    // Adds an item to those already there. The stamp is what the checks compare with the last
    // look.
    void item(int tab, LONG stamp) {
        change([&](sim::State& s) { s.add("item", pn::format_item({tab, stamp, "Nowość"})); });
    }
    void faults(const char* plan) const { dir_.faults(plan); }
    const fs::path& folder() const { return dir_.path(); }
    // The methods the component was called with, creations left out.
    static std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& e : sim::read_journal(pn::files()))
            if (e.method != "create") out.push_back(e.method);
        return out;
    }

private:
    template <class F>
    void change(F f) {
        // Held from reading to saving, so the component cannot change the state in between.
        // Without the save the change would be lost with this object.
        sim::Locked dev(pn::files(), pn::defaults());
        f(dev.state());
        dev.save();
    }
    sim::testing::ComponentFolder dir_{"YEB_PRODUCT_NEWS", "product_news"};
};

// The two checks of the exports, without the panel and without a database.
class NewsChecks : public ::testing::Test {
protected:
    void SetUp() override {
        // In the test's own folder: test processes run at once, each with its own trace.
        trace_ = (news_.folder() / "trace.log").string();
        // A trace left from before would put foreign lines ahead of the ones the tests look at.
        fs::remove(trace_);
        ASSERT_TRUE(log::ODL().START(trace_));
    }
    void TearDown() override {
        log::ODL().STOP();
        // The buffer belongs to the thread, not to the fixture, and would carry its last looks
        // into the next test.
        db::thread_table<dict::OpeKartyRec>().clear();
    }
    // Strips what stands before the text of each line, since it differs from run to run. A line
    // without the separator is returned whole.
    std::vector<std::string> trace() {
        std::ifstream in(trace_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            const std::size_t text = l.find("] ");  // after the time and the process
            lines.push_back(text == std::string::npos ? l : l.substr(text + 2));
        }
        return lines;
    }
    // Fills just the thread's buffer; no card is read or written in a database.
    static void last_looks(LONG offers, LONG important) {
        auto& r = db::thread_table<dict::OpeKartyRec>().rec;
        r.Ope_InfoOmnibazOgladanie = offers;
        r.Ope_InfoWazneOgladanie = important;
    }
    NewsComponent news_;
    std::string trace_;
};

// Newer is meant strictly: the offer stamped 1000 counts against a look at 999 and not against one
// at 1000. Each check uses its own tab's items and its own look, so one case can expect different
// answers from the two.
TEST_F(NewsChecks, NewerItemsOfTheTabAgainstTheBufferedLastLook) {
    news_.item(pn::kOffers, 1000);
    news_.item(pn::kImportant, 5000);
    struct Case {
        LONG offers_look, important_look;
        bool network;
        BYTE offers, important;
    } cases[] = {
        {0, 0, true, 1, 1},        // never looked
        {999, 5000, true, 1, 0},   // the important item is no newer than the look
        {1000, 4999, true, 0, 1},  // the offer is exactly as old as the look
        {0, 0, false, 0, 0},       // no network: nothing new can be known
    };
    for (const auto& c : cases) {
        // Without a network the answer is 0 even for an operator who never looked.
        news_.network(c.network);
        last_looks(c.offers_look, c.important_look);
        EXPECT_EQ(SprawdzNoweInfoOmnibazCOM(), c.offers) << c.offers_look;
        EXPECT_EQ(SprawdzNoweWazneInfoCOM(), c.important) << c.important_look;
    }
    EXPECT_EQ(trace().front(), "SprawdzNoweInfoOmnibazCOM");
}

// Every failure gives the same answer, 0, and the trace tells them apart. A failed creation adds
// an Init line with the error code, while a method that fails on a created object leaves just the
// entry line.
TEST_F(NewsChecks, AnAbsentFailingForeignOrRefusingComponentAnswersZero) {
    news_.item(pn::kImportant, 5000);
    struct Case {
        const char* plan;
        const char* trace;  // the Init line, empty when the object was made
    } cases[] = {
        {"create missing", "IInfoProduktowe.Init Błąd:80040154"},
        {"create com-error 0x80070005", "IInfoProduktowe.Init Błąd:80070005"},
        {"create none", "IInfoProduktowe.Init Błąd:80004002"},
        // Another version's slots are not called blindly: the binding refuses it.
        {"create other-version", "IInfoProduktowe.Init Błąd:80004002"},
        {"SprawdzNoweWazneInfo refuse", ""},
        {"SprawdzNoweWazneInfo com-error 0x800706BA", ""},
    };
    for (const auto& c : cases) {
        news_.faults(c.plan);
        // Starts an empty trace for each case, so that the line count is its own. The trace is
        // stopped first, because it holds the file that is removed next.
        log::ODL().STOP();
        fs::remove(trace_);
        ASSERT_TRUE(log::ODL().START(trace_));
        EXPECT_EQ(SprawdzNoweWazneInfoCOM(), 0) << c.plan;
        const auto lines = trace();
        ASSERT_FALSE(lines.empty()) << c.plan;
        EXPECT_EQ(lines[0], "SprawdzNoweWazneInfoCOM") << c.plan;
        if (*c.trace) {
            ASSERT_EQ(lines.size(), 2u) << c.plan;
            // Compares the start of the line only.
            EXPECT_EQ(lines[1].rfind(c.trace, 0), 0u) << lines[1];
        } else {
            EXPECT_EQ(lines.size(), 1u) << c.plan;
        }
    }
    // Only the two creations that bound were asked anything.
    EXPECT_EQ(NewsComponent::calls(), (std::vector<std::string>{"SprawdzNoweWazneInfo", "SprawdzNoweWazneInfo"}));
}

// Init and Attach answer 1 when the holder is already full, and change nothing. An error code
// comes back when the object cannot be made, and the holder then stays empty.
TEST(NewsHolder, InitOnceInProcessQueryByDescriptionAttachOnlyIntoAnEmptyHolder) {
    NewsComponent news;
    ComInterfaceClass h;
    EXPECT_EQ(h.Release(), 0);
    // The component is registered in-process, so asking for a local server does not find it.
    EXPECT_EQ(h.Init(kInfoClsid, {kInfoIid, kInfoInterface}, kContextLocalServer), com::kClassNotRegistered);
    EXPECT_FALSE(h.holds());
    EXPECT_EQ(h.Init(kInfoClsid, {kInfoIid, kInfoInterface}, kContextInprocServer), 0);
    EXPECT_EQ(h.Init(kInfoClsid, {kInfoIid, kInfoInterface}, kContextInprocServer), 1);  // held already
    com::Instance other;
    // An interface that the object does not know leaves the target empty.
    EXPECT_EQ(h.QueryInterface({"{00000000-0000-0000-0000-000000000001}", "|x|X(),LONG;"}, other), com::kNoInterface);
    EXPECT_FALSE(other);
    EXPECT_EQ(h.QueryInterface({kInfoIid, kInfoInterface}, other), 0);
    // Release empties this holder and returns the references that remain: one here, and 0 for a
    // holder that was empty from the start.
    EXPECT_EQ(h.Release(), 1);  // `other` still holds the object
    EXPECT_FALSE(h.holds());

    ComInterfaceClass attached;
    // An empty instance is refused, the first real one is taken, and the next is refused because
    // the holder is full.
    EXPECT_EQ(attached.Attach(com::Instance{}, 1), 1);
    EXPECT_EQ(attached.Attach(other, 1), 0);
    EXPECT_EQ(attached.Attach(other, 1), 1);
    attached.Kill();  // pre-instantiated: the holder keeps it
    EXPECT_TRUE(attached.holds());
    // Attached with 0, the object belongs to the holder, so Kill lets it go; with 1, above, it
    // stayed.
    ComInterfaceClass owned;
    EXPECT_EQ(owned.Attach(other, 0), 0);
    owned.Kill();
    EXPECT_FALSE(owned.holds());
}

// Runs the panel against a company database with one operator card, number 5, under a fixed clock.
class NewsPanel : public db::testing::CompanyDb {
protected:
    NewsPanel() : CompanyDb("news") {}
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or failed assertion in the base returns from the base's SetUp alone; without this
        // check the rest would go on with no database.
        if (IsSkipped() || HasFatalFailure()) return;
        rt::QZAPIACTIVE = 0;
        news_ = std::make_unique<NewsComponent>();
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_Ident) "
                              "VALUES (128, 1, 5, 'JK')"),
                  0);
        // Has to match the card inserted above, which is how the panel finds the operator's row.
        shared::Grupa_konfiguracji::update([](auto& g) { g.OperatorGID = shared::TGID{128, 1, 5, 0}; });
        // The clock stands still, so a look written by the panel equals now_ exactly.
        time::set_fixed_now(time::day_number(2026, 3, 2), time::clock_value(10, 0, 0));
        now_ = time::TIMESTAMP();
        hl_ = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl_);
        set_url_opener([this](BYTE, LONG, const std::string& a) {
            std::lock_guard l(mu_);
            opened_.push_back(a);
        });
        db::thread_table<dict::OpeKartyRec>().clear();  // as on a thread of its own
    }
    void TearDown() override {
        // The opener captures this fixture and writes to its members, so it is taken out first.
        set_url_opener(nullptr);
        ui::set_backend(nullptr);
        time::use_system_clock();
        db::thread_table<dict::OpeKartyRec>().clear();
        // Removes an entry that a failed test may have left, which would otherwise choose the tab
        // for the next one.
        rt::OGLOBALTHREADS().DELETERECORD("OknoInfoProduktowe", 0);
        shared::Grupa_konfiguracji::reset();
        news_.reset();
        CompanyDb::TearDown();
    }
    // Writes past the thread's buffer, straight to the database. A card the thread has already
    // read stays as it was in the buffer until it is cleared or read again.
    static void set_card(LONG offers_consent, LONG offers_look, LONG important_consent, LONG important_look) {
        std::ostringstream sql;
        sql << "UPDATE YEB.OpeKarty SET Ope_InfoOmnibazZgoda = " << offers_consent
            << ", Ope_InfoOmnibazOgladanie = " << offers_look << ", Ope_InfoWazneZgoda = " << important_consent
            << ", Ope_InfoWazneOgladanie = " << important_look << " WHERE Ope_GIDNumer = 5";
        ASSERT_EQ(db::EXECSQL(sql.str()), 0);
    }
    // The two consents and two looks as one value, so that a test also notices a change in a field
    // it did not mean to touch.
    struct Card {
        LONG offers_consent, offers_look, important_consent, important_look;
        bool operator==(const Card&) const = default;
    };
    // Reads the row from the database through the same buffer that the panel uses. The buffer's
    // record is therefore saved and put back, or looking at the card would change what the next
    // panel finds there.
    static Card card() {
        auto* t = db::open_table<dict::OpeKartyRec>();
        EXPECT_NE(t, nullptr);
        dict::OpeKartyRec keep = t->rec;
        t->clear();
        t->rec.Ope_GIDNumer = 5;
        EXPECT_TRUE(t->get(0));
        const Card c{t->rec.Ope_InfoOmnibazZgoda, t->rec.Ope_InfoOmnibazOgladanie, t->rec.Ope_InfoWazneZgoda,
                     t->rec.Ope_InfoWazneOgladanie};
        t->rec = keep;
        return c;
    }
    // Returns when the panel has closed, which it also does when the script runs out; an empty
    // script opens and closes it.
    void open(const std::string& script) {
        hl_->script(script);
        OknoInfoProduktowe();
    }
    ui::WindowSnapshot panel() { return hl_->snapshot(kTitle); }
    std::vector<std::string> opened() {
        std::lock_guard l(mu_);
        return opened_;
    }
    // Which of the three faces the panel showed when it closed.
    std::string face() {
        const auto w = panel();
        std::string out;
        if (!w["?BtnTak"].hidden && !w["?StringPytanie"].hidden) out += "consent ";
        if (!w["?OLE:AdresWWW"].hidden) out += "page " + w["?OLE:AdresWWW"].value + " ";
        if (!w["?ImageOffLine"].hidden) out += "offline-picture ";
        if (!w["?BoxOffline"].hidden && !w["?StringBrakPolaczenia"].hidden) out += "offline-notice ";
        if (!out.empty()) out.pop_back();
        return out;
    }

    std::unique_ptr<NewsComponent> news_;
    std::shared_ptr<ui::HeadlessBackend> hl_;
    LONG now_ = 0;
    std::mutex mu_;
    std::vector<std::string> opened_;
};

// The tab comes from the request if there is one, otherwise from the parameter in the panel's
// thread entry, otherwise it is the offers tab: request 4 wins over parameter 1. The tab is
// recognised by its text, its colour and the place of the second button, at 104 under the offers
// and at 15 on its own tab.
TEST_P(NewsPanel, AFirstOpeningAsksForConsentOnTheTabTheHostGaveAndWritesNothing) {
    struct Case {
        bool registered;
        LONG parameter, request;
        const char* first_line;
        std::int32_t colour;
        int wazne_top;
    } cases[] = {
        {false, 0, 0, "Panel Omnibaz będzie dostarczał oferty handlowe z portalu", 5380236, 104},
        {true, 1, 0, "Panel Ważne informacje będzie wyświetlał wiadomości", 8421504, 15},
        {true, 1, 4, "Panel Omnibaz będzie dostarczał oferty handlowe z portalu", 5380236, 104},  // a request wins
    };
    for (const auto& c : cases) {
        if (c.registered) {
            rt::GlobalThreadRecord r;
            r.name = "OknoInfoProduktowe";
            r.parameter = c.parameter;
            rt::OGLOBALTHREADS().ADDRECORD(r);
        }
        // Set in every case, so that nothing is carried over from the one before.
        rt::GLOBALREQUEST() = c.request;
        open("");
        const auto w = panel();
        EXPECT_EQ(face(), "consent") << c.first_line;
        EXPECT_EQ(w["?StringInfo"].text, c.first_line);
        EXPECT_EQ(w["?StringPytanie"].text, "Czy wyrażasz zgodę na otrzymywanie tych informacji?");
        EXPECT_EQ(w["?StringPytanie"].colours.text, c.colour);
        EXPECT_EQ(w["?BtnWazneInfo"].y, c.wazne_top);
        // Asking is not yet a look: closing without an answer leaves the card at zeros.
        EXPECT_EQ(card(), (Card{0, 0, 0, 0}));
        EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
        for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE())  // the entry left with the panel
            EXPECT_NE(e.name, "OknoInfoProduktowe");
    }
    EXPECT_TRUE(opened().empty());
}

// Yes stores the current time both as consent and as look, in the fields of the chosen tab alone.
// Without a network the consent is stored all the same, and each tab has its own offline display.
TEST_P(NewsPanel, YesSetsConsentAndLookAndShowsThePageOrTheOfflineDisplay) {
    struct Case {
        bool important, network;
        std::string face;
    } cases[] = {
        {true, true, "page " + kImportantPage},
        {true, false, "offline-notice"},
        {false, false, "offline-picture"},
    };
    for (const auto& c : cases) {
        set_card(0, 0, 0, 0);
        news_->network(c.network);
        open(std::string("press ") + (c.important ? "?BtnWazneInfo" : "?BtnOmnibaz") + "\npress ?BtnTak");
        const Card want = c.important ? Card{0, 0, now_, now_} : Card{now_, now_, 0, 0};
        EXPECT_EQ(card(), want) << c.face;
        EXPECT_EQ(face(), c.face);
    }
    // Of the three cases one had a network, so one page was opened.
    EXPECT_EQ(opened(), std::vector<std::string>{kImportantPage});
}

// On a fresh thread the panel reads the card at opening but writes no look, so 200 stays. A later
// switch to a tab with consent does write one.
TEST_P(NewsPanel, AnEarlierConsentShowsThePageAfterOpeningAndALookOnlyOnASwitch) {
    set_card(100, 200, 0, 0);
    open("");
    EXPECT_EQ(face(), "page " + kOffersPage);
    EXPECT_EQ(card(), (Card{100, 200, 0, 0}));  // read at opening, no look written

    // Switching: the new tab's look is written only where there is consent.
    set_card(0, 0, 300, 400);
    db::thread_table<dict::OpeKartyRec>().clear();  // a new thread again
    // The panel opens on the offers, which have no consent here. Going to the important tab turns
    // its look from 400 into now_; coming back writes nothing and asks for consent again.
    open("press ?BtnWazneInfo\npress ?BtnOmnibaz");
    EXPECT_EQ(card(), (Card{0, 0, 300, now_}));
    EXPECT_EQ(face(), "consent");
    // Both openings count: the offers page comes from the first, the important page from the
    // switch in the second.
    EXPECT_EQ(opened(), (std::vector<std::string>{kOffersPage, kImportantPage}));
}

// When the thread has already read the card, opening the panel writes the look at once. Here the
// row has changed in the database since then, and that change has to survive: writing the old
// buffer back whole would lose the surname and turn consent 7 into 0.
TEST_P(NewsPanel, ABufferThatHoldsTheCardRecordsALookAtOnceAndKeepsWhatChangedSince) {
    set_card(100, 200, 0, 0);
    auto* t = db::open_table<dict::OpeKartyRec>();
    ASSERT_NE(t, nullptr);
    t->rec.Ope_GIDNumer = 5;
    ASSERT_TRUE(t->get(0));
    // Changed elsewhere after this thread read the card.
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.OpeKarty SET Ope_Nazwisko = 'Nowak', Ope_InfoWazneZgoda = 7 "
                          "WHERE Ope_GIDNumer = 5"),
              0);
    open("");
    EXPECT_EQ(card(), (Card{100, now_, 7, 0}));
    // Reads the row again, since the buffer may still hold the older surname.
    t->clear();
    t->rec.Ope_GIDNumer = 5;
    ASSERT_TRUE(t->get(0));
    EXPECT_EQ(t->rec.Ope_Nazwisko, "Nowak");
}

TEST_P(NewsPanel, NoWithdrawsOnlyThatTabsConsentAndClosesThePanel) {
    set_card(0, 200, 300, 400);  // tab 0 consented once: its last look is still there
    // The second press stands after No on purpose. Had it been carried out, the important tab's
    // look would be now_ and not 400.
    open("press ?BtnNie\npress ?BtnWazneInfo");
    EXPECT_EQ(card(), (Card{0, 200, 300, 400}));
    const auto log = hl_->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), std::string("close ") + kTitle);  // the switch after No never reached it
}

// The panel sits at the right and lower edge of the application frame and moves with it on a timer
// tick. The same ticks count towards the reload: a network that comes back is not noticed before
// the 300th.
TEST_P(NewsPanel, ThePanelFollowsTheFrameAndReloadsAfterThreeHundredTicks) {
    set_card(100, 0, 0, 0);
    news_->network(false);
    std::vector<ui::Placement> seen;
    auto where = [&](ui::Window& w) { seen.push_back(w.placement); };
    std::vector<ui::Step> steps{ui::step::call(where), ui::step::call([&](ui::Window&) {
                                    hl_->set_application_frame({500, 400});
                                    news_->network(true);
                                }),
                                ui::step::timer(), ui::step::call(where)};
    // One tick has already run and the loop adds 298, so the check after it comes at tick 299,
    // with the page still hidden.
    for (int i = 1; i < 299; ++i) steps.push_back(ui::step::timer());
    steps.push_back(ui::step::call([&](ui::Window& w) {
        EXPECT_TRUE(w["?OLE:AdresWWW"].hidden) << "reloaded before its time";
    }));
    steps.push_back(ui::step::timer());  // the 300th
    hl_->script(std::move(steps));
    OknoInfoProduktowe();
    ASSERT_EQ(seen.size(), 2u);
    // In a frame of 1024 by 768 this is x = 1024 - 600 = 424 and y = 768 - 330 - 54 = 384.
    EXPECT_EQ(seen[0], (ui::Placement{1024 - 600, 768 - 330 - 54, 300, 330}));
    // In a frame 500 wide x would be -100 and is held at 0, while y becomes 400 - 330 - 54 = 16.
    EXPECT_EQ(seen[1], (ui::Placement{0, 400 - 330 - 54, 300, 330}));  // narrower than two panels
    EXPECT_EQ(face(), "page " + kOffersPage);
}

// Each panel test runs once per database engine; the checks and the holder above need no database
// and run once.
INSTANTIATE_TEST_SUITE_P(Engines, NewsPanel, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
}  // namespace yeb::integrations
