// The fiscal device tests against our printer emulator: its legacy library and its driver
// object, the registry checked to be as before after every test, also after a killed one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fiscal/tests/fiscal_fixture.hpp"
#include "platform/rt/globals.hpp"
#include "procs/config/fiscal_device_tests.hpp"

namespace {

using namespace fistest;
namespace config = yeb::config;
using yeb::ULONG;

// Whatever a test leaves behind, such as a hook or registry values, is dealt with in the fixture's
// own steps and in those of Workstation around them.
struct DeviceTests : Workstation {
    void SetUp() override {
        Workstation::SetUp();
        // Set after the base SetUp, so the test starts from 0 whatever that one did to this
        // global.
        yeb::rt::QZAPIACTIVE = 0;
    }
    void TearDown() override {
        // A hook may hold references to variables of a test body that has already ended, so it
        // goes before the base class takes its own things down.
        config::set_device_test_hook(nullptr);
        Workstation::TearDown();
    }
    static std::string value(const char* key, const char* name) {
        auto v = yeb::store::get_value(yeb::store::Hive::CurrentUser, key, name);
        return v ? v->text() : "<none>";
    }
    static bool marker() {
        // The key is there while a test's temporary values are in the registry. It is gone once
        // the old ones are back.
        return yeb::store::key_exists(yeb::store::Hive::CurrentUser, config::kInterruptedTestKey);
    }
    std::vector<std::string> display_lines() {
        // The first display call in the journal answers, so later ones go unseen; with no such
        // call the result is an empty list.
        for (const auto& e : journal())
            if (e.name == "FP_SHOWDISPLAY") return {e.args[0].value, e.args[1].value, e.args[2].value};
        return {};
    }
};

TEST_F(DeviceTests, TheLegacyPrinterWorkingRefusingAndAbsent) {
    const std::string lib = YEB_FISCAL_EMULATOR_LIB;
    const std::string copy = (dir / "otwarta.so").string();
    std::filesystem::copy_file(lib, copy);
    ::chmod(copy.c_str(), 0666);  // anyone may write it: never loaded
    // A null fault means an undisturbed emulator. A refused status gives text (1) with no message,
    // a library that does not load gives the same text with 1021, and a missing display function
    // gets as far as text (2) with 1022.
    struct Case {
        const char* what;
        std::string path;
        const char* fault;
        const char* result;
        std::vector<ULONG> messages;
    } cases[] = {
        {"working", lib, nullptr, "Drukarka podłączona", {}},
        {"the status refused", lib, "FP_GETSTATUS refuse 3", "Błąd przesyłania danych (1)", {}},
        {"no display entry point", lib, "FP_SHOWDISPLAY missing", "Błąd przesyłania danych (2)", {1022}},
        {"a missing library", "/nie/ma/sterownika.so", nullptr, "Błąd przesyłania danych (1)", {1021}},
        {"a library others may write", copy, nullptr, "Błąd przesyłania danych (1)", {1021}},
        {"a relative path", "sterownik.so", nullptr, "Błąd przesyłania danych (1)", {1021}},
    };
    for (const auto& c : cases) {
        presenter->clear();
        // The cases share one fixture, so the messages and the fault of the case before must go
        // first.
        fe::clear_faults(paths);
        if (c.fault) fault(c.fault);
        // COM3 differs from the COM5 the test uses, so the old and the temporary value cannot be
        // confused.
        set_hkcu(kLegacyKey, "Port", "COM3");
        std::string during;
        // The hook runs while the temporary values are in place. After the call returns it would
        // be too late to see them.
        config::set_device_test_hook([&] { during = value(kLegacyKey, "Port"); });
        const auto r = config::TestujDrukarkeFP(c.path, 5, "2026.1");
        EXPECT_EQ(r.text, c.result) << c.what;
        EXPECT_EQ(r.ok, std::string(c.result) == "Drukarka podłączona") << c.what;
        EXPECT_EQ(shown(), c.messages) << c.what;
        // Message 1021 carries the path of the library as its first argument, exactly as it was
        // passed in.
        if (!c.messages.empty() && c.messages[0] == 1021) {
            EXPECT_EQ(presenter->shown()[0].args[0], c.path) << c.what;
        }
        // Port number 5 becomes the text "COM5", and it is written even for a library that never
        // loads, so the failing paths have to put COM3 back as well.
        EXPECT_EQ(during, "COM5") << c.what;
        EXPECT_EQ(value(kLegacyKey, "Port"), "COM3") << c.what;
        EXPECT_FALSE(marker()) << c.what;
    }
    config::set_device_test_hook(nullptr);  // it holds this loop's variable
    fe::clear_faults(paths);
    // The third argument of the test ends the first display line, after the fixed text; the other
    // two lines are sent empty.
    EXPECT_EQ(display_lines(), (std::vector<std::string>{"YEB QZ wer. 2026.1", "", ""}));

    // No Port before the test: none after it.
    yeb::store::delete_value(yeb::store::Hive::CurrentUser, kLegacyKey, "Port");
    config::TestujDrukarkeFP(lib, 1, "1");
    EXPECT_EQ(value(kLegacyKey, "Port"), "<none>");

    // What the driver says of itself, in UTF-8.
    auto info = config::SterownikFP_PobierzInfo(lib);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, "Emulator drukarki fiskalnej");
    EXPECT_EQ(info->version, "1.0");
    // Compared with the emulated device itself, so a change of its type in the fixture needs no
    // change here.
    EXPECT_EQ(info->type, device().printer_type);
    // A library that cannot be loaded gives no value at all, not an info with empty fields.
    EXPECT_FALSE(config::SterownikFP_PobierzInfo("/nie/ma.so").has_value());
}

