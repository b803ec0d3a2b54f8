// The workstation window driven headless against our printer emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fiscal/tests/fiscal_fixture.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/ui/headless.hpp"
#include "procs/config/workstation_settings.hpp"
#include "procs/config/workstation_window.hpp"

namespace {

using namespace fistest;
namespace config = yeb::config;
namespace ui = yeb::ui;
using yeb::ULONG;
// Snapshots are looked up by window title, so this text must match the title of the opened window
// exactly.
constexpr const char* kTitle = "Parametry komputera";

// The window runs on a headless backend that plays a script of user actions. The fixture gives it
// a session, a cashier mark, two databases and two serial ports, because the controls that are
// shown and the rows that can be chosen depend on them.
struct WorkstationWindow : Workstation {
    std::shared_ptr<ui::HeadlessBackend> hl = std::make_shared<ui::HeadlessBackend>();
    void SetUp() override {
        Workstation::SetUp();
        yeb::rt::QZAPIACTIVE = 0;
        // The backend and the presenter must be in place before the window opens, so that no real
        // screen is needed and messages are collected.
        ui::set_backend(hl);
        yeb::msg::set_presenter(presenter);
        yeb::shared::Grupa_konfiguracji::update([](auto& g) {
            // The session number has to be nonzero here: with 0 both cashier fields are hidden, as
            // a later test checks.
            g.SesjaId = 12;
            g.sOpeNrKasjera = "K1";
        });
        ASSERT_TRUE(yeb::ext::register_database("FIRMA", "NET:firma,serwer"));
        ASSERT_TRUE(yeb::ext::register_database("DEMO", "NET:demo,serwer"));
        // These two ports decide which port buttons are visible: number 4 can be pressed, while
        // number 2 is hidden.
        set_hklm("HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\Serial0", "COM1");
        set_hklm("HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\Serial1", "COM4");
    }
    void TearDown() override {
        // The backend is detached before the base clean-up, in the reverse order of the set-up.
        ui::set_backend(nullptr);
        Workstation::TearDown();
    }
    // Earlier messages are cleared, so `shown()` covers this run alone. The script is handed over
    // before the window is called, because the call returns when the window has closed.
    void run(const std::string& script) {
        presenter->clear();
        hl->script(script);
        config::KONFIGURACJAKOMPUTERA();
    }
    static std::string value(const char* key, const char* name) {
        auto v = yeb::store::get_value(yeb::store::Hive::CurrentUser, key, name);
        return v ? v->text() : "<none>";
    }
    // The text is copied into a string inside the read, so nothing refers to the shared group
    // after the read has ended.
    static std::string cashier() {
        return yeb::shared::Grupa_konfiguracji::read([](const auto& g) { return std::string(g.sOpeNrKasjera.str()); });
    }
};

// Every value set through the window, saved, and shown again as it was set.
TEST_F(WorkstationWindow, EveryValueSavedShowsAgainAsSet) {
    // The report writer must be an existing file, or leaving the prints tab would be refused and
    // the rest of the script would act on the wrong tab. Its content does not matter.
    const std::string kalvor = (dir / "kalvor.exe").string();
    std::ofstream(kalvor) << "x";
    // The script goes through the tabs and ends with a save. Order matters within the driver tab:
    // the new drivers are switched on first, because controls there are disabled without them. The
    // XML size is typed with a comma, and the cashier mark is changed from K1 to K9 so that its
    // storing can be seen.
    run("press ?Pytanie:2\nselect ?ListaBaz 2\n"
        "tab ?CurrentTab ?ParametryKomputera\npress ?PracaTerminalowa\ntype ?FrazyStartowe /opt/frazy.tlu\n"
        "type ?StartText net use x:\ntype ?StopText stop.cmd\n"
        "tab ?CurrentTab ?DF\ntype ?Fis_DLLName " YEB_FISCAL_EMULATOR_LIB "\npress ?ComPort:4\npress ?bDlaTowaruWysylaj:3\n"
        "press ?lNieDrukujInformacjiNaStarcie\npress ?lNumerParagonu\npress ?lDrukujKaucje\npress ?lOznaczenieOperatora\n"
        "press ?lWyswietlPozycjeParagonu\ntype ?sNumerKasy KASA 7\ntype ?g_wsp_sOpeNrKasjera K9\n"
        "tab ?CurrentTab ?TabDF2\npress ?bNoweSterownikiDF2\nselect ?sModelDF2 2\nselect ?sPortDF2 2\n"
        "select ?sPredkoscPortuDF2 2\nselect ?sSterowaniePrzeplywemDF2 3\npress ?bDlaTowaruWysylaj2:2\n"
        "press ?bNieDrukujInfoNaStarcieDF2\npress ?bNrParagonuDF2\npress ?bDrukujPlatnosciDF2\npress ?bDrukujRabatyDF2\n"
        "press ?bOznaczenieOperatoraDF2\npress ?bWyswietlajPozycjeParagonuDF2\ntype ?sNrKasyDF2 ST-2\n"
        "press ?bDemoDF2\npress ?bDrukujNrNIPDF2\n"
        "tab ?CurrentTab ?Kolektor\ntype ?COLL_DLLName /OPT/Kolektor.so\npress ?UseTranceiver\nselect ?ProtocolID 3\n"
        "select ?BaudRate 7\nselect ?Parity 2\nselect ?DataBits 4\nselect ?StopBits 3\npress ?COMPortNum:2\n"
        "tab ?CurrentTab ?Wydruki\ntype ?KalvorFile " + kalvor + "\npress ?UseCrystalEngine\ntype ?XPTFile gedit\n"
        "type ?XMLDokumentRozmiarMax 2,50\npress ?UzywajCacheWydrukow\ntype ?CacheWydrukowIloscMax 40\n"
        "press ?TrybDrukowania:2\ntype ?CzasOczekiwania 15\npress ?ZmianaTypuWykresuDlaUjemnych\n"
        "press ?PokazujFiltrAplikacji\npress ?WymuszajDomyslniePodglad\npress ?WydrukiTxtTerminal\n"
        "tab ?CurrentTab ?EksportBaz\npress ?lEksportDoArkuszaKalkulacyjnego:3\ntype ?sNazwaRejestruVAT REJ01\n"
        "type ?sKatalogDocelowyEksportuComma /raporty\n"
        "tab ?CurrentTab ?Wyciagi\ntype ?EkspPath /w/eksp\ntype ?DoZaimpPath /w/do\ntype ?ZaimpPath /w/zaimp\n"
        "type ?sFolderPlikowUslugiSieciowej /w/usluga\ntype ?DramoOutPath /d/out\nselect ?DramoPattern 7\n"
        "type ?DramoInPath /d/in\npress ?DramoMove\ntype ?IstPath /ist\ntype ?sFolderSchematowEksport /s/e\n"
        "type ?sFolderSchematowImport /s/i\n"
        "tab ?CurrentTab ?TabProxy\ntype ?sProxyAdresSerwera proxy.firma.pl\ntype ?lProxyPort 8080\n"
        "type ?sProxyUzytkownik jan\ntype ?sProxyHaslo Tajne#Hasło\n"
        "tab ?CurrentTab ?TabOLD\npress ?SetYEBRaporty\n"
        "press ?OK\n");
    // The test stops here when the save was not accepted, since the later checks would only repeat
    // that failure. The messages and the log are printed to show which step went wrong.
    ASSERT_EQ(yeb::rt::GLOBALRESPONSE(), 1) << ::testing::PrintToString(shown()) << ::testing::PrintToString(hl->log());
    // The snapshot is kept in a variable because the next run opens a window under the same title.
    const auto saved = hl->snapshot(kTitle);
    EXPECT_EQ(cashier(), "K9");
    EXPECT_EQ(value(kLegacyKey, "Port"), "COM4");
    EXPECT_EQ(value(kLegacyKey, "Type"), device().printer_type);  // the driver answered at the save
    EXPECT_EQ(value(kObjectKey, "Operator"), "K9");
    EXPECT_EQ(value(kObjectKey, "Nazwa"), "yeb:emulator:compact");
    // The rows chosen from three separate lists end up in one stored text, so this checks the
    // port, the speed and the flow control together.
    EXPECT_EQ(value(kObjectKey, "Konfiguracja"), "port=COM2,baudrate=19200,handshake=RequestToSend");
    EXPECT_EQ(value("Software\\YEB\\YEBQZ\\Wydruki", "XMLDokumentRozmiarMax"), "2621440");
    EXPECT_EQ(yeb::config::workstation::proxy_password(), "Tajne#Hasło");

    // The second opening loads everything from the registry again. It ends with Cancel, so it
    // cannot change what is being compared.
    run("press ?Cancel\n");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    const auto again = hl->snapshot(kTitle);
    int compared = 0;
    for (const auto& c : saved.controls) {
        // Captions, buttons and containers hold no setting. Radio buttons are left out too,
        // because the chosen value belongs to the option control above them.
        if (c.kind == ui::ControlKind::Prompt || c.kind == ui::ControlKind::Button || c.kind == ui::ControlKind::Group ||
            c.kind == ui::ControlKind::Tab || c.kind == ui::ControlKind::Sheet || c.kind == ui::ControlKind::Radio ||
            c.name.rfind("?DF_", 0) == 0)  // what the driver said at the save, not a setting
            continue;
        const auto& a = again[c.name];
        EXPECT_EQ(a.value, c.value) << c.name;
        // Lists are also compared by selected row, because the choice in a list is not fully
        // described by the control's value.
        if (c.kind == ui::ControlKind::List || c.kind == ui::ControlKind::DropList) {
            EXPECT_EQ(a.selected, c.selected) << c.name;
        }
        ++compared;
    }
    // The count guards the loop: had the snapshot come back nearly empty, the comparison would
    // otherwise pass without having checked much.
    EXPECT_GT(compared, 75);
    // The typed "2,50" returns as "2.5": it was stored as 2621440 bytes, and 2621440 / 1048576 =
    // 2.5.
    EXPECT_EQ(again["?XMLDokumentRozmiarMax"].value, "2.5");
    EXPECT_EQ(again["?ListaBaz"].highlighted()->field(1), "DEMO");
    EXPECT_FALSE(again["?ComPort:4"].hidden);
    EXPECT_TRUE(again["?ComPort:2"].hidden);  // no such port on this computer
}

TEST_F(WorkstationWindow, CancelDiscardsEveryEditTheCashierMarkToo) {
    // The cashier mark can be typed on both driver tabs, and both fields are changed here. After
    // Cancel the shared group must still hold K1, so neither edit may remain there.
    run("tab ?CurrentTab ?DF\ntype ?g_wsp_sOpeNrKasjera K5\ntype ?sNumerKasy NOWA\n"
        "tab ?CurrentTab ?TabDF2\ntype ?g_wsp_sOpeNrKasjera:2 K6\npress ?Cancel\n");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(cashier(), "K1");
    EXPECT_EQ(value(kLegacyKey, "NumerKasy"), "<none>");
    EXPECT_EQ(value(kObjectKey, "Operator"), "<none>");
    // What the opening wrote back for the readers is all it leaves.
    EXPECT_EQ(value(kLegacyKey, "DlaTowaruWysylaj"), "1");
    EXPECT_EQ(value(kObjectKey, "DrukujNumerNIP"), "0");
}

TEST_F(WorkstationWindow, RefusedSavesAndTheControlRules) {
    // The network printer's settings are incomplete: 30414, the focus on its button.
    set_hkcu(kObjectKey, "Posnet", "1");
    // The network printer has an address, a port and a driver name but is still not complete, so
    // OK must refuse it.
    set_hkcu(kObjectKey, "SterownikSieciowy", "1");
    set_hkcu(kObjectKey, "AdresSerwera", "10.0.0.5");
    set_hkcu(kObjectKey, "PortTCP", "9100");
    set_hkcu(kObjectKey, "NazwaSterownikaSieciowego", "VELMORA:MSP:NETWORKDRIVER");
    // Cancel follows OK because a refused save leaves the window open. Without it the script would
    // end with the window still waiting.
    run("tab ?CurrentTab ?TabDF2\ntype ?sNrKasyDF2 ZMIANA\npress ?OK\npress ?Cancel\n");
    EXPECT_EQ(shown(), std::vector<ULONG>{30414});
    EXPECT_EQ(presenter->shown()[0].args[0], "Niepoprawne ustawienia drukarki sieciowej.");
    // The station typed before the refusal must not reach the registry, which shows that the check
    // comes before the writing.
    EXPECT_EQ(value(kObjectKey, "Stanowisko"), "<none>");
    auto s = hl->snapshot(kTitle);
    // With a network driver its own group replaces the group of serial settings, so the two are
    // checked as a pair.
    EXPECT_FALSE(s["?GroupUstawieniaDS"].hidden);
    EXPECT_TRUE(s["?GroupUstawieniaSDF2"].hidden);
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);

