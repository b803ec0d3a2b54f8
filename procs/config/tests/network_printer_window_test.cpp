/*
 * Tests the network printer settings: first the functions that take a driver configuration such as
 * "port=COM1,baudrate=9600" apart and build it, then the window that edits its parts. The window
 * tests queue a script, run the window to its end and then look at the snapshot, the response, the
 * messages and the current user's registry. Stored values carry over between the runs of one test,
 * so a later run can check what an earlier one saved. Faults are planted in the driver or the
 * registry to see what is still written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fiscal/tests/fiscal_fixture.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/headless.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "procs/config/network_printer_window.hpp"

namespace {

using namespace fistest;
namespace config = yeb::config;
namespace ui = yeb::ui;
constexpr const char* kTitle = "Parametry drukarki sieciowej";

TEST(DriverConfiguration, SplitAndBuild) {
    const std::string text = "port=COM1,baudrate=9600,handshake=None";
    // The key is passed with its equals sign. A missing key, an empty key and a key with nothing
    // behind it all give an empty text.
    struct Split {
        const char* key;
        std::string conf;
        const char* value;
    } splits[] = {
        {"handshake=", text, "None"},  // the last setting runs to the end
        {"port=", text, "COM1"},
        {"baudrate=", text, "9600"},
        {"parity=", text, ""},
        {"port=", "baudrate=9600,port=", ""},
        {"port=", "port=COM3", "COM3"},
        {"", text, ""},
    };
    for (const auto& s : splits) EXPECT_EQ(config::ROZBIJKONFIGURACJESTEROWNIKA(s.key, s.conf), s.value) << s.key << s.conf;

    // An empty port, a speed of 0 and an empty handshake are left out together with their comma,
    // and trailing blanks of the port are cut: "COM1  ", 0 and "None" give
    // "port=COM1,handshake=None".
    struct Build {
        const char* port;
        yeb::LONG speed;
        const char* handshake;
        const char* text;
    } builds[] = {
        {"COM2", 9600, "XOnXOff", "port=COM2,baudrate=9600,handshake=XOnXOff"},
        {"", 9600, "", "baudrate=9600"},
        {"COM1  ", 0, "None", "port=COM1,handshake=None"},
        {"", 0, "", ""},
    };
    for (const auto& b : builds) EXPECT_EQ(config::driver_configuration(b.port, b.speed, b.handshake), b.text);

    // As callers outside the library bind it.
    const yeb_export* e = find_export(yeb_proc_exports, "ROZBIJKONFIGURACJESTEROWNIKA@FSBSB");
    // Must stop the test on failure, because the pointer is dereferenced next.
    ASSERT_NE(e, nullptr);
    auto r = yeb::exports::call_with_text(*e, {"port=", text});
    EXPECT_EQ(r.result, "COM1");
}

struct NetworkPrinter : Workstation {
    std::shared_ptr<ui::HeadlessBackend> hl = std::make_shared<ui::HeadlessBackend>();
    void SetUp() override {
        Workstation::SetUp();
        yeb::rt::QZAPIACTIVE = 0;
        ui::set_backend(hl);
        yeb::msg::set_presenter(presenter);  // messages by number, not as boxes
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        Workstation::TearDown();
    }
    // A value that was not written reads as an empty text, which the tests use to show that
    // nothing was saved.
    static std::string value(const char* name) {
        return yeb::store::GETFROMREGISTRY(kObjectKey, name, yeb::store::HKEY_CURRENT_USER);
    }
    void run(const std::string& script) {
        hl->script(script);
        config::PARAMETRYDRUKARKISIECIOWEJ();
    }
};

TEST_F(NetworkPrinter, SavedReadBackAndCancelWritesNothing) {
    // The address is typed with trailing blanks and has to be stored without them. Speed row 2 is
    // 19200 and flow control row 2 is XOnXOff, which together with COM2 make up the Konfiguracja
    // text checked below.
    run("type ?sEkr_AdresSerwera 192.168.1.20   \n"
        "type ?sEkr_TCP 6001\n"
        "select ?sEkr_ModelDrukarki 1\n"
        "select ?lEkr_PredkoscPortu 2\n"
        "select ?sEkr_SterowaniePrzeplywem 2\n"
        "type ?sEkr_Port COM2\n"
        "press ?OK\n");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 1);
    auto s = hl->snapshot(kTitle);
    // Terminal drivers are not offered.
    ASSERT_EQ(s["?sEkr_ModelDrukarki"].row_count(), 3);
    EXPECT_EQ(s["?sEkr_ModelDrukarki"].rows[0].field(1), "Emulator drukarki (Thermal)");
    EXPECT_EQ(s["?sEkr_SterowaniePrzeplywem"].row_count(), 5);
    EXPECT_EQ(value("Nazwa"), "yeb:emulator:thermal");
    EXPECT_EQ(value("NazwaWyswietlana"), "Emulator drukarki (Thermal)");
    EXPECT_EQ(value("Konfiguracja"), "port=COM2,baudrate=19200,handshake=XOnXOff");
    EXPECT_EQ(value("AdresSerwera"), "192.168.1.20");
    EXPECT_EQ(value("PortTCP"), "6001");
    EXPECT_EQ(value("NazwaSterownikaSieciowego"), "velmora:msp:networkdriver");

    // Opened again: everything shown as stored; "Anuluj" after edits writes nothing.
    run("type ?sEkr_TCP 7000\nselect ?sEkr_ModelDrukarki 2\npress ?Cancel\n");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?sEkr_AdresSerwera"].value, "192.168.1.20");
    EXPECT_EQ(s["?sEkr_Port"].value, "COM2");
    EXPECT_EQ(value("PortTCP"), "6001");
    EXPECT_EQ(value("Nazwa"), "yeb:emulator:thermal");

    // A third run without edits is needed, because the script of the second one had changed the
    // model before its snapshot was read.
    run("press ?Cancel\n");
    s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?sEkr_ModelDrukarki"].selected, 1);
    EXPECT_EQ(s["?lEkr_PredkoscPortu"].value, "19200");
    EXPECT_EQ(s["?lEkr_PredkoscPortu"].row_count(), 5);
    // The list shows its own wording, while the registry holds "XOnXOff" for the same choice.
    EXPECT_EQ(s["?sEkr_SterowaniePrzeplywem"].value, "Xon/Xoff");
    EXPECT_TRUE(presenter->shown().empty());
}

TEST_F(NetworkPrinter, AnUnknownFlowControlShowsSystemAndNoModelClearsTheDriver) {
    set_hkcu(kObjectKey, "Konfiguracja", "port=COM9,baudrate=4800,handshake=Bogus");
    set_hkcu(kObjectKey, "Nazwa", "stary");
    set_hkcu(kObjectKey, "NazwaWyswietlana", "Stara drukarka");  // not among the models
    run("type ?sEkr_AdresSerwera druk.firma.pl\ntype ?sEkr_TCP 9100\npress ?OK\n");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 1);
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?sEkr_SterowaniePrzeplywem"].value, "Ustawienia systemowe");
    EXPECT_EQ(s["?sEkr_Port"].value, "COM9");
    // Position 0 means that no row is chosen, as the stored name is not in the list. Saving in
    // this state empties the driver's three values, even though the port still showed COM9, while
    // the network values are written.
    EXPECT_EQ(s["?sEkr_ModelDrukarki"].selected, 0);
    EXPECT_EQ(value("Nazwa"), "");
    EXPECT_EQ(value("NazwaWyswietlana"), "");
    EXPECT_EQ(value("Konfiguracja"), "");
    EXPECT_EQ(value("AdresSerwera"), "druk.firma.pl");
    EXPECT_EQ(value("NazwaSterownikaSieciowego"), "velmora:msp:networkdriver");

    // With a model and no port: the text begins with the speed; "System" is stored.
    run("select ?sEkr_ModelDrukarki 2\nselect ?lEkr_PredkoscPortu 1\ntype ?sEkr_Port\npress ?OK\n");
    EXPECT_EQ(value("Konfiguracja"), "baudrate=9600,handshake=System");
}

TEST_F(NetworkPrinter, ARequiredEntryLeftEmptyKeepsTheWindowOpenAndWritesNothing) {
    run("type ?sEkr_TCP 9100\npress ?OK\n");
    // The TCP port that was filled in is not stored either: one missing entry holds back the whole
    // save, and the focus goes to that entry.
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(hl->snapshot(kTitle).focus, "?sEkr_AdresSerwera");
    EXPECT_EQ(value("PortTCP"), "");
    EXPECT_EQ(value("NazwaSterownikaSieciowego"), "");
}

TEST_F(NetworkPrinter, TheDriverObjectFailingLeavesTheWindowUsable) {
    fault("ZwrocPredkosciPortow com-error 0x80004005 Port zajęty");
    run("type ?sEkr_AdresSerwera a\ntype ?sEkr_TCP 1\nselect ?sEkr_ModelDrukarki 1\npress ?OK\n");
    ASSERT_EQ(shown(), std::vector<yeb::ULONG>{30416});
    // The code is shown as a signed number, so with a 32-bit LONG 0x80004005 becomes -2147467259.
    EXPECT_EQ(presenter->shown()[0].args[0], std::to_string(static_cast<yeb::LONG>(0x80004005)) + " Port zajęty");
    EXPECT_EQ(hl->snapshot(kTitle)["?lEkr_PredkoscPortu"].row_count(), 0);
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 1);
    // With no speeds to choose from and no port typed, only the handshake is left of the text.
    EXPECT_EQ(value("Konfiguracja"), "handshake=System");

    // No driver object at all: the fiscal library reports it, the model list stays empty.
    presenter->clear();
    // Takes the first fault away, so that the second half tests the missing object alone.
    fe::clear_faults(paths);
    fault("create missing");
    run("type ?sEkr_AdresSerwera b\ntype ?sEkr_TCP 2\npress ?OK\n");
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{30416});
    EXPECT_EQ(hl->snapshot(kTitle)["?sEkr_ModelDrukarki"].row_count(), 0);
    EXPECT_EQ(value("AdresSerwera"), "b");
}

TEST_F(NetworkPrinter, AFailedRegistryWriteIsReportedAndNotAnsweredAsSaved) {
    namespace fs = std::filesystem;
    const fs::path hive = yeb::store::hive_file(yeb::store::Hive::CurrentUser);
    namespace step = ui::step;
    hl->script({step::type("?sEkr_AdresSerwera", "a"), step::type("?sEkr_TCP", "1"),
                // the user's hive cannot be written any more while the window is open
                step::call([&](ui::Window&) {
                    // A folder in place of the file makes a write to that path fail. It is done in
                    // mid-script so that the window still opens with a readable registry.
                    fs::remove(hive);
                    fs::create_directories(hive);
                }),
                step::press("?OK"), step::press("?Cancel")});
    config::PARAMETRYDRUKARKISIECIOWEJ();
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    ASSERT_EQ(shown(), std::vector<yeb::ULONG>{30416});
    EXPECT_NE(presenter->shown()[0].args[1].find("DFiskalne"), std::string::npos);
    const auto log = hl->log();
    // A single close in the log shows that OK left the window open and Cancel ended it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "close " + std::string(kTitle)), 1);
    // The path is a folder by now, so it is removed with whatever it holds and cannot block a
    // later registry write.
    fs::remove_all(hive);
}

}  // namespace