TEST_F(DeviceTests, TheDriverObjectPrinterWorkingRefusingAndAbsent) {
    // Two of the three values exist beforehand and NazwaWyswietlana does not, so putting things
    // back means both rewriting old texts and deleting a new value.
    set_hkcu(kObjectKey, "Nazwa", "stary:sterownik");
    set_hkcu(kObjectKey, "Konfiguracja", "port=COM9");
    yeb::config::workstation::DriverObject tab;
    tab.model = "Emulator drukarki (Compact)";
    tab.driver = "yeb:emulator:compact";
    tab.port = "COM2";
    tab.speed = "19200";
    tab.handshake = "None";
    struct Case {
        const char* what;
        // Nothing in the loop undoes a shape, so the case that needs a ready printer has to stand
        // first.
        std::function<void()> shape;
        bool ok;
        std::vector<ULONG> messages;
    } cases[] = {
        {"ready", [] {}, true, {}},
        {"not ready", [this] { printer("ready", "0"); }, false, {30414}},
        {"no driver object", [this] { fault("create missing"); }, false, {30416, 30414}},
    };
    for (const auto& c : cases) {
        presenter->clear();
        c.shape();
        // Fresh for each case: if the hook did not run, the list would stay empty and the
        // comparison below would fail.
        std::vector<std::string> during;
        config::set_device_test_hook([&] {
            during = {value(kObjectKey, "Nazwa"), value(kObjectKey, "NazwaWyswietlana"), value(kObjectKey, "Konfiguracja")};
        });
        const auto r = config::TestujDrukarkeDF(tab);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.text, c.ok ? "Drukarka podłączona" : "Brak połączenia z drukarką") << c.what;
        EXPECT_EQ(shown(), c.messages) << c.what;
        // The driver goes to Nazwa and the model to NazwaWyswietlana, while port, speed and
        // handshake are joined into the one Konfiguracja text.
        EXPECT_EQ(during, (std::vector<std::string>{"yeb:emulator:compact", "Emulator drukarki (Compact)",
                                                    "port=COM2,baudrate=19200,handshake=None"}))
            << c.what;
        EXPECT_EQ(value(kObjectKey, "Nazwa"), "stary:sterownik") << c.what;
        // It was absent before the test, so it must be deleted; an empty text left in its place
        // would fail here.
        EXPECT_EQ(value(kObjectKey, "NazwaWyswietlana"), "<none>") << c.what;
        EXPECT_EQ(value(kObjectKey, "Konfiguracja"), "port=COM9") << c.what;
    }
    config::set_device_test_hook(nullptr);
}