    // A report writer that does not exist keeps the prints tab; "Zapisz" elsewhere does not ask again.
    set_hkcu(kObjectKey, "SterownikSieciowy", "0");
    // The network driver is switched off again, so the second half starts from a state in which
    // the new drivers are not in use.
    set_hkcu(kObjectKey, "Posnet", "0");
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = 0; });
    // The script asks for the proxy tab while the report writer's path is wrong, so the change of
    // tab is the step that must be turned back.
    run("tab ?CurrentTab ?Wydruki\ntype ?KalvorFile /nie/ma/kalvor.exe\ntab ?CurrentTab ?TabProxy\n"
        "press ?Cancel\n");
    s = hl->snapshot(kTitle);
    auto log = hl->log();
    // The beep in the log is the sign of the refusal. It is searched for anywhere in the log, so
    // other entries do not matter.
    EXPECT_NE(std::find(log.begin(), log.end(), "beep"), log.end());
    EXPECT_EQ(s["?CurrentTab"].value, "6");  // the prints tab came back
    EXPECT_EQ(s.focus, "?KalvorFile");
    // No session: both cashier fields hidden; no new drivers: the object's controls off.
    EXPECT_TRUE(s["?g_wsp_sOpeNrKasjera"].hidden);
    EXPECT_TRUE(s["?g_wsp_sOpeNrKasjera:2"].hidden);
    EXPECT_FALSE(s["?bNrParagonuDF2"].enabled);
    EXPECT_FALSE(s["?BtnTestDF2"].enabled);
    // The item identifier stays available while its neighbours are disabled, so a rule that
    // switched off the whole tab would fail here.
    EXPECT_TRUE(s["?bDlaTowaruWysylaj2"].enabled);
    EXPECT_FALSE(s["?Import"].enabled);
    EXPECT_FALSE(s["?ExportFilters"].enabled);
}

