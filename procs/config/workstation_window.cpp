/*
 * Runs the window in which an operator edits the settings of one computer. The settings are loaded
 * into one struct, spread over controls on eleven tabs, gathered back from those controls and
 * handed to the settings module together with the values first loaded, so that it can tell what
 * was changed. Controls are tied to the code by their names alone: the building, loading,
 * gathering and event parts must agree on each of them. Accepted events mostly re-run small rules
 * that enable, hide or mirror controls. Database and filter imports and exports act at once, while
 * the settings themselves wait for the save button, which closes the window only on success.
 */
#include "procs/config/workstation_window.hpp"

#include <filesystem>
#include <mutex>

#include "platform/ext/database_collection.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/folders.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/fiscal_device_tests.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "procs/config/list_filters.hpp"
#include "procs/config/network_printer_window.hpp"
#include "procs/config/number_pictures.hpp"
#include "procs/config/workstation_settings.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

#ifndef YEB_PROGRAM_VERSION
// Used when the build defines no version of its own; the text goes to the legacy printer test.
#define YEB_PROGRAM_VERSION "2020.2"
#endif

namespace yeb::config {

namespace {

namespace ws = workstation;
using K = ui::ControlKind;
constexpr const char* kProcedure = "KonfiguracjaKomputera";
constexpr const char* kTitle = "Parametry komputera";
constexpr const char* kIni = "Pliki INI|*.INI|Wszystkie pliki|*.*";
constexpr const char* kDll = "Biblioteki DLL|*.dll|Wszystkie pliki|*.*";
constexpr const char* kExe = "Pliki EXE|*.exe|Wszystkie pliki|*.*";
// The 1-based place of "?Wydruki" among the tabs added in build(). Adding or moving a tab before
// it means changing this number, or the check for missing print programs would guard the wrong
// tab.
constexpr int kPrintsTab = 6;

// Guards g_collector_window, which another module sets through set_collector_layout_window while
// handle() reads it.
std::mutex g_collector_mu;
std::function<void(SHORT)> g_collector_window;

std::string clip(std::string_view s) { return std::string(text::clip(s)); }
// The error_code overload does not throw on a file system error; a path that cannot be examined
// gives false and so counts as missing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// One showing of the window. The edits live in the controls, not in a struct: current() collects
// them when a test or a save needs them, so a cancelled window has no settings to undo.
class WorkstationWindow {
public:
    WorkstationWindow() : w_(kTitle, "KonfiguracjaKomputera$WINDOW"), frame_(w_, kProcedure) {}

    // The order matters: the controls must exist before the frame opens, and load() fills them
    // before the first event is accepted. finish() closes the procedure on each path, also when
    // start() or open() fails.
    void run() {
        if (!frame_.start()) {
            frame_.finish();
            return;
        }
        restore_interrupted_tests();  // a device test killed midway left its values out
        build();
        if (frame_.open()) {
            load();
            while (ui::Event* ev = frame_.accept()) handle(*ev);
        }
        frame_.finish();
    }

private:
    // --- building ------------------------------------------------------------------
    ui::Control& add(K kind, const std::string& name, const std::string& text, const std::string& parent) {
        return w_.add(kind, name, text, parent);
    }
    // The prompt is named after its entry, with "?Prm" in place of the "?": "?sNumerKasy" gets
    // "?PrmsNumerKasy". The control rules enable and hide prompts by these derived names. The
    // width goes into the picture, 10 giving "@s10".
    void entry(const std::string& name, const std::string& prompt, const std::string& parent, int width) {
        if (!prompt.empty()) add(K::Prompt, "?Prm" + name.substr(1), prompt, parent);
        add(K::Entry, name, {}, parent).with_picture("@s" + std::to_string(width));
    }
    // An entry with its file or folder button: "<entry>Button" unless named.
    void file(const std::string& name, const std::string& prompt, const std::string& parent, int width,
              const std::string& button) {
        entry(name, prompt, parent, width);
        add(K::Button, button, "...", parent);
    }
    // Each radio is named after the option with a number from 1, and carries the value the option
    // takes when it is picked. The two need not agree: "?TrybDrukowania:1" has the value "0".
    void option(const std::string& name, const std::string& text, const std::string& parent,
                std::vector<std::pair<std::string, std::string>> radios) {
        add(K::Option, name, text, parent);
        int n = 0;
        for (auto& [t, v] : radios) add(K::Radio, name + ":" + std::to_string(++n), t, name).with_radio_value(v);
    }
    // Makes a one-column list. Called without rows it stays empty until load() or
    // model_parameters_of() fills it.
    void drop(const std::string& name, const std::string& prompt, const std::string& parent,
              const std::vector<std::string>& rows = {}) {
        add(K::Prompt, "?Prm" + name.substr(1), prompt, parent);
        auto& c = add(K::DropList, name, {}, parent).with_columns({{"", 1, 30}});
        std::vector<ui::ListRow> r;
        for (const auto& t : rows) r.push_back({{t}, {}});
        c.set_rows(std::move(r));
    }
    static std::vector<std::string> shown(const std::vector<ws::Choice>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(ui::translator().translate_text(c.shown));
        return out;
    }
    // The radio number and its value are both the port number, so load() can reach the radio of
    // COM3 as "?ComPort:3". A stored port of 0 matches none of the eight.
    void ports(const std::string& name, const std::string& parent) {
        std::vector<std::pair<std::string, std::string>> r;
        for (int i = 1; i <= 8; ++i) r.emplace_back("COM " + std::to_string(i), std::to_string(i));
        option(name, "Port", parent, std::move(r));
    }
    // The values 1 to 4 are stored as they are in item_id of the legacy fiscal group and of the
    // device group.
    void item_option(const std::string& name, const std::string& parent) {
        option(name, "Dla towaru wysyłaj", parent, {{"Nazwę", "1"}, {"Kod", "2"}, {"Nazwę Kod", "3"}, {"Kod Nazwę", "4"}});
    }
    // One sentence split over three prompts, named by the prefix and 1 to 3; it is shown on both
    // printer tabs.
    void warning(const std::string& prefix, const std::string& parent) {
        add(K::Prompt, prefix + "1", "UWAGA: Testowanie drukarki w porcie", parent);
        add(K::Prompt, prefix + "2", "używanym przez inne urządzenie może", parent);
        add(K::Prompt, prefix + "3", "spowodować niestabilną pracę programu", parent);
    }