TEST_F(DeviceTests, ATestKilledMidwayIsPutRightAtTheNextStart) {
    set_hkcu(kLegacyKey, "Port", "COM3");
    set_hkcu(kObjectKey, "NazwaWyswietlana", "Stara");
    // The child dies in the middle of the test while the parent keeps the fixture. The parent can
    // check the outcome because the registry outlives the process that wrote to it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit runs no destructors and no exit handlers, so nothing in the child can put the
        // values back. Code 7 means the hook was reached, 0 that the test ran to its end.
        config::set_device_test_hook([] { ::_exit(7); });  // killed while its values are out
        config::TestujDrukarkeFP(YEB_FISCAL_EMULATOR_LIB, 6, "1");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);
    // COM6 is what the child wrote for port 6, and the marker shows that the old value is still
    // owed.
    EXPECT_EQ(value(kLegacyKey, "Port"), "COM6");
    EXPECT_TRUE(marker());
    config::restore_interrupted_tests();
    EXPECT_EQ(value(kLegacyKey, "Port"), "COM3");
    EXPECT_FALSE(marker());

    // The same for the driver object's three values, put back by the next test itself.
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        config::set_device_test_hook([] { ::_exit(7); });
        yeb::config::workstation::DriverObject tab;
        tab.model = "Nowa";
        tab.driver = "nowy";
        config::TestujDrukarkeDF(tab);
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    // The new name in the registry is itself the proof that the second child got as far as its
    // hook.
    EXPECT_EQ(value(kObjectKey, "NazwaWyswietlana"), "Nowa");
    EXPECT_EQ(config::SprawdzDrukarkeSieciowa(), false);  // any read first puts nothing back...
    // The library need not load: what the killed test left is put back all the same.
    config::TestujDrukarkeFP("/nie/ma.so", 1, "1");       // ...but the next test does
    EXPECT_EQ(value(kObjectKey, "NazwaWyswietlana"), "Stara");
    // The child had written "nowy" here, but there was no such value before, so it is removed.
    EXPECT_EQ(value(kObjectKey, "Nazwa"), "<none>");
    EXPECT_FALSE(marker());
}

TEST_F(DeviceTests, PortsAndSpeedsOfAModelAndTheNetworkPrinterCheck) {
    auto p = config::PobierzParametrySterownikaDF("yeb:emulator:thermal");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->ports, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(p->speeds, (std::vector<yeb::LONG>{9600, 19200, 38400, 57600, 115200}));
    EXPECT_TRUE(shown().empty());
    p = config::PobierzParametrySterownikaDF("nieznany");  // no ports: the model is not available
    // An unknown model still gives a result, with both lists empty and message 30414. A missing
    // driver object, further down, gives no result and 30416.
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->ports.empty());
    EXPECT_TRUE(p->speeds.empty());
    EXPECT_EQ(shown(), std::vector<ULONG>{30414});
    presenter->clear();
    fault("create missing");
    EXPECT_FALSE(config::PobierzParametrySterownikaDF("yeb:emulator:thermal").has_value());
    EXPECT_EQ(shown(), std::vector<ULONG>{30416});

    // The check passes when address, port and driver name are all filled in. A port of blanks
    // counts as empty, and the driver name is compared with regard to case.
    struct Check {
        const char *address, *port, *driver;
        bool ok;
    } checks[] = {
        {"192.168.0.5", "9100", "velmora:msp:networkdriver", true},
        {"192.168.0.5", "9100", "VELMORA:MSP:NETWORKDRIVER", false},
        {"192.168.0.5", "  ", "velmora:msp:networkdriver", false},
        {"", "9100", "velmora:msp:networkdriver", false},
        {"192.168.0.5", "9100", "", false},
    };
    for (const auto& c : checks) {
        // The check takes no arguments: it reads these three values from the registry, so each
        // case writes all of them anew.
        set_hkcu(kObjectKey, "AdresSerwera", c.address);
        set_hkcu(kObjectKey, "PortTCP", c.port);
        set_hkcu(kObjectKey, "NazwaSterownikaSieciowego", c.driver);
        EXPECT_EQ(config::SprawdzDrukarkeSieciowa(), c.ok) << c.address << "/" << c.port << "/" << c.driver;
    }
}

}  // namespace