TEST_F(WorkstationWindow, ThePrinterTestsFromTheirTabs) {
    // The stored port differs on purpose from the one chosen in the window. The test of the
    // printer has to work with COM4 and still leave COM1 in the registry.
    set_hkcu(kLegacyKey, "Port", "COM1");
    run("tab ?CurrentTab ?DF\ntype ?Fis_DLLName " YEB_FISCAL_EMULATOR_LIB "\npress ?ComPort:4\npress ?testDF\n"
        "tab ?CurrentTab ?TabDF2\npress ?bNoweSterownikiDF2\nselect ?sModelDF2 1\npress ?BtnTestDF2\npress ?Cancel\n");
    auto s = hl->snapshot(kTitle);
    EXPECT_EQ(s["?dfconnected"].value, "Drukarka podłączona");
    EXPECT_EQ(s["?sPolaczenieDF2"].value, "Drukarka podłączona");
    EXPECT_EQ(s["?sPortDF2"].row_count(), 4);
    EXPECT_EQ(value(kLegacyKey, "Port"), "COM1");  // the test's port was put back
    // Cancel follows both printer tests, so the model chosen for the second one must not have been
    // stored.
    EXPECT_EQ(value(kObjectKey, "Nazwa"), "<none>");
    EXPECT_TRUE(shown().empty());
}

}  // namespace