    // Parents are given by name, and each is added before its children. The order of the tabs is
    // their number, which kPrintsTab and the tab events rely on.
    void build() {
        add(K::Sheet, "?CurrentTab", {}, {});
        // 1
        add(K::Tab, "?Bazy", "Dostępne bazy", "?CurrentTab");
        // Value 1 is ask_database true, value 2 false; load() and current() both translate by this
        // pair.
        option("?Pytanie", "Informacje o dostępnych bazach:", "?Bazy",
               {{"Pytaj o bazę przed otwarciem", "1"}, {"Zawsze otwieraj bazę:", "2"}});
        add(K::Prompt, "?PrmListaBaz", "Przy starcie systemu", "?Bazy");
        add(K::List, "?ListaBaz", {}, "?Bazy").with_columns({{"Baza", 1, 20}});
        add(K::Group, "?GroupImport", "Import informacji o bazie:", "?Bazy");
        file("?ImportFile", {}, "?GroupImport", 300, "?IFile");
        add(K::Button, "?Import", "Import", "?GroupImport").with_hint("Import informacji o podłączeniach do baz");
        add(K::Prompt, "?PrmImportUwaga", "Opisy baz o znanych już nazwach zastąpią dotychczasowe.", "?GroupImport");
        // 2
        add(K::Tab, "?ParametryKomputera", "Parametry komputera", "?CurrentTab");
        add(K::Check, "?PracaTerminalowa", "Komputer umożliwia pracę terminalową", "?ParametryKomputera");
        add(K::Group, "?GroupJezyk", "Język startowy", "?ParametryKomputera");
        file("?FrazyStartowe", "Podaj ścieżkę do pliku fraz startowych:", "?GroupJezyk", 300, "?bJezyk");
        add(K::Group, "?GroupAutostart", "Autostart", "?ParametryKomputera");
        add(K::Prompt, "?PrmStart1", "Wprowadź polecenia do wykonania przed", "?GroupAutostart");
        add(K::Prompt, "?PrmStart2", "rozpoczęciem pracy systemu:", "?GroupAutostart");
        add(K::Text, "?StartText", {}, "?GroupAutostart").with_max(2000);
        add(K::Group, "?GroupAutostop", "Autostop", "?ParametryKomputera");
        add(K::Prompt, "?PrmStop1", "Wprowadź polecenia do wykonania po", "?GroupAutostop");
        add(K::Prompt, "?PrmStop2", "zakończeniu pracy systemu:", "?GroupAutostop");
        add(K::Text, "?StopText", {}, "?GroupAutostop").with_max(2000);
        // 3
        add(K::Tab, "?DF", "Drukarka fiskalna", "?CurrentTab");
        file("?Fis_DLLName", "Nazwa pliku sterownika", "?DF", 256, "?GetFile");
        ports("?ComPort", "?DF");
        // The ports start hidden and load() uncovers those present on the computer. The
        // collector's ports further down are left visible, whatever the computer has.
        for (int i = 1; i <= 8; ++i) w_["?ComPort:" + std::to_string(i)].hidden = true;
        add(K::Group, "?GroupTestDll", "Test sterownika", "?DF");
        add(K::Button, "?TestDll", "Test sterownika", "?GroupTestDll");
        // Filled by refresh_driver_info() with the driver's own answer, hence read only. n + 1
        // skips the "?", so "?DF_Name" gets the prompt "?PrmDF_Name".
        for (auto [n, t] : {std::pair{"?DF_Name", "Nazwa:"}, {"?DF_Ver", "Wersja:"}, {"?DF_Type", "Typ:"}}) {
            add(K::Prompt, std::string("?Prm") + (n + 1), t, "?GroupTestDll");
            add(K::Entry, n, {}, "?GroupTestDll").read_only = true;
        }
        item_option("?bDlaTowaruWysylaj", "?DF");
        add(K::Check, "?lNieDrukujInformacjiNaStarcie", "Nie drukuj informacji na starcie systemu", "?DF");
        add(K::Check, "?lNumerParagonu", "Wyświetlaj numer paragonu", "?DF")
            .with_hint("Czy wyświetlać numer paragonu na drukarce fiskalnej");
        add(K::Check, "?lDrukujKaucje", "Drukuj kaucje", "?DF");
        add(K::Check, "?lOznaczenieOperatora", "Oznaczenie operatora i stanowiska", "?DF");
        add(K::Check, "?lWyswietlPozycjeParagonu", "Wyświetlaj pozycje w czasie", "?DF");
        add(K::Prompt, "?PrmWyswietlPozycje", "wystawiania paragonu", "?DF");
        entry("?sNumerKasy", "Oznaczenie stanowiska (kasy)", "?DF", 10);
        // The same mark is shown again on the next tab as "?g_wsp_sOpeNrKasjera:2", and handle()
        // keeps the two equal. The width of 10 matches the cut made in save().
        entry("?g_wsp_sOpeNrKasjera", "Oznaczenie operatora (kasjera)", "?DF", 10);
        warning("?PrmUwagaDF", "?DF");
        add(K::Group, "?GroupTestDF", "Test drukarki", "?DF");
        add(K::Button, "?testDF", "Test drukarki", "?GroupTestDF");
        add(K::Prompt, "?dfconnected", {}, "?GroupTestDF");
        // 4
        add(K::Tab, "?TabDF2", "Drukarka fiskalna 2", "?CurrentTab");
        add(K::Check, "?bNoweSterownikiDF2", "Używaj nowych sterowników", "?TabDF2");
        add(K::Check, "?bDrukarkaSieciowaDF2", "Drukarka sieciowa", "?TabDF2");
        add(K::Group, "?GroupUstawieniaDS", "Ustawienia drukarki sieciowej", "?TabDF2");
        add(K::Button, "?ButtonUstawieniaDS", "Ustaw parametry sieciowe", "?GroupUstawieniaDS");
        add(K::Group, "?GroupUstawieniaSDF2", "Ustawienia sterownika", "?TabDF2");
        // These four lists are filled at run time: models and flow controls by load(), ports and
        // speeds by model_parameters_of() once a model is known.
        drop("?sModelDF2", "Model drukarki:", "?GroupUstawieniaSDF2");
        drop("?sPortDF2", "Port:", "?GroupUstawieniaSDF2");
        drop("?sPredkoscPortuDF2", "Prędkość portu:", "?GroupUstawieniaSDF2");
        drop("?sSterowaniePrzeplywemDF2", "Sterowanie przepływem:", "?GroupUstawieniaSDF2");
        item_option("?bDlaTowaruWysylaj2", "?TabDF2");
        add(K::Check, "?bNieDrukujInfoNaStarcieDF2", "Nie drukuj informacji na starcie systemu", "?TabDF2");
        add(K::Check, "?bNrParagonuDF2", "Wyświetlaj numer paragonu", "?TabDF2");
        add(K::Check, "?bDrukujKaucjeDF2", "Drukuj kaucje", "?TabDF2");
        add(K::Check, "?bDrukujPlatnosciDF2", "Drukuj płatnosci", "?TabDF2");
        add(K::Check, "?bDrukujRabatyDF2", "Drukuj rabaty", "?TabDF2");
        add(K::Check, "?bOznaczenieOperatoraDF2", "Oznaczenie operatora i stanowiska", "?TabDF2");
        add(K::Check, "?bWyswietlajPozycjeParagonuDF2", "Wyświetlaj pozycje w czasie", "?TabDF2");
        add(K::Prompt, "?PrmWyswietlPozycjeDF2", "wystawiania paragonu", "?TabDF2");
        entry("?sNrKasyDF2", "Oznaczenie stanowiska (kasy)", "?TabDF2", 10);
        entry("?g_wsp_sOpeNrKasjera:2", "Oznaczenie operatora (kasjera)", "?TabDF2", 10);
        add(K::Group, "?GroupTestDF2", "Test drukarki", "?TabDF2");
        add(K::Button, "?BtnTestDF2", "Test drukarki", "?GroupTestDF2");
        warning("?PrmUwagaDF2", "?GroupTestDF2");
        add(K::Prompt, "?sPolaczenieDF2", {}, "?GroupTestDF2");
        add(K::Check, "?bDemoDF2", "Praca na drukarce niezafiskalizowanej", "?TabDF2");
        add(K::Check, "?bDrukujNrNIPDF2", "Drukuj numer NIP", "?TabDF2").with_hint("Drukuj numer NIP na wydruku fiskalnym");
        // 5
        add(K::Tab, "?Kolektor", "Kolektor", "?CurrentTab");
        file("?COLL_DLLName", "Nazwa pliku sterownika", "?Kolektor", 256, "?GetFileCOLL");
        add(K::Check, "?UseTranceiver", "Używaj transceivera", "?Kolektor");
        // The rows come from the settings module's own lists, whose shown texts are also what the
        // Collector struct holds in place of codes.
        drop("?ProtocolID", "Protokół:", "?Kolektor", shown(ws::collector_protocols()));
        drop("?BaudRate", "Szybkość transmisji:", "?Kolektor", shown(ws::collector_speeds()));
        drop("?Parity", "Parzystość:", "?Kolektor", shown(ws::collector_parities()));
        drop("?DataBits", "Bity danych:", "?Kolektor", shown(ws::collector_data_bits()));
        drop("?StopBits", "Bity stopu:", "?Kolektor", shown(ws::collector_stop_bits()));
        ports("?COMPortNum", "?Kolektor");
        add(K::Button, "?ButtonDefiniujRekord", "Definiuj rekord kolektora", "?Kolektor");
        add(K::Button, "?ButtonDefiniujRekordIMT", "Definiuj rekord kolektora IMT", "?Kolektor");
        // 6
        add(K::Tab, "?Wydruki", "Wydruki i wykresy", "?CurrentTab");
        file("?KalvorFile", "Program do projektowania wydruków", "?Wydruki", 256, "?KalvorFileButton");
        add(K::Group, "?GroupCrystal", "Wydruki Crystal Reports", "?Wydruki");
        file("?CrystalFile", "Specyfikacja pliku CRW32.EXE", "?GroupCrystal", 256, "?CrystalFileButton");
        add(K::Check, "?UseCrystalEngine", "Używaj wydruków Crystal Reports", "?GroupCrystal");
        add(K::Group, "?GroupXML", "Wydruki XML", "?Wydruki");
        file("?XPTFile", "Edytor plików XPT", "?GroupXML", 256, "?XPTFileButton");
        add(K::Prompt, "?PrmXMLDokumentRozmiarMax", "Maks. rozmiar wydruku XML:", "?GroupXML");
        add(K::Spin, "?XMLDokumentRozmiarMax", {}, "?GroupXML").with_picture(USTAWFORMAT("@n8.2~ MB~", 0)).with_range(0, 99999, 0.5);
        add(K::Check, "?UzywajCacheWydrukow", "Używaj cache definicji wydruków", "?Wydruki");
        add(K::Prompt, "?PrmCacheWydrukowIloscMax", "Maksymalna ilość definicji:", "?Wydruki");
        add(K::Spin, "?CacheWydrukowIloscMax", {}, "?Wydruki").with_picture(USTAWFORMAT("@n-5", 0)).with_range(0, 99999);
        option("?TrybDrukowania", "Tryb drukowania", "?Wydruki", {{"normalny", "0"}, {"oszczędny", "1"}});
        add(K::Prompt, "?PrmCzasOczekiwania", "Czas oczekiwania", "?Wydruki");
        // The upper limit is the largest signed 32-bit number, so the cast to LONG in num() cannot
        // overflow.
        add(K::Spin, "?CzasOczekiwania", {}, "?Wydruki").with_picture(USTAWFORMAT("@n10", 0)).with_range(0, 2147483647);
        add(K::Check, "?ZmianaTypuWykresuDlaUjemnych", "Zmieniaj typ wykr. dla ujemnych wartości", "?Wydruki");
        add(K::Check, "?PokazujFiltrAplikacji", "Pokazuj filtr aplikacji", "?Wydruki");
        add(K::Check, "?WymuszajDomyslniePodglad", "Drukuj domyślnie na ekran", "?Wydruki");
        add(K::Check, "?WydrukiTxtTerminal", "Wydruki tekstowe przez kanał wirtualny", "?Wydruki");
        // 7
        add(K::Tab, "?EksportBaz", "Eksport", "?CurrentTab");
        // The values 0 to 2 are kept as they are in the spreadsheet setting.
        option("?lEksportDoArkuszaKalkulacyjnego", "Eksport do arkuszy kalkulacyjnych", "?EksportBaz",
               {{"Wybierz automatycznie", "0"}, {"MS Excel", "1"}, {"Open Office Calc", "2"}});
        add(K::Group, "?GroupEksport", "Eksport informacji o bazach:", "?EksportBaz");
        file("?ExportFile", {}, "?GroupEksport", 256, "?EFile");
        add(K::Button, "?Eksport", "Eksport", "?GroupEksport").with_hint("Eksport informacji o podłączeniach do baz");
        add(K::Group, "?GroupVAT", "Eksport raportów, rejestrów VAT", "?EksportBaz");
        entry("?sNazwaRejestruVAT", "&Nazwa rejestru:", "?GroupVAT", 5);
        file("?sKatalogDocelowyEksportuComma", "&Katalog eksportu:", "?GroupVAT", 260, "?ButtonKatalogEksportuComma");
        // 8
        add(K::Tab, "?Filtry", "Filtry", "?CurrentTab");
        add(K::Group, "?GroupFiltryEksport", "Eksport", "?Filtry");
        file("?FilterFile", {}, "?GroupFiltryEksport", 256, "?FilterFileButton");
        add(K::Button, "?ExportFilters", "Eksport ustawień filtrów", "?GroupFiltryEksport");
        add(K::Group, "?GroupFiltryImport", "Import", "?Filtry");
        // A second view of the name in "?FilterFile". handle() copies an edit of either field to
        // the other, so both buttons work on the same file.
        file("?FilterFile:2", {}, "?GroupFiltryImport", 256, "?FilterFileButton:2");
        add(K::Button, "?ImportFilters", "Import ustawień filtrów", "?GroupFiltryImport");
        // 9
        add(K::Tab, "?Wyciagi", "Wymiana danych", "?CurrentTab");
        add(K::Group, "?GroupWyciagi", "Wyciągi bankowe", "?Wyciagi");
        file("?EkspPath", "Folder wyciągów wyeksportowanych", "?GroupWyciagi", 256, "?EkspPathButton");
        file("?DoZaimpPath", "Folder wyciągów do zaimportowania", "?GroupWyciagi", 256, "?DoZaimpPathButton");
        file("?ZaimpPath", "Folder wyciągów zaimportowanych", "?GroupWyciagi", 256, "?ZaimpPathButton");
        file("?sFolderPlikowUslugiSieciowej", "Folder plików usługi sieciowej", "?GroupWyciagi", 256,
             "?sFolderPlikowUslugiSieciowejButton");
        add(K::Group, "?GroupDramo", "Dramo", "?Wyciagi");
        file("?DramoOutPath", "Folder plików wyeksportowanych", "?GroupDramo", 256, "?DramoOutPathButton");
        // The row texts themselves are what edi_pattern holds. Rewording one would leave a stored
        // pattern without a matching row, and select_text() would then show the list with nothing
        // selected. The empty first row lets the operator go back to no pattern.
        drop("?DramoPattern", "Wzorzec:", "?GroupDramo",
             {"", "TypDokumentu", "Akronim", "TypDokumentu_Akronim", "Akronim_TypDokumentu", "TypDokumentu\\Akronim",
              "Akronim\\TypDokumentu"});
        file("?DramoInPath", "Folder plików do zaimportowania", "?GroupDramo", 256, "?DramoInPathButton");
        add(K::Check, "?DramoMove", "Przenoś wczytane do podkatalogu", "?GroupDramo");
        add(K::Group, "?GroupIst", "Zgłoszenia SAD, deklaracje, JPK", "?Wyciagi");
        file("?IstPath", {}, "?GroupIst", 256, "?IstPathButton");
        add(K::Group, "?GroupSchematy", "Schematy księgowe", "?Wyciagi");
        file("?sFolderSchematowEksport", "Folder schematów wyeksportowanych", "?GroupSchematy", 200,
             "?sFolderSchematowEksportButton");
        file("?sFolderSchematowImport", "Folder schematów do zaimportowania", "?GroupSchematy", 200,
             "?sFolderSchematowImportButton");
        // 10
        add(K::Tab, "?TabProxy", "Proxy", "?CurrentTab");
        entry("?sProxyAdresSerwera", "Adres serwera:", "?TabProxy", 255);
        add(K::Prompt, "?PrmlProxyPort", "Port:", "?TabProxy");
        // The range is that of a TCP port number, with 0 left for a port that is not set.
        add(K::Spin, "?lProxyPort", {}, "?TabProxy").with_picture(USTAWFORMAT("@n-14", 0)).with_range(0, 65535);
        entry("?sProxyUzytkownik", "Użytkownik:", "?TabProxy", 255);
        entry("?sProxyHaslo", "Hasło:", "?TabProxy", 127);
        w_["?sProxyHaslo"].as_password();
        // 11
        add(K::Tab, "?TabOLD", "OLD", "?CurrentTab");
        add(K::Group, "?GroupOLD", "Połączenie z bazą", "?TabOLD");
        // Stands on its own tab but belongs to the prints group, as reports_dsn.
        add(K::Check, "?SetYEBRaporty", "Tworzenie YEB-QZ-Raporty", "?GroupOLD");

        // The empty parent puts both buttons outside the tab sheet, so they can be used from
        // whichever tab is shown.
        add(K::Button, "?OK", "Zapisz", {}).as_default();
        add(K::Button, "?Cancel", "Anuluj", {});
    }

