/*
 * Runs ZAINSTALUJPALVIO against a scripted registry, configuration, updater, add-ons checker and
 * message presenter, and checks which way it went. A registry entry for the configured database
 * leads to RUN; failing that, a configured address leads to the checker, whose answer picks
 * UPGRADE or opening the address; with neither, message 30750 asks before INSTALL. The updater is
 * a separate process, so its arguments come back through a file or a journal that the tests poll.
 * The first fixture uses a shell script and an in-process COM object, and the derived one replaces
 * both with the simulated BI service. Loops share one fixture, so each pass clears what the last
 * one left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/bi-service/bi_service.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/store/registry.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/integrations/bi_installer.hpp"
#include "procs/integrations/tests/device_module.hpp"
#include "procs/integrations/url_opener.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {
namespace {

namespace fs = std::filesystem;

// How the add-ons checker behaves in a test: not registered at all, returning its number, or
// throwing a COM error from the call.
enum class Checker { absent, answers, com_error };

// An in-process checker that gives a fixed answer. It writes to a vector owned by the fixture,
// because the object itself is created and dropped inside the procedure under test.
class AddOns : public com::Object {
public:
    AddOns(LONG answer, bool fail, std::vector<std::string>& asked) : answer_(answer), fail_(fail), asked_(asked) {}
    std::string_view interface_description() const override { return kAddOnsMethodList; }
    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override {
        // Slot 5 is the one scripted method; calls to other slots go to the base class.
        if (slot != 5) return com::Object::invoke(slot, args);
        // Recorded before the possible throw, so a call that fails still counts as asked; the
        // com_error case expects "KADRY" here too.
        asked_.push_back(args[0].as_string());
        if (fail_) throw com::Error(com::kFail, "checker crashed");
        return answer_;
    }

private:
    LONG answer_;
    bool fail_;
    std::vector<std::string>& asked_;
};

// Gives each test its own machine folder, updater and message presenter on top of a company
// database. Most of what SetUp changes is process-wide, so TearDown has to undo it for the tests
// that follow.
class BiInstaller : public db::testing::CompanyDb {
protected:
    BiInstaller() : CompanyDb("palvio") {}
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // The process id keeps test processes running side by side out of each other's folders;
        // remove_all then clears leftovers of an earlier process that had the same id.
        root_ = fs::path(db::testing::test_folder()) / ("palvio-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "machine");
        fs::create_directories(root_ / "updater");
        old_machine_ = os::get_env("YEB_MACHINE_DIR");
        os::set_env("YEB_MACHINE_DIR", (root_ / "machine").string());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(root_ / "machine" / "database-logins.ini")
            << "[logins]\nbi_updater_folder=" << (root_ / "updater").string() << "\n";
        // What the updater was asked, one argument a line, written whole or not at all.
        const fs::path updater = root_ / "updater" / kUpdaterName;
        // The script finds its folder from $0, not from the working directory. Renaming asked.tmp
        // to asked.txt matters because asked() takes the mere existence of asked.txt as the sign
        // that the arguments are ready.
        std::ofstream(updater) << "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/asked.tmp\"\n"
                                  "mv \"$d/asked.tmp\" \"$d/asked.txt\"\n";
        // Executable, and writable by the owner alone. The test that widens this to 0775 expects
        // the installer to refuse the same script.
        fs::permissions(updater, fs::perms(0755));
        shared::Grupa_konfiguracji::update([](auto& g) {
            g.PolaczenieBazy.Serwer = "SRV01";
            // The trailing blanks are deliberate: the expected arguments say "KADRY", so a missing
            // clip would show up in the updater's arguments and in what the checker is asked.
            g.PolaczenieBazy.Baza = "KADRY   ";
        });
        set_url_opener([this](BYTE mode, LONG window, const std::string& a) {
            opened_.push_back(std::to_string(mode) + " " + std::to_string(window) + " " + a);
        });
        presenter_ = std::make_shared<msg::ScriptedPresenter>();
        msg::set_presenter(presenter_);
        // A process-wide flag, held at 0 while the scripted presenter is in place and set to 1
        // again in TearDown.
        rt::QZAPIACTIVE = 0;
    }
    // GoogleTest calls this even when SetUp returned early; old_machine_ is then empty and root_
    // is an empty path.
    void TearDown() override {
        rt::QZAPIACTIVE = 1;
        msg::set_presenter(nullptr);
        set_url_opener(nullptr);
        shared::Grupa_konfiguracji::reset();
        if (old_machine_) os::set_env("YEB_MACHINE_DIR", *old_machine_);
        fs::remove_all(root_);
        CompanyDb::TearDown();
    }

    // Replaces the registered checker, so a test can go through several behaviours in turn.
    void checker(Checker c, LONG answer = 0) {
        // Dropped before the new one is built. A plain assignment would construct the second
        // registration while the first still held the same ProgId.
        addons_.reset();
        if (c == Checker::absent) return;
        addons_ = std::make_unique<com::ScopedClass>(kAddOnsProgId, "", [this, c, answer] {
            return std::make_shared<AddOns>(answer, c == Checker::com_error, checked_);
        });
    }
    // The updater's arguments once it has written them; nullopt when it was not started.
    std::optional<std::vector<std::string>> asked(bool expect_start) const {
        const fs::path f = root_ / "updater" / "asked.txt";
        // The updater runs on its own, so a start that is expected gets up to 1000 waits of 10 ms,
        // about ten seconds. When no start is expected the loop is skipped and the file is looked
        // for once.
        for (int i = 0; expect_start && i < 1000 && !fs::exists(f); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fs::exists(f)) return std::nullopt;
        std::ifstream in(f);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::vector<ULONG> shown() const {
        std::vector<ULONG> out;
        for (const auto& m : presenter_->shown()) out.push_back(m.number);
        return out;
    }
    // Expected arguments for the configured server and database, built from names already clipped.
    // They come from the production function, so its literal output is pinned separately in the
    // first test.
    static std::vector<std::string> args(const char* operation) {
        return bi_updater_arguments(operation, "SRV01", "KADRY");
    }

    fs::path root_;
    std::optional<std::string> old_machine_;
    std::shared_ptr<msg::ScriptedPresenter> presenter_;
    std::unique_ptr<com::ScopedClass> addons_;
    std::vector<std::string> checked_, opened_;
};

TEST_P(BiInstaller, ArgumentsAreAVectorWithClippedNames) {
    EXPECT_EQ(bi_updater_arguments("RUN", "SRV01 ", "KADRY   "),
              (std::vector<std::string>{"OPERATION=RUN", "DbHost=SRV01", "DbName=KADRY", "MainProduct=2",
                                        "InstallationPath=../Palvio_KADRY"}));
    // Element 2 is the DbName argument. Quotes, blanks and semicolons stay inside their own
    // element, since the arguments are a vector and not a command line for a shell to split.
    EXPECT_EQ(bi_updater_arguments("RUN", "a\" b", "x; rm -rf /")[2], "DbName=x; rm -rf /");
}

// Covers the key without a number, with one digit, and with four digits under Wow6432Node. No
// address is configured, so a missed registration would end in question 30750 instead of RUN.
TEST_P(BiInstaller, ARegisteredDatabaseRunsUnderAnyNumberedKey) {
    struct Case {
        const char* key;
        bool wow64;
    };
    for (const Case& c : {Case{"SOFTWARE\\VELMORA\\PALVIO", false}, Case{"SOFTWARE\\VELMORA\\PALVIO7", false},
                          Case{"SOFTWARE\\Wow6432Node\\VELMORA\\PALVIO1000", true}}) {
        // Without this, asked(true) would return at once with the arguments of the previous pass.
        fs::remove(root_ / "updater" / "asked.txt");
        // Removes the key of the previous case, which would otherwise still match and hide a
        // failure of this one.
        store::delete_key(store::Hive::LocalMachine, "SOFTWARE");
        if (c.wow64) store::create_key(store::Hive::LocalMachine, "SOFTWARE\\Wow6432Node\\Other");
        // A numbered key for a different database is present in each pass, so finding some PALVIO
        // key is not enough; DbName has to match.
        store::set_text(store::Hive::LocalMachine, "SOFTWARE\\VELMORA\\PALVIO3", "DbName", "INNA");
        // Two trailing blanks here against three in the configuration: the names must compare
        // equal without them.
        store::set_text(store::Hive::LocalMachine, c.key, "DbName", "KADRY  ");
        ZAINSTALUJPALVIO();
        EXPECT_EQ(asked(true), args("RUN")) << c.key;
    }
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(shown().empty());
    // Under the other view the database is not registered: no address, so the question.
    store::delete_key(store::Hive::LocalMachine, "SOFTWARE\\Wow6432Node");
    // The last pass left its arguments here, and asked(false) below must speak for the coming run
    // alone.
    fs::remove(root_ / "updater" / "asked.txt");
    // Declining the question keeps the updater from starting, so the run shows just that the
    // registration was not found.
    presenter_->answer(30750, msg::CANCEL);
    ZAINSTALUJPALVIO();
    EXPECT_EQ(shown(), std::vector<ULONG>{30750});
    EXPECT_EQ(asked(false), std::nullopt);
}

TEST_P(BiInstaller, AConfiguredAddressUpgradesOrOpensByTheChecker) {
    config::NAGRAJZMIENNA(kVarBiAddress, Untyped(std::string("https://bi.firma.pl/palvio")), std::nullopt);
    struct Case {
        Checker checker;
        LONG answer;
        bool upgrade;
        std::vector<ULONG> messages;
    };
    // Answer 0 opens the address and 3 upgrades. An absent checker counts as no upgrade and shows
    // nothing. A checker that throws shows 30415 and the address still opens; its 3 is never
    // returned.
    const Case cases[] = {
        {Checker::answers, 0, false, {}},
        {Checker::answers, 3, true, {}},
        {Checker::absent, 0, false, {}},
        {Checker::com_error, 3, false, {30415}},
    };
    for (const auto& c : cases) {
        fs::remove(root_ / "updater" / "asked.txt");
        opened_.clear();
        checked_.clear();
        presenter_->clear();
        checker(c.checker, c.answer);
        ZAINSTALUJPALVIO();
        EXPECT_EQ(bi_service_address(), "https://bi.firma.pl/palvio");
        EXPECT_EQ(shown(), c.messages) << c.answer;
        if (c.checker != Checker::absent) {
            // Asked exactly once, with the database name clipped.
            EXPECT_EQ(checked_, std::vector<std::string>{"KADRY"});
        }
        if (c.upgrade) {
            EXPECT_EQ(asked(true), args("UPGRADE"));
            EXPECT_TRUE(opened_.empty());
        } else {
            EXPECT_EQ(asked(false), std::nullopt);
            EXPECT_EQ(opened_, std::vector<std::string>{"1 0 https://bi.firma.pl/palvio"});
        }
    }
}

TEST_P(BiInstaller, NothingConfiguredInstallsOnlyAfterOk) {
    presenter_->answer(30750, msg::CANCEL);
    ZAINSTALUJPALVIO();
    EXPECT_EQ(asked(false), std::nullopt);
    EXPECT_EQ(shown(), std::vector<ULONG>{30750});

    // Forgets the declined question, so the count below covers the accepted run alone.
    presenter_->clear();
    presenter_->answer(30750, msg::OK);
    ZAINSTALUJPALVIO();
    EXPECT_EQ(asked(true), args("INSTALL"));
    // An assertion that stops the test, because the next line indexes the first message.
    ASSERT_EQ(presenter_->shown().size(), 1u);
    // rfind with position 0 can match only at the start, so this checks how the text begins and
    // leaves its remainder open.
    EXPECT_EQ(presenter_->shown()[0].args[0].rfind("Rozpocznie się proces instalacji usługi PALVIO", 0), 0u);
}

// The user agrees to the installation, yet an unsuitable updater must not be started and the user
// is told so.
TEST_P(BiInstaller, AnUpdaterOthersCouldChangeOrThatIsMissingIsNotStarted) {
    const fs::path updater = root_ / "updater" / kUpdaterName;
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    // The order matters: each spoiling acts on what the one before left. The folder can be created
    // under the updater's name only because "missing" has removed the file.
    const Case cases[] = {
        {"group-writable", [&] { fs::permissions(updater, fs::perms(0775)); }},
        {"missing", [&] { fs::remove(updater); }},
        {"a folder", [&] { fs::create_directory(updater); }},
    };
    for (const auto& c : cases) {
        c.spoil();
        presenter_->clear();
        // Two answers are needed, since the question and the failure notice both carry number
        // 30750; the texts tell them apart.
        presenter_->answer(30750, msg::OK);
        presenter_->answer(30750, msg::OK);
        ZAINSTALUJPALVIO();
        EXPECT_EQ(asked(false), std::nullopt) << c.name;
        ASSERT_EQ(shown(), (std::vector<ULONG>{30750, 30750})) << c.name;
        EXPECT_EQ(presenter_->shown()[1].args[0], "Nie udało się uruchomić programu aktualizującego usługi PALVIO.");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BiInstaller, db::testing::both_engines(), db::testing::engine_name);

// The installer against our simulated BI service: its add-ons checker and its updater,
// in the folder the build puts it in.
class BiInstallerOnTheDevice : public BiInstaller {
protected:
    void SetUp() override {
        BiInstaller::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Overwrites the file the base SetUp wrote, so the updater comes from the build's folder
        // and the shell script stays unused.
        std::ofstream(root_ / "machine" / "database-logins.ini")
            << "[logins]\nbi_updater_folder=" << fs::path(YEB_BI_UPDATER).parent_path().string() << "\n";
        testing::register_device_module(YEB_BI_SERVICE_MODULE);
        set("checker", "0");
    }
    void TearDown() override {
        com::unregister_class(kAddOnsProgId);  // the other tests find no component but their own
        BiInstaller::TearDown();
    }
    // Changes one setting of the simulated service under its lock. ASSERT_TRUE needs a void
    // function and leaves only this one, so a rejected key fails the test without saving.
    static void set(const std::string& key, const std::string& value) {
        simulator::Locked dev(bi_service::files(), bi_service::defaults());
        ASSERT_TRUE(bi_service::apply_setting(dev.state(), key, value));
        dev.save();
    }
    // The updater's arguments once it has recorded them; nullopt when it did not run.
    static std::optional<std::vector<std::string>> updater_asked(bool expect_start) {
        // Polls for about ten seconds like asked(), but reads the journal and returns the first
        // "updater" entry. When no start is expected it reads once and leaves.
        for (int i = 0; i < 1000; ++i) {
            for (const auto& e : simulator::read_journal(bi_service::files()))
                if (e.method == "updater") return e.args;
            if (!expect_start) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    // The databases the simulated checker was asked about, with "*" added to calls that ended in a
    // planned fault.
    static std::vector<std::string> checked() {
        std::vector<std::string> out;
        for (const auto& e : simulator::read_journal(bi_service::files()))
            if (e.method == "RunVelmoraPalvioChecker") out.push_back(e.args.at(0) + (e.fault ? "*" : ""));
        return out;
    }
    simulator::testing::ComponentFolder bi_{"YEB_BI_SERVICE", "bi_service"};
};

TEST_P(BiInstallerOnTheDevice, TheCheckerDecidesBetweenAnUpgradeAndTheAddress) {
    config::NAGRAJZMIENNA(kVarBiAddress, Untyped(std::string("https://bi.firma.pl/palvio")), std::nullopt);
    struct Case {
        const char* checker;
        const char* plan;  // of the component
        bool upgrade;
        std::vector<ULONG> messages;
    } cases[] = {
        {"0", "", false, {}},
        {"3", "", true, {}},
        {"3", "create missing", false, {}},
        {"3", "create other-version", false, {}},
        {"3", "RunVelmoraPalvioChecker com-error 0x80004005 awaria", false, {30415}},
    };
    for (const auto& c : cases) {
        // Comes before set(), as a reset afterwards would put the default checker answer back. The
        // counts below also rely on a journal that starts empty.
        simulator::reset(bi_service::files(), bi_service::defaults());
        set("checker", c.checker);
        bi_.faults(c.plan);
        opened_.clear();
        presenter_->clear();
        ZAINSTALUJPALVIO();
        EXPECT_EQ(shown(), c.messages) << c.plan;
        if (c.upgrade) {
            EXPECT_EQ(updater_asked(true), args("UPGRADE"));
            EXPECT_TRUE(opened_.empty());
        } else {
            EXPECT_EQ(updater_asked(false), std::nullopt) << c.plan;
            EXPECT_EQ(opened_, std::vector<std::string>{"1 0 https://bi.firma.pl/palvio"}) << c.plan;
        }
        // Plans that begin with "create" fail before there is an object to call, so no checker
        // entry is expected. The com-error plan strikes during the call, which is journalled once.
        const bool asked_checker = std::string(c.plan).rfind("create", 0) != 0;
        EXPECT_EQ(checked().size(), asked_checker ? 1u : 0u) << c.plan;
    }
}

TEST_P(BiInstallerOnTheDevice, ARegisteredDatabaseRunsTheUpdaterWithoutAskingTheChecker) {
    // The checker is set to 3, which would mean an upgrade if it were asked; the registry match
    // settles on RUN first.
    store::set_text(store::Hive::LocalMachine, "SOFTWARE\\VELMORA\\PALVIO7", "DbName", "KADRY");
    set("checker", "3");
    ZAINSTALUJPALVIO();
    EXPECT_EQ(updater_asked(true), args("RUN"));
    EXPECT_TRUE(checked().empty());
    EXPECT_TRUE(shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, BiInstallerOnTheDevice, db::testing::both_engines(), db::testing::engine_name);

}  // namespace
}  // namespace yeb::integrations
