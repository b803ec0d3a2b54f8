/*
 * Tests the product news at three levels: the simulator kit's fault plan and state text, the item
 * parser, and the whole component reached through COM. In the last group the CLI shapes the state
 * file, the loaded module answers from it, and the journal and status text show what happened. The
 * fixture's folder holds the files that both sides use, so a change made by one CLI run must be
 * seen by the next COM call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/product-news/product_news.hpp"
#include "devices/simulator-kit/simulator.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "shared/product_information.hpp"

namespace fs = std::filesystem;
namespace pn = yeb::product_news;
namespace sim = yeb::simulator;
namespace com = yeb::com;
namespace pi = yeb::product_information;

namespace {

// Each rule text is parsed alone and compared field by field. The code stays empty when the rule
// gives no number, which keeps "refuse" apart from a refusal with an explicit code such as -3.
TEST(SimulatorFaultPlan, RulesAndTheirRefusals) {
    struct Case {
        const char* rule;
        sim::FaultAction action;
        std::optional<std::int32_t> code;
        const char* text;
    } cases[] = {
        {"create missing", sim::FaultAction::Missing, {}, ""},
        {"CREATE none", sim::FaultAction::NoObject, {}, ""},
        {"create other-version", sim::FaultAction::OtherVersion, {}, ""},
        {"create com-error 0x80070005 Brak dostępu", sim::FaultAction::ComError, static_cast<std::int32_t>(0x80070005),
         "Brak dostępu"},
        {"Loguj refuse", sim::FaultAction::Refuse, {}, ""},
        {"Loguj refuse -3", sim::FaultAction::Refuse, -3, ""},
        {"Loguj missing   # not in this version", sim::FaultAction::UnknownMethod, {}, ""},
    };
    for (const auto& c : cases) {
        auto plan = sim::parse_fault_plan(c.rule);
        ASSERT_EQ(plan.size(), 1u) << c.rule;
        EXPECT_EQ(plan[0].action, c.action) << c.rule;
        EXPECT_EQ(plan[0].code, c.code) << c.rule;
        // The case with a # also proves that the remark is cut off and does not end up as the
        // rule's text.
        EXPECT_EQ(plan[0].text, c.text) << c.rule;
    }
    // These fail for different reasons: no action, an action that does not fit the target (refuse
    // for create, none for a method), a missing or malformed number, one wider than 32 bits, and
    // an unknown action.
    for (const char* bad : {"create", "create refuse", "x none", "x com-error", "x com-error 12abc",
                            "x com-error 0x1FFFFFFFF", "x explode"})
        EXPECT_THROW(sim::parse_fault_plan(bad), std::invalid_argument) << bad;
    // The last matching rule wins, whatever the case of the target.
    auto plan = sim::parse_fault_plan("loguj refuse 1; LOGUJ com-error 5;other missing");
    // Both of the first two rules match "Loguj" when case is ignored; the second is the later one,
    // so its com-error wins over the refusal.
    EXPECT_EQ(sim::find_fault(plan, "Loguj")->action, sim::FaultAction::ComError);
    // No rule names create, so the result is null.
    EXPECT_FALSE(sim::find_fault(plan, "create"));
}

TEST(SimulatorState, ValuesWithBreaksSurviveAndRepeatedKeysKeepTheirOrder) {
    sim::State s;
    s.set("a", "tab\there\\ and\nline");
    s.add("item", "1");
    s.add("item", "2");
    s.set("a", "x\ty");  // set replaces every line of the key
    // The value of a holds a tab, which is also what parts key from value in the text, so it must
    // come back escaped correctly. The appended line has no tab and has to be dropped, or the
    // comparison of the lines would fail.
    const sim::State back = sim::deserialise_state(sim::serialise_state(s) + "a line without a tab\n");
    EXPECT_EQ(back.lines, s.lines);
    EXPECT_EQ(back.all("item"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(back.get("a"), "x\ty");
    // An absent key yields the fallback that the caller gives.
    EXPECT_EQ(back.number("missing", 7), 7);
}

TEST(ProductNewsItems, ParsedOrRefused) {
    EXPECT_EQ(pn::parse_item("omnibaz 1040000000 Nowa oferta"), (pn::Item{pn::kOffers, 1040000000, "Nowa oferta"}));
    EXPECT_EQ(pn::parse_item("wazne 5"), (pn::Item{pn::kImportant, 5, ""}));
    // In turn: nothing at all, no stamp, an unknown tab, a negative stamp, trailing letters, and a
    // number too large for 32 bits.
    for (const char* bad : {"", "omnibaz", "inne 5 x", "wazne -1 x", "wazne 5x", "wazne 99999999999 x"})
        EXPECT_FALSE(pn::parse_item(bad)) << bad;
    const pn::Item it{pn::kImportant, 12, "Ważne: nowa wersja"};
    // The round trip matters because the state file holds the formatted text and every check
    // parses it again.
    EXPECT_EQ(pn::parse_item(pn::format_item(it)), it);
}

// A component of its own for every test, through the module as a user installs it.
class ProductNewsComponent : public ::testing::Test {
protected:
    void SetUp() override { com::load_module(YEB_PRODUCT_NEWS_MODULE); }

    static int cli(const std::string& args, std::string* out = nullptr) {
        return sim::testing::run(YEB_PRODUCT_NEWS_CLI, args, out);
    }

    // What the two checks and the network question answer: -1 for a failed call.
    struct Answers {
        int network, offers, important;
        bool operator==(const Answers&) const = default;
    };
    // Makes a fresh object for each question and passes the same stamp to both checks.
    static Answers ask(std::int32_t since) {
        com::Instance o = com::CCCREATEINSTANCE(pi::kClsid, pi::kInterface);
        EXPECT_TRUE(o) << com::CCERRDESCRIPTION();
        auto one = [&](const char* name, std::vector<com::Variant> args) {
            o.call(name, args);
            // The answer comes back in the last argument, not in the return value, which is the
            // HRESULT. The catch clears the way for the next call and turns an error into -1.
            return com::CCCATCH(0) ? -1 : static_cast<int>(args.back().as_integer());
        };
        // Braces evaluate their elements from left to right, so the calls are journalled as
        // network, offers, important. The journal test relies on that order.
        return {one("GETISNETWORKAVAILABLE", {0}), one("SPRAWDZNOWEINFOOMNIBAZ", {since, 0}),
                one("SPRAWDZNOWEWAZNEINFO", {since, 0})};
    }

    sim::testing::ComponentFolder dir_{"YEB_PRODUCT_NEWS", "product_news"};
};

TEST_F(ProductNewsComponent, ItemsNewerThanTheStampOnTheirTabWhileTheNetworkIsUp) {
    ASSERT_EQ(cli("add-item omnibaz 1000 Oferta"), 0);
    ASSERT_EQ(cli("add-item wazne 2000 Nowa wersja"), 0);
    EXPECT_EQ(ask(999), (Answers{1, 1, 1}));
    EXPECT_EQ(ask(1000), (Answers{1, 0, 1}));  // newer, not as new
    EXPECT_EQ(ask(2000), (Answers{1, 0, 0}));
    ASSERT_EQ(cli("set network=0"), 0);
    // Both items are newer than 0, so the zeros come from the network being down.
    EXPECT_EQ(ask(0), (Answers{0, 0, 0}));
    ASSERT_EQ(cli("set network=1"), 0);
    ASSERT_EQ(cli("clear-items"), 0);
    // With the network up again the zeros now come from the empty list.
    EXPECT_EQ(ask(0), (Answers{1, 0, 0}));

    const auto journal = sim::read_journal(pn::files());
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0].method, "create");
    // Entry 0 is the creation and entry 1 the network question, so entry 2 is the first check of
    // ask(999). The CLI runs before it left no entries.
    EXPECT_EQ(journal[2].method, "SprawdzNoweInfoOmnibaz");
    EXPECT_EQ(journal[2].args, std::vector<std::string>{"999"});
    EXPECT_EQ(journal[2].answer, "0");  // the HRESULT
}

TEST_F(ProductNewsComponent, TheFaultPlanMakesItAbsentForeignRefusingOrFailing) {
    ASSERT_EQ(cli("add-item omnibaz 1000 Oferta"), 0);
    struct Case {
        const char* rule;
        bool made, failed;
        com::HRESULT number;
    } creations[] = {
        {"create missing", false, true, com::kClassNotRegistered},
        {"create com-error 0x80070005", false, true, static_cast<com::HRESULT>(0x80070005)},
        {"create none", false, false, 0},
        {"create other-version", false, true, com::kNoInterface},
    };
    // Creation can go wrong in two ways: with an error and its number, or, for "create none", with
    // no object and no error. The number is compared only in the first.
    for (const auto& c : creations) {
        dir_.faults(c.rule);
        com::Instance o = com::CCCREATEINSTANCE(pi::kProgId, pi::kInterface);
        EXPECT_EQ(static_cast<bool>(o), c.made) << c.rule;
        EXPECT_EQ(com::CCFAILED(), c.failed) << c.rule;
        if (c.failed) {
            EXPECT_EQ(com::CCERRNUMBER(), c.number) << c.rule;
        }
    }
    // A refusal answers its code and leaves the BYTE alone; an error fails the call.
    dir_.faults("SprawdzNoweInfoOmnibaz refuse; GetIsNetworkAvailable com-error 0x800706BA");
    // Created by ProgID here and by CLSID in ask(), so both ways to the class are covered.
    com::Instance o = com::CCCREATEINSTANCE(pi::kProgId, pi::kInterface);
    ASSERT_TRUE(o);
    std::vector<com::Variant> args{0, 0};
    EXPECT_EQ(o.call("SPRAWDZNOWEINFOOMNIBAZ", args).as_integer(), com::kFail);
    EXPECT_FALSE(com::CCFAILED());
    // The item stamped 1000 is newer than 0 and would normally set this to 1, so a remaining 0
    // shows that the refusal wrote nothing.
    EXPECT_EQ(args[1].as_integer(), 0);
    std::vector<com::Variant> net{0};
    o.call("GETISNETWORKAVAILABLE", net);
    EXPECT_TRUE(com::CCFAILED());
    EXPECT_EQ(com::CCERRNUMBER(), static_cast<com::HRESULT>(0x800706BA));
    dir_.faults("");
    // An empty plan lifts the faults, and the item added at the start is still there.
    EXPECT_EQ(ask(0).offers, 1);
}

TEST_F(ProductNewsComponent, TheCliShowsDefaultsWithoutWritingAndRefusesBadInput) {
    std::string out;
    ASSERT_EQ(cli("status", &out), 0);
    EXPECT_NE(out.find("not made yet"), std::string::npos) << out;
    EXPECT_NE(out.find("network=1"), std::string::npos) << out;
    // The status shown above came from defaults(); merely looking must not create the state file.
    EXPECT_FALSE(fs::exists(dir_.path() / "state"));

    // Exit code 2 stands for bad input, whether the fault lies in the tab, the stamp, a setting, a
    // rule or the command itself.
    EXPECT_EQ(cli("add-item inne 5 x"), 2);
    EXPECT_EQ(cli("add-item wazne soon x"), 2);
    EXPECT_EQ(cli("set network=2"), 2);
    EXPECT_EQ(cli("set-fault 'create explode'"), 2);
    EXPECT_EQ(cli("frobnicate"), 2);
    // The rejected rule must not have been written to the plan.
    EXPECT_FALSE(fs::exists(dir_.path() / "state.faults"));

    ASSERT_EQ(cli("add-item wazne now Dziś"), 0);
    ASSERT_EQ(cli("set-fault 'create none'"), 0);
    ASSERT_EQ(cli("status", &out), 0);
    // Only the start of the line is compared, since the stamp depends on the clock.
    EXPECT_NE(out.find("item=wazne "), std::string::npos) << out;
    EXPECT_NE(out.find("fault=create none"), std::string::npos) << out;
    ASSERT_EQ(cli("reset"), 0);
    ASSERT_EQ(cli("status", &out), 0);
    EXPECT_EQ(out.find("item="), std::string::npos) << out;
    EXPECT_NE(out.find("fault=create none"), std::string::npos) << out;  // the plan stays
}

}  // namespace