    // --- values -------------------------------------------------------------------
    ui::Control& c(const std::string& n) { return w_[n]; }
    // Writes the value alone and runs no control rule. Code that changes a field on which another
    // control depends has to call the matching rule itself, as the file buttons in handle() do.
    void set(const std::string& n, const std::string& v) { c(n).value = v; }
    void set(const std::string& n, LONG v) { c(n).set_number(v); }
    void check(const std::string& n, bool on) { c(n).set_checked(on); }
    std::string val(const std::string& n) { return c(n).value; }
    LONG num(const std::string& n) { return static_cast<LONG>(c(n).number()); }
    // Gives exactly 0 or 1, the form in which the BYTE flags of the settings are filled from check
    // boxes.
    BYTE on(const std::string& n) { return c(n).checked() ? 1 : 0; }
    // Selects the row with this text, and clears the selection when the text is empty or no row
    // has it. The rows must therefore be filled first. Rows count from 1 and the vector from 0:
    // with "9600" and "19200", asking for "19200" sets selected to 2 from rows[1]. Should two rows
    // have the same text, the later one is selected.
    void select_text(const std::string& n, const std::string& shown) {
        auto& d = c(n);
        d.selected = 0;
        d.value.clear();
        for (int i = 1; i <= d.row_count(); ++i)
            if (!shown.empty() && d.rows[i - 1].field(1) == shown) {
                d.selected = i;
                d.value = shown;
            }
    }
    // Replaces the whole list; callers that need a selected row call select_text() afterwards.
    void rows(const std::string& n, const std::vector<std::string>& texts) {
        std::vector<ui::ListRow> r;
        for (const auto& t : texts) r.push_back({{t}, {}});
        c(n).set_rows(std::move(r));
    }

