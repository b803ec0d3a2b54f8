/*
 * Checks how workstation settings travel between the registry and the Settings structure, using a
 * registry kept under the test's own home directory. Tests put raw values in place, load them,
 * edit a copy and save it together with the copy first loaded, then read the raw values again.
 * Passing both copies to the save is what lets a stored form survive when the operator left that
 * setting alone. The cases also cover fallback from the user's values to the machine's, password
 * protection, refused input and a failed write. Messages raised on the way are collected and
 * compared through `shown()`.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/db/testing/company_db.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/store/registry.hpp"
#include "platform/store/settings.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "procs/config/tests/own_home_fixture.hpp"
#include "procs/config/workstation_settings.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config::workstation {
namespace {

namespace fs = std::filesystem;
using store::Hive;
// These are namespace-level strings, so the tables in the tests below can hold references to them
// without the strings going away.
const std::string kFis = kLegacyFiscalKey, kDf = kDriverObjectKey;
const std::string kPrints = "Software\\YEB\\YEBQZ\\Wydruki";

// The base set-up runs first, because it prepares the home directory in which the registry files
// live. The configuration group is then reset, so a cashier number set by one test does not reach
// the next.
class Workstation : public testing::OwnHome {
protected:
    void SetUp() override {
        OwnHome::SetUp();
        shared::Grupa_konfiguracji::reset();
    }
    static void set(Hive h, const std::string& key, const char* name, const std::string& v) { store::set_text(h, key, name, v); }
    static std::string get(Hive h, const std::string& key, const char* name) {
        auto v = store::get_value(h, key, name);
        return v ? v->text() : "<none>";
    }
    static std::string cu(const std::string& key, const char* name) { return get(Hive::CurrentUser, key, name); }
    // Load, let `edit` change the settings, save as the window does; the save's answer.
    static bool round(const std::function<void(Settings&)>& edit, std::optional<DriverInfo> info = std::nullopt) {
        // `was` must stay as loaded: the save compares it with `now` to tell what the operator
        // changed. An edit that does nothing therefore tests a save without changes.
        const Settings was = load();
        Settings now = was;
        edit(now);
        return save(now, was, info);
    }
};

TEST_F(Workstation, AnEmptyRegistryGivesTheDefaultsAndTheReadersTheirsBack) {
    const Settings s = load();
    EXPECT_EQ(s.collector, Collector{});
    EXPECT_EQ(s.fiscal.port, 0);
    EXPECT_EQ(s.fiscal.deposits, 1);
    EXPECT_EQ(s.fiscal.item_id, 1);
    EXPECT_EQ(s.device.deposits, 1);
    EXPECT_EQ(s.device.item_id, 1);
    EXPECT_EQ(s.device.print_nip, "0");
    EXPECT_EQ(s.prints.xml_mb.to_string(), "4.00");
    EXPECT_TRUE(s.prints.crystal_on);
    EXPECT_EQ(s.prints.xpt, "notepad.exe");
    EXPECT_EQ(s.prints.print_mode, 0);
    EXPECT_EQ(s.vat_register, "DAZEZ");
    EXPECT_EQ(s.export_folder, "C:\\");
    EXPECT_TRUE(s.ask_database);
    // Written back at once, whether or not a save follows.
    struct Back {
        // The references bind to the string constants above, not to temporaries, so they stay
        // valid throughout the loop.
        const std::string& key;
        const char* name;
        const char* value;
    } back[] = {{kFis, "DrukujKaucje", "1"}, {kFis, "DlaTowaruWysylaj", "1"}, {kDf, "DlaTowaruWysylaj2", "1"},
                {kDf, "DrukujKaucje", "1"},  {kDf, "DrukujNumerNIP", "0"}};
    for (const auto& b : back) EXPECT_EQ(cu(b.key, b.name), b.value) << b.name;
    // Not every default is written back: the size loads as 4.00 while the registry value stays
    // missing.
    EXPECT_EQ(cu(kPrints, "XMLDokumentRozmiarMax"), "<none>");
}

TEST_F(Workstation, EveryValueSavedLoadsBackTheSame) {
    // DEMO has to be registered as a database, since the edit below chooses it as the default one.
    ASSERT_TRUE(ext::register_database("FIRMA", "NET:firma,serwer"));
    ASSERT_TRUE(ext::register_database("DEMO", "NET:demo,serwer"));
    // The cashier number comes from the configuration group, not from Settings. The save stores it
    // as Operator, which is checked below as "K7".
    shared::Grupa_konfiguracji::update([](auto& g) { g.sOpeNrKasjera = "K7"; });
    Settings want;
    // The driver information stands for the answer of a fiscal driver, so the save has a name,
    // version and type to store without a real driver being loaded.
    ASSERT_TRUE(round(
        [&](Settings& s) {
            s.collector = {"/opt/kolektor/bht.so", 3, 1, "XMODEM", "19200", "Nieparzyste", "7", "1.5"};
            s.fiscal = {"/opt/fiskalne/drukarka.so", 4, 1, 1, 1, 0, 1, "KASA 1", 3};
            s.device.posnet = 1;
            s.device.model = "Emulator drukarki (Thermal)";
            s.device.driver = "yeb:emulator:thermal";
            s.device.port = "COM2";
            s.device.speed = "19200";
            s.device.handshake = "XOnXOff";
            s.device.station = "ST-01";
            s.device.print_nip = "1";
            s.device.item_id = 4;
            s.device.payments = s.device.discounts = s.device.demo = s.device.show_items = 1;
            s.default_database = "DEMO";
            s.ask_database = false;
            s.autostart = "net use x: \\\\serwer\\dane\r\nstart.cmd";
            s.autostop = "stop.cmd";
            // The size is 250 units with two decimals, that is 2.50 megabytes. It is stored in
            // bytes: 2.5 * 1048576 = 2621440.
            s.prints = {"/opt/kalvor", "/opt/crw32.exe", "gedit", false, num::Decimal::from_units(250, 2), 1, 1, 1, 1, 1,
                        50, 1, 30, true};
            s.folders = {"/eksp", "/do", "/zaimp", "/usluga", "/dramo/out", "/dramo/in", "Akronim\\TypDokumentu", 1,
                         "/ist", "/sch/eksp", "/sch/imp"};
            s.terminal_work = 1;
            s.spreadsheet = 2;
            s.vat_register = "REJ01";
            s.export_folder = "/raporty";
            s.proxy = {"proxy.firma.pl", "jan", "Tajne#Hasło", 8080};
            s.startup_phrases = "/opt/jezyk/frazy.tlu";
            // The expected state is copied after all the edits, so it also holds the fields which
            // the edits left as loaded.
            want = s;
        },
        DriverInfo{"Drukarka", "1.2", "THERMAL"}))
        << ::testing::PrintToString(shown());
    // The database lists are emptied on both sides, so the comparison covers the settings alone.
    Settings back = load();
    back.databases.clear();
    want.databases.clear();
    // The parts are compared one by one first, so a failure points at the part that differs. The
    // whole comparison at the end adds the fields outside these parts.
    EXPECT_EQ(back.collector, want.collector);
    EXPECT_EQ(back.fiscal, want.fiscal);
    EXPECT_EQ(back.device, want.device);
    EXPECT_EQ(back.prints, want.prints);
    EXPECT_EQ(back.folders, want.folders);
    EXPECT_EQ(back.proxy, want.proxy);
    EXPECT_EQ(back, want);
    // A few stored forms.
    EXPECT_EQ(cu(kFis, ""), "Drukarka ver. 1.2");
    // A port is a plain number in Settings but text in the registry: 4 becomes "COM4".
    EXPECT_EQ(cu(kFis, "Port"), "COM4");
    EXPECT_EQ(cu(kFis, "Type"), "THERMAL");
    // Port, speed and handshake are three fields in Settings and a single comma-separated text in
    // the registry.
    EXPECT_EQ(cu(kDf, "Konfiguracja"), "port=COM2,baudrate=19200,handshake=XOnXOff");
    EXPECT_EQ(cu(kDf, "Operator"), "K7");
    // Collector choices are held as list texts and stored as codes: "XMODEM" becomes "3101" and
    // the stop bits "1.5" become "1".
    EXPECT_EQ(cu(kCollectorKey, "Protocol"), "3101");
    EXPECT_EQ(cu(kCollectorKey, "StopBits"), "1");
    EXPECT_EQ(cu(kPrints, "XMLDokumentRozmiarMax"), "2621440");
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL", "RaportyDSN"), "T");
    // The commands are split at line breaks into numbered values, so the second line of the text
    // is found under Linia2.
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL\\Autostart", "Linia2"), "start.cmd");
    EXPECT_EQ(get(Hive::LocalMachine, "Software\\YEB\\YEBQZ\\Wspólne", "PracaTerminalowa"), "1");
    EXPECT_EQ(store::GETCONFIGW("\\YEBQZ", "RejestrVat", "NazwaRejVat"), "REJ01");
    const std::string password = cu(kProxyKey, "Password");
    EXPECT_EQ(password.find("Tajne"), std::string::npos);  // never in the clear
    EXPECT_EQ(proxy_password(), "Tajne#Hasło");
    EXPECT_TRUE(shown().empty());
}

// What a value stored before the window opened becomes after a save in which the operator
// changed it, or did not.
TEST_F(Workstation, StoredFormsTheOperatorDidNotChangeStayAsTheyWere) {
    struct Case {
        const char* what;
        // The key is held by value, because some rows build it from a literal and a reference
        // would be left dangling.
        std::string key;
        const char* name;
        std::optional<std::string> before;  // nullopt: missing
        std::function<void(Settings&)> edit;
        // A null pointer marks the row whose stored text is not compared, because the password is
        // kept in protected form. That row is checked by reading the password back.
        const char* after;
    } cases[] = {
        {"an XML size of 0", kPrints, "XMLDokumentRozmiarMax", "0", [](Settings&) {}, "0"},
        {"no XML size", kPrints, "XMLDokumentRozmiarMax", std::nullopt, [](Settings&) {}, "<none>"},
        {"five megabytes", kPrints, "XMLDokumentRozmiarMax", "5242880",
         [](Settings& s) { EXPECT_EQ(s.prints.xml_mb.to_string(), "5.00"); }, "5242880"},
        {"2.5 megabytes set", kPrints, "XMLDokumentRozmiarMax", "0",
         [](Settings& s) { s.prints.xml_mb = num::Decimal::from_units(25, 1); }, "2621440"},
        {"port COM12", kFis, "Port", "COM12", [](Settings& s) { EXPECT_EQ(s.fiscal.port, 12); }, "COM12"},
        {"port COM12 changed", kFis, "Port", "COM12", [](Settings& s) { s.fiscal.port = 2; }, "COM2"},
        {"the report engine off", kPrints, "WydrukiCrystal", "0", [](Settings& s) { EXPECT_FALSE(s.prints.crystal_on); },
         "0"},
        {"the report engine never set", kPrints, "WydrukiCrystal", std::nullopt, [](Settings&) {}, "<none>"},
        {"a lower-case t", "Software\\YEB\\YEBQZ\\MSSQL", "RaportyDSN", "t",
         [](Settings& s) { EXPECT_FALSE(s.prints.reports_dsn); }, "t"},
        {"a password that cannot be read", kProxyKey, "Password", "QUJDRA==",
         [](Settings& s) { EXPECT_EQ(s.proxy.password, ""); }, "QUJDRA=="},
        {"a password that cannot be read, replaced", kProxyKey, "Password", "QUJDRA==",
         [](Settings& s) { s.proxy.password = ""; s.proxy.password = "nowe"; }, nullptr},
        {"the network printer's model", kDf, "Nazwa", "siec:drukarka",
         [](Settings& s) {
             // Choosing the network printer and clearing the model together must still leave the
             // stored name in place.
             s.device.network = 1;
             s.device.model.clear();
         },
         "siec:drukarka"},
    };
    // Rows share one fixture, so the home directory is emptied before each of them. Otherwise a
    // value stored by one row would be the starting state of the next.
    for (const auto& c : cases) {
        fs::remove_all(dir + "/home");
        fs::create_directories(dir + "/home");
        set(Hive::CurrentUser, kFis, "Driver", "/opt/drukarka.so");  // the user's own legacy settings
        // A row without a starting value leaves the registry value missing, which is different
        // from storing empty text.
        if (c.before) set(Hive::CurrentUser, c.key, c.name, *c.before);
        ASSERT_TRUE(round(c.edit)) << c.what;
        // In the COM12 rows, for example, an untouched port stays "COM12", while a change to 2
        // gives "COM2".
        if (c.after != nullptr) EXPECT_EQ(cu(c.key, c.name), c.after) << c.what;
        else EXPECT_EQ(proxy_password(), "nowe") << c.what;
    }
    EXPECT_TRUE(shown().empty());
}

// A password stored as plain text must still load as it is. A save with no edits is enough to
// replace it with the protected form, which is an exception to leaving unchanged values alone.
TEST_F(Workstation, ThePlainPasswordOfAnEarlierVersionIsProtectedAtTheNextSave) {
    set(Hive::CurrentUser, kProxyKey, "Password", "stare hasło");
    EXPECT_EQ(load().proxy.password, "stare hasło");
    ASSERT_TRUE(round([](Settings&) {}));
    EXPECT_NE(cu(kProxyKey, "Password"), "stare hasło");
    EXPECT_EQ(proxy_password(), "stare hasło");
    ASSERT_TRUE(round([](Settings& s) { s.proxy.password.clear(); }));
    EXPECT_EQ(cu(kProxyKey, "Password"), "");
    EXPECT_EQ(proxy_password(), "");
}

// With no driver of the user's own, the legacy settings come from the machine. The item identifier
// is given in both places with different values, 4 and 2, to show which one is taken.
TEST_F(Workstation, TheLegacyDriverFromTheMachineAndADriverThatDoesNotAnswer) {
    set(Hive::LocalMachine, kFis, "Driver", "/OPT/Maszyna.so");
    set(Hive::LocalMachine, kFis, "Port", "COM3");
    set(Hive::LocalMachine, kFis, "NumerKasy", "KASA-M");
    set(Hive::LocalMachine, kFis, "Type", "MASZYNA");
    set(Hive::LocalMachine, kFis, "DlaTowaruWysylaj", "4");
    set(Hive::CurrentUser, kFis, "DlaTowaruWysylaj", "2");
    // The loaded path is in lower case, while the save further down must copy the machine's path
    // with its capitals kept. Comparing both forms shows that the copy does not come from the
    // loaded text.
    Settings s = load();
    EXPECT_EQ(s.fiscal.driver, "/opt/maszyna.so");
    EXPECT_EQ(s.fiscal.port, 3);
    EXPECT_EQ(s.fiscal.till, "KASA-M");
    EXPECT_EQ(s.fiscal.item_id, 2);  // always the current user's
    // The driver does not answer, nobody changed it: it is copied, not wiped.
    ASSERT_TRUE(round([](Settings&) {}));
    EXPECT_EQ(cu(kFis, "Driver"), "/OPT/Maszyna.so");
    EXPECT_EQ(cu(kFis, "Port"), "COM3");
    EXPECT_EQ(cu(kFis, "Type"), "MASZYNA");
    EXPECT_EQ(cu(kFis, "NumerKasy"), "KASA-M");
    // A new driver that does not answer: the path as set, nothing it did not report.
    ASSERT_TRUE(round([](Settings& s) { s.fiscal.driver = "/opt/nowy.so"; }));
    EXPECT_EQ(cu(kFis, "Driver"), "/opt/nowy.so");
    // The type copied from the machine belonged to the previous driver, so it is emptied along
    // with the driver's name once the path changes.
    EXPECT_EQ(cu(kFis, "Type"), "");
    EXPECT_EQ(cu(kFis, ""), "");
}

TEST_F(Workstation, CommandLinesAndTheCollectorLists) {
    // Empty lines are dropped and trailing spaces are cut, so "trzecia" moves up from the third
    // line to Linia2. Loading joins the lines again without a final line break.
    ASSERT_TRUE(round([](Settings& s) { s.autostart = "pierwsza\r\n\r\ntrzecia  \r\n"; }));
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL\\Autostart", "Linia1"), "pierwsza");
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL\\Autostart", "Linia2"), "trzecia");
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL\\Autostart", "Linia3"), "<none>");
    EXPECT_EQ(load().autostart, "pierwsza\r\ntrzecia");

    // A line past 200 characters is refused before anything is written.
    std::string longest(200, 'x');
    // Exactly 200 characters is the longest line accepted. The next save uses 201.
    ASSERT_TRUE(round([&](Settings& s) { s.autostop = longest; }));
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL\\Autostop", "Linia1"), longest);
    // The station is changed in the same save to show that a refusal covers unrelated settings
    // too, not just the line that is too long.
    EXPECT_FALSE(round([&](Settings& s) {
        s.autostop = longest + "y";
        s.device.station = "ZMIANA";
    }));
    EXPECT_EQ(shown(), std::vector<ULONG>{30414});
    // The station reads as empty text and not as missing, because the earlier successful saves
    // already stored it that way.
    EXPECT_EQ(cu(kDf, "Stanowisko"), "");
    EXPECT_EQ(cu("Software\\YEB\\YEBQZ\\MSSQL\\Autostop", "Linia1"), longest);

    // The machine's collector when the user has none; a code that no list knows.
    set(Hive::LocalMachine, kCollectorKey, "Driver", "/opt/KOL.so");
    set(Hive::LocalMachine, kCollectorKey, "Protocol", "9999");
    set(Hive::LocalMachine, kCollectorKey, "Parity", "4");
    // Code 4 is known and loads as "Spacja". Code 9999 is not, so the protocol loads empty, and
    // the next save stores that empty text for the user.
    Settings s = load();
    EXPECT_EQ(s.collector.driver, "/opt/kol.so");
    EXPECT_EQ(s.collector.protocol, "");
    EXPECT_EQ(s.collector.parity, "Spacja");
    EXPECT_EQ(s.collector.baud_rate, "");
    ASSERT_TRUE(round([](Settings&) {}));
    EXPECT_EQ(cu(kCollectorKey, "Driver"), "/opt/kol.so");
    EXPECT_EQ(cu(kCollectorKey, "Protocol"), "");
    EXPECT_EQ(cu(kCollectorKey, "Parity"), "4");
    // Without a driver the other collector values are emptied as well: the parity goes from "4" to
    // "".
    ASSERT_TRUE(round([](Settings& s) { s.collector.driver.clear(); }));
    EXPECT_EQ(cu(kCollectorKey, "Parity"), "");
}

TEST_F(Workstation, TheSerialPortsOfTheComputer) {
    // An empty answer comes first, while the key does not exist yet.
    EXPECT_TRUE(serial_ports().empty());
    const std::string key = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
    set(Hive::LocalMachine, key, "\\Device\\Serial0", "COM1");
    set(Hive::LocalMachine, key, "\\Device\\Serial1", "COM12");
    set(Hive::LocalMachine, key, "\\Device\\VCP0", "com3");
    set(Hive::LocalMachine, key, "\\Device\\Serial9", "COM9");
    set(Hive::LocalMachine, key, "\\Device\\Bad", "COMX");
    // Of the five entries two remain. "com3" counts despite its lower case, while COM9, COM12 and
    // the entry without a number are left out. The expected order puts 3 before 1.
    EXPECT_EQ(serial_ports(), (std::vector<LONG>{3, 1}));
}

TEST_F(Workstation, AFailedWriteIsReported) {
    // Loading comes first because it writes some defaults back, which has to happen while the
    // registry file can still be written.
    const Settings was = load();
    const std::string hive = store::hive_file(Hive::CurrentUser);
    fs::remove(hive);
    // A directory under the name of the registry file makes the write fail without depending on
    // file permissions, which a privileged user could bypass.
    fs::create_directories(hive);
    Settings now = was;
    now.device.station = "X";
    EXPECT_FALSE(save(now, was, std::nullopt));
    EXPECT_EQ(shown(), std::vector<ULONG>{30416});
    // The directory is removed so that the clean-up after the test does not find it in the file's
    // place.
    fs::remove_all(hive);
}

}  // namespace
}  // namespace yeb::config::workstation
