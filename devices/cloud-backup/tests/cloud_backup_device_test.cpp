/*
 * Checks the simulated backup at two levels: the settings table directly, and the loaded module
 * through the COM calls a client would make. The component tests act through an instance and then
 * read the state and journal back from the files. They cover what is recorded of an account, which
 * callbacks are noted, and a planned failure of creation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/cloud-backup/cloud_backup.hpp"
#include "devices/simulator-kit/testing.hpp"
#include "platform/com/com.hpp"
#include "shared/tovel_backup.hpp"

namespace sim = yeb::simulator;
namespace com = yeb::com;
namespace tb = yeb::tovel_backup;
namespace cb = yeb::cloud_backup_sim;

namespace {

TEST(CloudBackupSettings, ChoicesAreCheckedTextsAreTaken) {
    struct Case {
        const char* key;
        const char* value;
        bool taken;
    } cases[] = {
        {"installed", "0", true},         {"installed", "yes", false},     {"install-window", "decline", true},
        {"install-window", "", false},    {"install-login", "", true},     {"token", "ABC def", true},
        {"list", "disconnect", true},     {"list", "twice", false},        {"colour", "red", false},
    };
    for (const auto& c : cases) {
        // A fresh state for each case keeps an accepted value from leaking into the next one.
        sim::State s = cb::defaults();
        EXPECT_EQ(cb::apply_setting(s, c.key, c.value), c.taken) << c.key << "=" << c.value;
        if (c.taken) {
            EXPECT_EQ(s.get(c.key), c.value);
        }
    }
}

class CloudBackupDevice : public ::testing::Test {
protected:
    void SetUp() override { com::load_module(YEB_CLOUD_BACKUP_MODULE); }
    // Reads the files anew on each call, so it sees what the component saved. The State is
    // returned by value and the temporary Locked ends with the statement.
    static sim::State state() { return sim::Locked(cb::files(), cb::defaults()).state(); }
    // A member is built before SetUp runs, so the folder is in place when the module is loaded.
    sim::testing::ComponentFolder dir_{"YEB_CLOUD_BACKUP", "cloud_backup"};
};

TEST_F(CloudBackupDevice, RecordsTheAccountWithoutTheTokenAndTellsAnIssuedOneFromAnother) {
    com::Instance o = com::CCCREATEINSTANCE(tb::kProgId, tb::kInterface);
    ASSERT_TRUE(o) << com::CCERRDESCRIPTION();
    o.call("USTAWCONNECTIONSTRING", {"postgresql://user:secret@db/firma"});
    EXPECT_EQ(o.call("LOGUJ").as_string(), "TOKEN-SIM-0001");
    struct Case {
        const char* token;
        const char* recorded;
    } cases[] = {{"TOKEN-SIM-0001", "issued"}, {"TOKEN-OLD", "other"}, {"", "empty"}};
    // One instance serves the three cases, and each call overwrites the verdict left by the one
    // before.
    for (const auto& c : cases) {
        o.call("USTAWKONTO", {"jan@firma.pl", c.token, "co tydzień"});
        EXPECT_EQ(state().get("account-token"), c.recorded) << c.token;
    }
    EXPECT_EQ(state().get("account-login"), "jan@firma.pl");
    EXPECT_EQ(state().get("connection"), "given");
    std::ifstream journal(cb::files().journal);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string all((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("secret"), std::string::npos);
    EXPECT_EQ(all.find("TOKEN-OLD"), std::string::npos);
}

TEST_F(CloudBackupDevice, WindowsWithoutTheProceduresLibraryNoteTheCallbackTheyCouldNotMake) {
    {
        // The inner scope saves the settings and ends this Locked before the component comes to
        // use the same files.
        sim::Locked dev(cb::files(), cb::defaults());
        cb::apply_setting(dev.state(), "install-login", "nowy@firma.pl");
        cb::apply_setting(dev.state(), "list", "disconnect");
        dev.save();
    }
    com::Instance o = com::CCCREATEINSTANCE(tb::kProgId, tb::kInterface);
    ASSERT_TRUE(o);
    // The window answers 1 although its callback finds no library: the answer comes from the
    // setting alone.
    EXPECT_EQ(o.call("URUCHOMOKIENKOINSTALACJI").as_integer(), 1);
    o.call("URUCHOMLISTEBACKUPOW");
    o.call("URUCHOMLISTEBACKUPOW");  // the disconnection happens once
    std::vector<std::string> callbacks;
    for (const auto& e : sim::read_journal(cb::files()))
        if (e.method.rfind("callback ", 0) == 0) callbacks.push_back(e.method + (e.fault ? " " + e.answer : ""));
    // The order matters: the login from the installation, then the token and the schedule from the
    // first list window. The second window adds no callback, yet it is counted, so lists is "2".
    EXPECT_EQ(callbacks, (std::vector<std::string>{"callback TovelZmienLogin not found",
                                                   "callback TovelWyczyscToken not found",
                                                   "callback TovelZmienHarmonogram not found"}));
    EXPECT_EQ(state().get("lists"), "2");
    EXPECT_EQ(state().get("list"), "none");

    dir_.faults("create other-version");
    EXPECT_FALSE(com::CCCREATEINSTANCE(tb::kProgId, tb::kInterface));
    EXPECT_EQ(com::CCERRNUMBER(), com::kNoInterface);
}

}  // namespace