    // Works in three passes: read the settings and the lists, put the values into the controls,
    // then apply the control rules. The rules come last because they look at the controls, not at
    // the struct.
    void load() {
        s_ = ws::load();
        // The untouched copy against which changes are judged, in current() and in the settings
        // module's save.
        loaded_ = s_;
        // The cashier mark is not part of the settings struct; it lives in the shared
        // configuration group. This copy is what save() puts back when the write fails.
        cashier_ = shared::Grupa_konfiguracji::read([](const auto& g) { return std::string(g.sOpeNrKasjera.str()); });
        // Without a session the cashier mark is hidden on both printer tabs; see station_marks()
        // and object_marks().
        session_ = shared::Grupa_konfiguracji::read([](const auto& g) { return g.SesjaId; }) != 0;
        // serial_ports() gives just COM1 to COM8, so each name built here is one of the eight
        // radios.
        for (LONG p : ws::serial_ports()) c("?ComPort:" + std::to_string(p)).hidden = false;
        set("?dfconnected", ui::translator().translate_text(kNoConnection));
        // the driver list and the flow-control list
        drivers_ = fiscal_driver_list(true);
        std::vector<std::string> models;
        for (const auto& d : drivers_.rows) models.push_back(d.NazwaWyswietlana);
        rows("?sModelDF2", models);
        flows_ = flow_controls();
        std::vector<std::string> flows;
        for (const auto& f : flows_) flows.push_back(f.shown);
        rows("?sSterowaniePrzeplywemDF2", flows);

        const auto& f = s_.fiscal;
        set("?Fis_DLLName", f.driver);
        set("?ComPort", f.port);
        set("?bDlaTowaruWysylaj", f.item_id);
        check("?lNieDrukujInformacjiNaStarcie", f.no_start_info);
        check("?lNumerParagonu", f.receipt_number);
        check("?lDrukujKaucje", f.deposits);
        check("?lOznaczenieOperatora", f.operator_mark);
        check("?lWyswietlPozycjeParagonu", f.show_items);
        set("?sNumerKasy", f.till);
        set("?g_wsp_sOpeNrKasjera", cashier_);
        set("?g_wsp_sOpeNrKasjera:2", cashier_);
        const auto& d = s_.device;
        check("?bNoweSterownikiDF2", d.posnet);
        check("?bDrukarkaSieciowaDF2", d.network);
        // Shows the choice that flow_control_of() gives for the stored code. The way back, from
        // the shown text to a code, is in current().
        select_text("?sSterowaniePrzeplywemDF2", flow_control_of(flows_, d.handshake).shown);
        // The ports and speeds depend on the model's driver, so model_parameters_of() has to fill
        // both lists before their stored values are selected. The other way round, select_text()
        // would find no row and leave them blank.
        if (!clip(d.model).empty()) {
            select_text("?sModelDF2", d.model);
            model_parameters_of(d.model);
            select_text("?sPortDF2", d.port);
            select_text("?sPredkoscPortuDF2", d.speed);
        }
        set("?bDlaTowaruWysylaj2", d.item_id);
        check("?bNieDrukujInfoNaStarcieDF2", d.no_start_info);
        check("?bNrParagonuDF2", d.receipt_number);
        check("?bDrukujKaucjeDF2", d.deposits);
        check("?bDrukujPlatnosciDF2", d.payments);
        check("?bDrukujRabatyDF2", d.discounts);
        check("?bOznaczenieOperatoraDF2", d.operator_mark);
        check("?bWyswietlajPozycjeParagonuDF2", d.show_items);
        set("?sNrKasyDF2", d.station);
        check("?bDemoDF2", d.demo);
        // A one-entry list turns the lookup into a comparison with "1": a missing value, "0" or
        // another text leaves the box clear. current() makes up for this loss of detail by
        // rewriting the text only when the box was changed.
        check("?bDrukujNrNIPDF2", ws::code_of({{"1", 1}}, clip(d.print_nip)).has_value());
        const auto& k = s_.collector;
        set("?COLL_DLLName", k.driver);
        set("?COMPortNum", k.port);
        check("?UseTranceiver", k.transceiver);
        select_text("?ProtocolID", k.protocol);
        select_text("?BaudRate", k.baud_rate);
        select_text("?Parity", k.parity);
        select_text("?DataBits", k.data_bits);
        select_text("?StopBits", k.stop_bits);
        set("?Pytanie", s_.ask_database ? 1 : 2);
        rows("?ListaBaz", s_.databases);
        // The default database is matched by name. When no row is highlighted, current() keeps the
        // stored name.
        for (int i = 1; i <= c("?ListaBaz").row_count(); ++i)
            if (c("?ListaBaz").rows[i - 1].field(1) == s_.default_database) c("?ListaBaz").selected = i;
        check("?SetYEBRaporty", s_.prints.reports_dsn);
        set("?StartText", s_.autostart);
        set("?StopText", s_.autostop);
        set("?ExportFile", os::join_path(os::install_folder(), "yebqz.ini"));
        const auto& p = s_.prints;
        set("?KalvorFile", p.kalvor);
        set("?CrystalFile", p.crystal);
        check("?UseCrystalEngine", p.crystal_on);
        set("?XPTFile", p.xpt);
        c("?XMLDokumentRozmiarMax").set_real(p.xml_mb.to_double());  // as the spin shows a number
        check("?UzywajCacheWydrukow", p.cache_on);
        set("?CacheWydrukowIloscMax", p.cache_max);
        set("?TrybDrukowania", p.print_mode);
        set("?CzasOczekiwania", p.chart_wait);
        check("?ZmianaTypuWykresuDlaUjemnych", p.chart_negative);
        check("?PokazujFiltrAplikacji", p.app_filter);
        check("?WymuszajDomyslniePodglad", p.preview);
        check("?WydrukiTxtTerminal", p.txt_terminal);
        const auto& x = s_.folders;
        set("?EkspPath", x.exported);
        set("?DoZaimpPath", x.to_import);
        set("?ZaimpPath", x.imported);
        set("?sFolderPlikowUslugiSieciowej", x.network_service);
        set("?DramoOutPath", x.edi_out);
        select_text("?DramoPattern", x.edi_pattern);
        set("?DramoInPath", x.edi_in);
        check("?DramoMove", x.edi_move);
        set("?IstPath", x.customs);
        set("?sFolderSchematowEksport", x.schemes_export);
        set("?sFolderSchematowImport", x.schemes_import);
        check("?PracaTerminalowa", s_.terminal_work);
        set("?lEksportDoArkuszaKalkulacyjnego", s_.spreadsheet);
        set("?sNazwaRejestruVAT", s_.vat_register);
        set("?sKatalogDocelowyEksportuComma", s_.export_folder);
        set("?sProxyAdresSerwera", s_.proxy.address);
        set("?lProxyPort", s_.proxy.port);
        set("?sProxyUzytkownik", s_.proxy.user);
        set("?sProxyHaslo", s_.proxy.password);
        set("?FrazyStartowe", s_.startup_phrases);
        // The rules from here on can change values as well as looks: driver_buttons() puts the
        // driver names in lower case, station_marks() may empty the station mark and new_drivers()
        // may deselect the model.
        driver_buttons();
        station_marks();
        object_marks();
        object_test_button();
        new_drivers();
        network_printer();
        // The import path starts empty, so there is nothing to import until the operator names a
        // file.
        c("?Import").enabled = false;
        export_button();
        crystal();
        filter_buttons();
        // Remembered because a tab event brings the number of the new tab, while the check
        // concerns the one being left.
        shown_tab_ = static_cast<int>(c("?CurrentTab").number());
    }

    // The settings as the window now holds them.
    ws::Settings current() {
        ws::Settings s = s_;
        auto& f = s.fiscal;
        // Lower case is the form the struct keeps for both driver names, so a difference in letter
        // case alone is not a change.
        f.driver = text::lower(clip(val("?Fis_DLLName")));
        f.port = num("?ComPort");
        f.item_id = num("?bDlaTowaruWysylaj");
        f.no_start_info = on("?lNieDrukujInformacjiNaStarcie");
        f.receipt_number = on("?lNumerParagonu");
        f.deposits = on("?lDrukujKaucje");
        f.operator_mark = on("?lOznaczenieOperatora");
        f.show_items = on("?lWyswietlPozycjeParagonu");
        f.till = val("?sNumerKasy");
        auto& d = s.device;
        d.posnet = on("?bNoweSterownikiDF2");
        d.network = on("?bDrukarkaSieciowaDF2");
        d.model = clip(val("?sModelDF2"));
        // The driver follows from the chosen model. When the list does not know the model, the
        // loaded driver is kept if the model is still the loaded one; otherwise the driver becomes
        // empty, since the old one belongs to another model.
        d.driver = driver_of(drivers_, d.model).value_or(d.model == loaded_.device.model ? loaded_.device.driver : "");
        d.port = val("?sPortDF2");
        d.speed = val("?sPredkoscPortuDF2");
        // Translates the shown text back to its code; with nothing selected the code stays empty.
        d.handshake.clear();
        for (const auto& fl : flows_)
            if (fl.shown == val("?sSterowaniePrzeplywemDF2")) d.handshake = fl.code;
        // A stored code Q that no choice has may be shown as the choice with code N. Gathering
        // then gives N, which equals what flow_control_of() gives for Q, so with the model, port
        // and speed also unchanged Q is put back. A changed model, port or speed lets N stand.
        if (d.model == loaded_.device.model && d.port == loaded_.device.port && d.speed == loaded_.device.speed &&
            flow_control_of(flows_, loaded_.device.handshake).code == d.handshake)
            d.handshake = loaded_.device.handshake;  // a code no choice holds stays as it was
        d.item_id = num("?bDlaTowaruWysylaj2");
        d.no_start_info = on("?bNieDrukujInfoNaStarcieDF2");
        d.receipt_number = on("?bNrParagonuDF2");
        d.deposits = on("?bDrukujKaucjeDF2");
        d.payments = on("?bDrukujPlatnosciDF2");
        d.discounts = on("?bDrukujRabatyDF2");
        d.operator_mark = on("?bOznaczenieOperatoraDF2");
        d.show_items = on("?bWyswietlajPozycjeParagonuDF2");
        d.station = val("?sNrKasyDF2");
        d.demo = on("?bDemoDF2");
        const bool nip = on("?bDrukujNrNIPDF2") != 0;
        // The text is replaced only when the box differs from what was loaded. A missing value
        // with the box still clear stays an empty text and does not become "0".
        if (nip != (clip(loaded_.device.print_nip) == "1")) d.print_nip = nip ? "1" : "0";
        auto& k = s.collector;
        k.driver = text::lower(clip(val("?COLL_DLLName")));
        k.port = num("?COMPortNum");
        k.transceiver = on("?UseTranceiver");
        // The lists yield their shown texts, empty when nothing is selected; turning them into
        // codes is left to the settings module.
        k.protocol = val("?ProtocolID");
        k.baud_rate = val("?BaudRate");
        k.parity = val("?Parity");
        k.data_bits = val("?DataBits");
        k.stop_bits = val("?StopBits");
        s.ask_database = num("?Pytanie") == 1;
        // Without a highlighted row the default database copied from s_ remains.
        if (const ui::ListRow* r = c("?ListaBaz").highlighted()) s.default_database = r->field(1);
        s.autostart = val("?StartText");
        s.autostop = val("?StopText");
        auto& p = s.prints;
        p.kalvor = val("?KalvorFile");
        p.crystal = val("?CrystalFile");
        p.crystal_on = c("?UseCrystalEngine").checked();
        p.xpt = val("?XPTFile");
        // Goes through decimal text and rounds to two places, the precision in which xml_mb is
        // held. Text that is not a number gives the default Decimal instead of an error.
        p.xml_mb = num::Decimal::parse(val("?XMLDokumentRozmiarMax")).value_or(num::Decimal()).round(2);
        p.cache_on = on("?UzywajCacheWydrukow");
        p.cache_max = num("?CacheWydrukowIloscMax");
        p.print_mode = num("?TrybDrukowania");
        p.chart_wait = num("?CzasOczekiwania");
        p.chart_negative = on("?ZmianaTypuWykresuDlaUjemnych");
        p.app_filter = on("?PokazujFiltrAplikacji");
        p.preview = on("?WymuszajDomyslniePodglad");
        p.txt_terminal = on("?WydrukiTxtTerminal");
        p.reports_dsn = c("?SetYEBRaporty").checked();
        auto& x = s.folders;
        x.exported = val("?EkspPath");
        x.to_import = val("?DoZaimpPath");
        x.imported = val("?ZaimpPath");
        x.network_service = val("?sFolderPlikowUslugiSieciowej");
        x.edi_out = val("?DramoOutPath");
        x.edi_pattern = val("?DramoPattern");
        x.edi_in = val("?DramoInPath");
        x.edi_move = on("?DramoMove");
        x.customs = val("?IstPath");
        x.schemes_export = val("?sFolderSchematowEksport");
        x.schemes_import = val("?sFolderSchematowImport");
        s.terminal_work = on("?PracaTerminalowa");
        s.spreadsheet = num("?lEksportDoArkuszaKalkulacyjnego");
        s.vat_register = val("?sNazwaRejestruVAT");
        s.export_folder = val("?sKatalogDocelowyEksportuComma");
        s.proxy.address = val("?sProxyAdresSerwera");
        s.proxy.port = num("?lProxyPort");
        s.proxy.user = val("?sProxyUzytkownik");
        s.proxy.password = val("?sProxyHaslo");
        s.startup_phrases = val("?FrazyStartowe");
        return s;
    }

    // --- control rules ------------------------------------------------------------
    void enable(std::initializer_list<const char*> names, bool yes) {
        for (const char* n : names) c(n).enabled = yes;
    }
    // Both printer buttons need a legacy driver name. The collector's name is only put in lower
    // case here, as no button depends on it.
    void driver_buttons() {
        set("?Fis_DLLName", text::lower(val("?Fis_DLLName")));
        set("?COLL_DLLName", text::lower(val("?COLL_DLLName")));
        enable({"?TestDll", "?testDF"}, !clip(val("?Fis_DLLName")).empty());
    }
    // The station mark can be edited only while the operator and station marking is on. Turning it
    // off also empties the field, so current() then gives an empty till.
    void station_marks() {
        const bool yes = c("?lOznaczenieOperatora").checked();
        enable({"?PrmsNumerKasy", "?sNumerKasy", "?Prmg_wsp_sOpeNrKasjera"}, yes);
        if (!yes) set("?sNumerKasy", "");
        for (const char* n : {"?Prmg_wsp_sOpeNrKasjera", "?g_wsp_sOpeNrKasjera"}) c(n).hidden = !session_;
    }
    // The counterpart for the second printer tab, where the new drivers must be on as well. It
    // leaves the station text in place when it disables the field.
    void object_marks() {
        const bool yes = c("?bOznaczenieOperatoraDF2").checked() && c("?bNoweSterownikiDF2").checked();
        enable({"?PrmsNrKasyDF2", "?sNrKasyDF2", "?Prmg_wsp_sOpeNrKasjera:2"}, yes);
        for (const char* n : {"?Prmg_wsp_sOpeNrKasjera:2", "?g_wsp_sOpeNrKasjera:2"}) c(n).hidden = !session_;
    }
    // A test needs both the new drivers and a chosen model, so this has to be run again whenever
    // either of them changes.
    void object_test_button() {
        c("?BtnTestDF2").enabled = c("?bNoweSterownikiDF2").checked() && !clip(val("?sModelDF2")).empty();
    }
    // Turning the new drivers off deselects the model before the test button is judged, because
    // object_test_button() looks at the model. Turning them on again does not bring the model
    // back; the operator has to pick one.
    void new_drivers() {
        const bool yes = c("?bNoweSterownikiDF2").checked();
        if (!yes) select_text("?sModelDF2", "");
        enable({"?bDrukarkaSieciowaDF2", "?GroupUstawieniaSDF2", "?bNieDrukujInfoNaStarcieDF2", "?bNrParagonuDF2",
                "?bDrukujNrNIPDF2", "?bDrukujKaucjeDF2", "?bDrukujPlatnosciDF2", "?bDrukujRabatyDF2",
                "?bOznaczenieOperatoraDF2", "?bWyswietlajPozycjeParagonuDF2", "?PrmWyswietlPozycjeDF2", "?GroupTestDF2",
                "?sPolaczenieDF2", "?bDemoDF2"},
               yes);
        // Both rules also depend on the box of the new drivers, so they are applied again after
        // each change of it.
        object_marks();
        object_test_button();
    }
    // A network printer has its own parameters in place of model, port, speed and flow control, so
    // just one of the two groups is visible at a time.
    void network_printer() {
        const bool yes = c("?bDrukarkaSieciowaDF2").checked();
        c("?GroupUstawieniaDS").hidden = !yes;
        c("?GroupUstawieniaSDF2").hidden = yes;
    }
    void export_button() { c("?Eksport").enabled = !clip(val("?ExportFile")).empty(); }
    void crystal() {
        enable({"?CrystalFile", "?PrmCrystalFile", "?CrystalFileButton"}, c("?UseCrystalEngine").checked());
    }
    // Looking at "?FilterFile" alone is enough, because both filter file fields are made equal
    // before this is called.
    void filter_buttons() { enable({"?ExportFilters", "?ImportFilters"}, !clip(val("?FilterFile")).empty()); }

    // Fills the port and speed lists from the driver behind the model. When the model is unknown
    // or its driver gives no parameters, both lists stay as they were.
    void model_parameters_of(const std::string& model) {
        const auto driver = driver_of(drivers_, model);
        if (!driver) return;
        if (auto p = PobierzParametrySterownikaDF(*driver)) {
            rows("?sPortDF2", p->ports);
            std::vector<std::string> speeds;
            // Speeds are turned into plain digits, 9600 into "9600", so that they can be matched
            // with the stored speed, which is text.
            for (LONG s : p->speeds) speeds.push_back(std::to_string(s));
            rows("?sPredkoscPortuDF2", speeds);
        }
    }

    // SprawdzPlikiWydrukow: true when a program named on the prints tab is missing.
    bool missing_print_program() {
        for (const char* n : {"?KalvorFile", "?CrystalFile"}) {
            // A Crystal path that is not in use must not block the tab or the save.
            if (std::string(n) == "?CrystalFile" && !c("?UseCrystalEngine").checked()) continue;
            const std::string path = clip(val(n));
            if (!path.empty() && !exists(path)) {
                w_.beep();
                w_.select_tab("?CurrentTab", kPrintsTab);
                w_.select(n);
                return true;
            }
        }
        return false;
    }

    // --- events -------------------------------------------------------------------
    bool choose(const std::string& field, const std::string& title, const char* filter, bool save = false) {
        ui::FileRequest r;
        r.title = title;
        r.filter = filter;
        r.save = save;
        r.file = clip(val(field));
        if (!ui::dialogs().choose_file(r)) return false;
        set(field, r.file);
        return true;
    }
    bool folder(const std::string& field, const std::string& title) {
        ui::FolderRequest r;
        r.title = title;
        r.folder = clip(val(field));
        if (!ui::dialogs().choose_folder(r)) return false;
        set(field, r.folder);
        return true;
    }
    // Shows the outcome of a printer test twice: its text in the field, and success or failure as
    // the icon of the button that started it.
    void result(const char* field, const char* button, const TestResult& r) {
        set(field, r.text);
        c(button).icon = r.ok ? "~ok.ico" : "~blad.ico";
    }

    // Tab changes and the choice of a printer model are dealt with first; past them only Accepted
    // events matter. The chain then compares the control's name, and at most one branch runs.
    void handle(ui::Event& ev) {
        const std::string& n = ev.control;
        if (ev.kind == ui::EventKind::TabChanging) {
            // The tab cannot be left while a program it names is missing. refuse() holds the
            // change back, and shown_tab_ keeps its number because the new one is stored only
            // after this check.
            if (shown_tab_ == kPrintsTab && missing_print_program()) {
                w_.refuse();
                return;
            }
            shown_tab_ = ev.code;
            return;
        }
        // The connection text is cleared because it tells of the model tested before. The port and
        // speed lists are refilled for the new model's driver.
        if (ev.kind == ui::EventKind::NewSelection && ui::same_name(n, "?sModelDF2")) {
            object_test_button();
            set("?sPolaczenieDF2", "");
            model_parameters_of(val("?sModelDF2"));
            return;
        }
        if (ev.kind != ui::EventKind::Accepted) return;
        auto is = [&](const char* name) { return ui::same_name(n, name); };
        // The buttons that do nothing but pick a folder for one field; a new one needs a row here
        // and its controls in build(). The VAT export folder is handled separately because it has
        // its own title.
        static const std::vector<std::pair<const char*, const char*>> folders = {
            {"?EkspPathButton", "?EkspPath"},
            {"?DoZaimpPathButton", "?DoZaimpPath"},
            {"?ZaimpPathButton", "?ZaimpPath"},
            {"?sFolderPlikowUslugiSieciowejButton", "?sFolderPlikowUslugiSieciowej"},
            {"?DramoOutPathButton", "?DramoOutPath"},
            {"?DramoInPathButton", "?DramoInPath"},
            {"?IstPathButton", "?IstPath"},
            {"?sFolderSchematowEksportButton", "?sFolderSchematowEksport"},
            {"?sFolderSchematowImportButton", "?sFolderSchematowImport"},
        };
        for (const auto& [button, field] : folders)
            if (is(button)) {
                const std::string title = is("?DoZaimpPathButton") ? "Wybierz folder wyciągów do zaimportowania"
                                          : is("?ZaimpPathButton") ? "Wybierz folder wyciągów zaimportowanych"
                                                                   : "Wybierz folder";
                folder(field, title);
                return;
            }
        // The button follows the field both after typing and after the file dialog, since set()
        // raises no rule by itself.
        if (is("?ImportFile")) {
            c("?Import").enabled = !clip(val("?ImportFile")).empty();
        } else if (is("?IFile")) {
            choose("?ImportFile", "Wybierz plik z informacjami o bazach", kIni);
            c("?Import").enabled = !clip(val("?ImportFile")).empty();
        } else if (is("?Import")) {
            // A negative result is a failure. It is reported, and the list is still read again
            // afterwards, so it shows what the collection now holds.
            if (ext::KolekcjaBaz_Import(clip(val("?ImportFile"))) < 0) {
                w_.select("?ImportFile");
                msg::YEBERR(1023, clip(val("?ImportFile")));
            }
            std::string names;
            LONG position = 0;
            ext::KOLEKCJABAZ_NAZWY(names, position);
            std::vector<std::string> list;
            // The names come as one text divided by "|" and are taken one by one from 1. "A|B"
            // gives A, then B, and the empty third item ends the loop, so an empty name in the
            // middle would end the list early. The position is then used as the selected row.
            for (LONG i = 1; !ext::GETITEMN(names, "|", i).empty(); ++i) list.push_back(ext::GETITEMN(names, "|", i));
            rows("?ListaBaz", list);
            c("?ListaBaz").selected = position;
        } else if (is("?bJezyk")) {
            choose("?FrazyStartowe", "Wybierz plik z tłumaczeniami fraz startowych",
                   "Pliki fraz startowych|*.tlu|Wszystkie pliki|*.*");
        } else if (is("?g_wsp_sOpeNrKasjera") || is("?g_wsp_sOpeNrKasjera:2")) {
            set(is("?g_wsp_sOpeNrKasjera") ? "?g_wsp_sOpeNrKasjera:2" : "?g_wsp_sOpeNrKasjera", val(n));  // one mark
        } else if (is("?Fis_DLLName") || is("?COLL_DLLName")) {
            driver_buttons();
        } else if (is("?GetFile")) {
            choose("?Fis_DLLName", "Wybierz plik bazy sterownika", kDll);
            driver_buttons();
        } else if (is("?TestDll")) {
            refresh_driver_info();
        } else if (is("?lOznaczenieOperatora")) {
            station_marks();
        } else if (is("?testDF")) {
            // The test takes the driver and port from the controls, so they can be tried before
            // they are saved.
            result("?dfconnected", "?testDF",
                   TestujDrukarkeFP(clip(val("?Fis_DLLName")), num("?ComPort"), YEB_PROGRAM_VERSION));
        } else if (is("?bNoweSterownikiDF2")) {
            new_drivers();
        } else if (is("?bDrukarkaSieciowaDF2")) {
            network_printer();
        } else if (is("?ButtonUstawieniaDS")) {
            PARAMETRYDRUKARKISIECIOWEJ();
        } else if (is("?bOznaczenieOperatoraDF2")) {
            object_marks();
        } else if (is("?BtnTestDF2")) {
            // Gathers the settings first, so the printer is tested as the window now describes it,
            // not as it was loaded.
            result("?sPolaczenieDF2", "?BtnTestDF2", TestujDrukarkeDF(current().device));
        } else if (is("?GetFileCOLL")) {
            choose("?COLL_DLLName", "Wybierz plik sterownika", kDll);
            driver_buttons();
        } else if (is("?ButtonDefiniujRekord") || is("?ButtonDefiniujRekordIMT")) {
            std::function<void(SHORT)> window;
            {
                // The function is copied under the lock and called after the lock is released.
                // Otherwise the lock would be held for as long as the collector window stays open,
                // and set_collector_layout_window() would have to wait.
                std::lock_guard lock(g_collector_mu);
                window = g_collector_window;
            }
            // Mode 1 is the ordinary collector record and mode 2 the IMT one. With no window set,
            // the buttons do nothing.
            if (window) window(is("?ButtonDefiniujRekord") ? SHORT{1} : SHORT{2});
        } else if (is("?KalvorFileButton")) {
            choose("?KalvorFile", "Wybierz plik Kalvor RW", kExe);
        } else if (is("?CrystalFileButton")) {
            choose("?CrystalFile", "Wybierz plik Crystal Report", kExe);
        } else if (is("?UseCrystalEngine")) {
            crystal();
        } else if (is("?XPTFileButton")) {
            choose("?XPTFile", "Wybierz edytor dla plików XPT", kExe);
        } else if (is("?ExportFile")) {
            export_button();
        } else if (is("?EFile")) {
            choose("?ExportFile", "Podaj plik do eksportu", kIni, true);
            export_button();
        } else if (is("?Eksport")) {
            // Here a result other than 0 is a failure, while the import above fails only below 0.
            if (ext::KOLEKCJABAZ_EKSPORT(clip(val("?ExportFile"))) != 0) {
                w_.select("?ExportFile");
                msg::YEBERR(1023, clip(val("?ExportFile")));
            }
        } else if (is("?ButtonKatalogEksportuComma")) {
            folder("?sKatalogDocelowyEksportuComma", "Wybierz katalog eksportu");
        } else if (is("?FilterFile") || is("?FilterFile:2")) {
            set(is("?FilterFile") ? "?FilterFile:2" : "?FilterFile", val(n));  // one name shown twice
            filter_buttons();
        } else if (is("?FilterFileButton") || is("?FilterFileButton:2")) {
            // The button pressed decides between a save dialog for export and an open dialog for
            // import. Either way the path goes to "?FilterFile" first and is then copied to the
            // second field; on cancel both keep their text.
            const bool save = is("?FilterFileButton");
            if (choose("?FilterFile", save ? "Wybierz plik do eksportu ustawień" : "Wybierz plik do importu ustawień",
                       kIni, save))
                set("?FilterFile:2", val("?FilterFile"));
            filter_buttons();
        } else if (is("?ExportFilters")) {
            // Filter settings are exported and imported at once, without waiting for the save
            // button, and cancelling the window later does not undo them.
            EksportujUstawieniaFiltrow(clip(val("?FilterFile")));
        } else if (is("?ImportFilters")) {
            ImportujUstawieniaFiltrow(clip(val("?FilterFile")));
        } else if (is("?OK")) {
            save();
        } else if (is("?Cancel")) {
            w_.close();  // every edit, the cashier mark too, is dropped
        }
    }

    // OdswiezInfoSterownikaFP: what the legacy driver says of itself.
    std::optional<ws::DriverInfo> refresh_driver_info() {
        const std::string path = clip(val("?Fis_DLLName"));
        if (path.empty()) return std::nullopt;
        for (const char* n : {"?DF_Name", "?DF_Ver", "?DF_Type"}) set(n, "");
        auto info = SterownikFP_PobierzInfo(path);
        if (info) {
            set("?DF_Name", info->name);
            set("?DF_Ver", info->version);
            set("?DF_Type", info->type);
        }
        return info;
    }

    // All checks come before the first write: print programs, then the network printer, then
    // whatever the settings module refuses. Each way out before the end leaves the window open
    // with the edits in it.
    void save() {
        // On the other tabs this is not needed, as handle() does not let the prints tab be left
        // with a program missing.
        if (shown_tab_ == kPrintsTab && missing_print_program()) return;
        if (c("?bDrukarkaSieciowaDF2").checked() && !SprawdzDrukarkeSieciowa()) {
            msg::YEBERR(30414, ui::translator().translate_text("Niepoprawne ustawienia drukarki sieciowej."), "",
                        ui::translator().translate_text("Sprawdź ustawienia drukarki sieciowej."));
            w_.select("?ButtonUstawieniaDS");
            return;
        }
        // Asked again at this moment because the driver name may have changed since the last test,
        // and the settings module expects what the driver reports just before the save.
        const auto info = refresh_driver_info();
        const std::string cashier = val("?g_wsp_sOpeNrKasjera");
        // The mark goes into the shared group before the settings are written, cut to the 10
        // characters the field allows. Reading the first of the two fields is enough, as handle()
        // keeps them equal.
        shared::Grupa_konfiguracji::update([&](auto& g) { g.sOpeNrKasjera = text::cut(cashier, 10); });
        if (!ws::save(current(), loaded_, info)) {
            // The write was refused or failed, so the shared mark goes back to its value from
            // load(), in step with the window that is still open.
            shared::Grupa_konfiguracji::update([&](auto& g) { g.sOpeNrKasjera = cashier_; });
            return;  // reported; the window stays open
        }
        // The response is set just on this path, which lets the frame tell a completed save from a
        // cancelled window.
        frame_.set_response(1);
        w_.close();
    }

    // Must stay declared before frame_: members are built in this order, and the frame is given
    // the window in its constructor.
    ui::Window w_;
    ui::WindowFrame frame_;
    // Equal after load() and not edited later: s_ is the base that current() copies, loaded_ the
    // values with which the edits are compared.
    ws::Settings s_, loaded_;
    fiscal_driver::G_QTSTEROWNIKIDF drivers_;
    std::vector<FlowControl> flows_;
    std::string cashier_;
    bool session_ = false;
    // Counts from 1, like kPrintsTab.
    int shown_tab_ = 1;
};

}  // namespace

// Lets another module supply the collector record window, so this one needs no direct tie to it. A
// later call replaces the earlier function, and an empty one makes the two buttons do nothing.
void set_collector_layout_window(std::function<void(SHORT mode)> window) {
    std::lock_guard lock(g_collector_mu);
    g_collector_window = std::move(window);
}

// The window object lives for one call, so each opening loads the settings afresh and nothing of a
// cancelled edit is carried over.
void KONFIGURACJAKOMPUTERA() {
    WorkstationWindow w;
    w.run();
}

}  // namespace yeb::config

YEB_PROC_EXPORT("KONFIGURACJAKOMPUTERA@F", yeb::config::KONFIGURACJAKOMPUTERA)
