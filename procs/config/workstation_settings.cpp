/*
 * Moves the settings of a workstation between the registry, the settings store and one Settings
 * value. load() fills the value, for two devices falling back from the current user's hive to the
 * machine's, and also puts some missing defaults into the user's hive. save() takes the edited
 * value together with the one it started from, because many fields are written or copied back
 * depending on whether they changed. Its writes go through one Writer, which turns the rest of the
 * save into no-ops after the first failure; what was written before that stays written.
 */
#include "procs/config/workstation_settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/ext/database_collection.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/bytes.hpp"
#include "platform/store/registry.hpp"
#include "platform/store/secret.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "procs/config/fiscal_devices.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config::workstation {

namespace {

using store::HKEY_CURRENT_USER;
using store::HKEY_LOCAL_MACHINE;
constexpr ULONG HKCU = HKEY_CURRENT_USER, HKLM = HKEY_LOCAL_MACHINE;
using store::Hive;
constexpr const char* kStoreApplication = "\\YEBQZ";
// load() divides by this to show megabytes, and save() multiplies by the same 1048576 written out
// there, so the two must stay equal.
constexpr double kMegabyte = 1048576;

std::string sub(const char* tail) { return std::string(kRoot) + "\\" + tail; }

// The stored text; nullopt when the key or the value is missing (or the hive unreadable).
std::optional<std::string> raw(ULONG root, const std::string& key, const std::string& name) {
    auto hive = store::hive_of(root);
    if (!hive) return std::nullopt;
    try {
        auto v = store::get_value(*hive, key, name);
        if (!v) return std::nullopt;
        return v->text();
    } catch (const store::StoreError&) {
        // A store error reads as a missing value, so load() goes on with an empty or zero field
        // instead of stopping.
        return std::nullopt;
    }
}
// Missing and empty look the same here; a caller that must tell them apart uses raw(), as load()
// does for "WydrukiCrystal".
std::string text(ULONG root, const std::string& key, const std::string& name) { return raw(root, key, name).value_or(""); }

// Empty or non-numeric text reads as 0; a decimal loses its fraction.
LONG number(std::string_view s) {
    auto d = num::Decimal::parse(s);
    if (!d) return 0;
    return static_cast<LONG>(d->round(0).to_double());
}
// Keeps the low byte, not a yes or no: "2" stays 2, and "257" gives 1.
BYTE flag(std::string_view s) { return static_cast<BYTE>(number(s) & 0xFF); }
std::string lower(std::string_view s) { return text::lower(s); }
std::string clip(std::string_view s) { return std::string(text::clip(s)); }

// The writer of one save: stops at the first failure, which it reports once.
class Writer {
public:
    // An unchanged value goes back exactly as it was read from `from` (nothing when it
    // was missing there); a changed one is written as `value`.
    void put(ULONG root, const std::string& key, const std::string& name, const std::string& value, bool changed,
             std::optional<ULONG> from = std::nullopt) {
        // After a failure each call returns at once, so save() can list its writes without
        // checking them one by one.
        if (!ok_) return;
        if (!changed) {
            // When `from` is the machine's hive and `root` the user's, this copies the machine's
            // text into the user's key. The text is copied as it stands, so a value that load()
            // could not interpret is not replaced by its 0.
            auto was = raw(from.value_or(root), key, name);
            if (!was) return;
            write(root, key, name, *was);
            return;
        }
        write(root, key, name, value);
    }
    void write(ULONG root, const std::string& key, const std::string& name, const std::string& value) {
        if (!ok_) return;
        if (store::SAVEINREGISTRY(key, name, value, root) == 0) fail(key);
    }
    // Unlike put(), an unchanged value is not touched at all, so a default that load() supplied
    // for a missing setting is not stored as if the user had chosen it.
    void setting(const char* app, const char* section, const char* key, const std::string& value, bool changed) {
        if (!ok_ || !changed) return;
        if (store::PUTCONFIGW(app, section, key, std::nullopt, value) == 0) fail(std::string(app) + "/" + section);
    }
    void erase_key(ULONG root, const std::string& key) {
        if (!ok_) return;
        try {
            if (auto hive = store::hive_of(root)) store::delete_key(*hive, key);
        } catch (const store::StoreError&) {
            fail(key);
        }
    }
    // Also called by save() for errors raised outside the Writer. Later failures return before the
    // message, so the user sees one message for a save, naming the first place that failed.
    void fail(const std::string& where) {
        if (!ok_) return;
        ok_ = false;
        msg::YEBERR(30416, "Zapisanie ustawień komputera nie powiodło się.", where);
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

// An absent code and a code outside the list both give empty text, which code_of() finds in none
// of the lists, so save() stores such a field as empty.
std::string shown_of(const std::vector<Choice>& list, std::optional<LONG> code) {
    if (!code) return {};
    for (const auto& c : list)
        if (c.code == *code) return c.shown;
    return {};
}

// Lines "Linia1".. of a key until the first empty one, joined by CR LF.
std::string read_lines(const std::string& key) {
    std::string out;
    for (int n = 1;; ++n) {
        const std::string line = clip(text(HKCU, key, "Linia" + std::to_string(n)));
        // The first gap ends the list, so whoever writes these values must number them without
        // holes, as write_lines() does.
        if (line.empty()) break;
        if (!out.empty()) out += "\r\n";
        out += line;
    }
    return out;
}

// Splits at CR LF; a lone LF stays inside its line. "A\r\n\r\nB" gives "A", "" and "B": blank
// lines in the middle are kept here and left out by write_lines().
std::vector<std::string> split_lines(std::string_view all) {
    std::vector<std::string> lines;
    all = text::clip(all);
    while (!all.empty()) {
        const std::size_t at = all.find("\r\n");
        lines.emplace_back(all.substr(0, at));
        all = at == std::string_view::npos ? std::string_view() : all.substr(at + 2);
    }
    return lines;
}

void write_lines(Writer& w, const std::string& key, const std::string& all) {
    // The old lines go first: if three commands shrink to two, a leftover "Linia3" would otherwise
    // be read back as a third command.
    w.erase_key(HKCU, key);
    int n = 0;
    // The number grows only for a line that is written, so "A", "", "B" become Linia1 = A and
    // Linia2 = B, with no gap to stop read_lines().
    for (const auto& line : split_lines(all))
        if (!text::clip(line).empty()) w.write(HKCU, key, "Linia" + std::to_string(++n), clip(line));
}

// base64 of the protected bytes, and back; nullopt for text that is not base64.
std::string base64(os::ByteView b) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        // Three bytes form one 24-bit number, missing ones counting as 0, which is then cut into
        // four 6-bit indexes. The single byte 0x41 gives 0x410000, indexes 16 and 16, and padding
        // for the rest: "QQ==".
        const unsigned v = (b[i] << 16) | ((i + 1 < b.size() ? b[i + 1] : 0) << 8) | (i + 2 < b.size() ? b[i + 2] : 0);
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < b.size() ? k[(v >> 6) & 63] : '=';
        out += i + 2 < b.size() ? k[v & 63] : '=';
    }
    return out;
}
std::optional<os::Bytes> unbase64(std::string_view s) {
    // base64() pads to full groups of four, so any other length cannot have come from it.
    if (s.empty() || s.size() % 4 != 0) return std::nullopt;
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    os::Bytes out;
    for (std::size_t i = 0; i < s.size(); i += 4) {
        int v[4];
        for (int j = 0; j < 4; ++j) {
            const char c = s[i + j];
            // Padding is accepted only in the last two places of the last group, where it counts
            // as 0 bits; anywhere else '=' fails like any character outside the alphabet.
            v[j] = c == '=' && i + 4 == s.size() && j >= 2 ? 0 : val(c);
            if (v[j] < 0) return std::nullopt;
        }
        const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Padding means there was no such byte: "QQ==" yields the single byte 0x41, without two
        // trailing zeros.
        if (s[i + 2] != '=') out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        if (s[i + 3] != '=') out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

// The difference between Absent and Unreadable matters to proxy_password(), and InClear makes
// save() rewrite the value in protected form.
enum class Password { Absent, Protected, InClear, Unreadable };
// What a stored password is, and its text when it can be read.
Password classify(const std::optional<std::string>& stored, std::string& plain) {
    plain.clear();
    if (!stored || stored->empty()) return Password::Absent;
    // Decoding decides the kind. Text of five characters fails the length test in unbase64() and
    // is taken as a clear password, while text that decodes must also pass unprotect() to be used.
    if (auto blob = unbase64(*stored)) {
        if (auto secret = store::unprotect(*blob)) {
            plain = os::to_string(*secret);
            return Password::Protected;
        }
        return Password::Unreadable;  // another user's, or damaged: never taken as a password
    }
    plain = *stored;  // kept in the clear by an earlier version
    return Password::InClear;
}

}  // namespace

// In this list and the ones below the text is what Settings holds and the window shows, and the
// number is what the registry holds. Changing a number changes the meaning of values already
// stored.
const std::vector<Choice>& collector_protocols() {
    static const std::vector<Choice> v = {{"BHT", 1018},       {"SKKBHT", 2099},         {"XMODEM", 3101},
                                          {"SKKXMODEM", 4809}, {"POINT TO POINT", 5503}, {"YMODEM", 6201}};
    return v;
}
const std::vector<Choice>& collector_speeds() {
    // The code is a position, not the rate: "9600" is stored as 6. Code 0 is a real speed, so an
    // empty value must not be read as 0.
    static const std::vector<Choice> v = {{"110", 0},   {"300", 1},   {"600", 2},    {"1200", 3},
                                          {"2400", 4},  {"4800", 5},  {"9600", 6},   {"14400", 7},
                                          {"19200", 8}, {"38400", 9}, {"57600", 10}, {"115200", 11}};
    return v;
}
const std::vector<Choice>& collector_parities() {
    // The codes follow the Parity values of the Win32 DCB structure; the order of the list is
    // free, since lookups go by code or by text.
    static const std::vector<Choice> v = {{"Parzyste", 2}, {"Nieparzyste", 1}, {"Brak", 0}, {"Znacznik", 3}, {"Spacja", 4}};
    return v;
}
const std::vector<Choice>& collector_data_bits() {
    static const std::vector<Choice> v = {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}};
    return v;
}
const std::vector<Choice>& collector_stop_bits() {
    // The codes follow the StopBits values of the Win32 DCB structure, so one stop bit is 0 and
    // two are 2, not the number shown.
    static const std::vector<Choice> v = {{"1", 0}, {"1.5", 1}, {"2", 2}};
    return v;
}

// Needs the exact text of the list. A text that is not there gives nullopt rather than a default
// code.
std::optional<LONG> code_of(const std::vector<Choice>& list, const std::string& shown) {
    for (const auto& c : list)
        if (shown == c.shown) return c.code;
    return std::nullopt;
}

Settings load() {
    Settings s;
    // The data collector: the current user's when his driver is set, else the machine's.
    {
        // 0 means that neither hive names a driver; the collector then keeps its initial values.
        // Otherwise all its fields come from the one hive chosen here, never mixed.
        ULONG root = 0;
        if (!clip(text(HKCU, kCollectorKey, "Driver")).empty()) root = HKCU;
        else if (!clip(text(HKLM, kCollectorKey, "Driver")).empty()) root = HKLM;
        if (root != 0) {
            auto& c = s.collector;
            auto code = [&](const char* name, bool only_when_set) -> std::optional<LONG> {
                const std::string t = text(root, kCollectorKey, name);
                // Speed, parity and stop bits use 0 as a real code, so for them an empty value has
                // to stay unset; read as 0 it would show as "110", "Brak" or "1". Protocol and
                // data bits have no code 0, so there an empty value finds no entry anyway.
                if (only_when_set && t.empty()) return std::nullopt;
                return number(t);
            };
            c.driver = lower(clip(text(root, kCollectorKey, "Driver")));
            c.port = number(text(root, kCollectorKey, "Port"));
            c.transceiver = flag(text(root, kCollectorKey, "UseTranceiver"));
            c.protocol = shown_of(collector_protocols(), code("Protocol", false));
            c.baud_rate = shown_of(collector_speeds(), code("BaudRate", true));
            c.parity = shown_of(collector_parities(), code("Parity", true));
            c.data_bits = shown_of(collector_data_bits(), code("DataBits", false));
            c.stop_bits = shown_of(collector_stop_bits(), code("StopBits", true));
        }
    }
    // The legacy fiscal driver.
    {
        const std::string key = kLegacyFiscalKey;
        // The user's driver decides for the whole group, apart from the item identifier read
        // below. save() makes the same choice to know where unchanged values came from.
        const ULONG root = clip(text(HKCU, key, "Driver")).empty() ? HKLM : HKCU;
        auto& f = s.fiscal;
        f.driver = lower(clip(text(root, key, "Driver")));
        const std::string port = text(root, key, "Port");
        // "COM3" in either letter case gives 3. Any other kind of port name shows as 0, and save()
        // keeps its text as long as the port is not edited.
        f.port = text::upper(port).rfind("COM", 0) == 0 ? number(port.substr(3)) : 0;
        f.receipt_number = flag(text(root, key, "NumerParagonu"));
        f.operator_mark = flag(text(root, key, "OznaczenieOperatora"));
        f.till = text::cut(text(root, key, "NumerKasy"), 10);
        f.no_start_info = flag(text(root, key, "NieDrukujInformacjiNaStarcie"));
        // The reader's default goes to the current user; a machine without one also prints them.
        if (text(HKCU, key, "DrukujKaucje").empty()) store::SAVEINREGISTRY(key, "DrukujKaucje", "1", HKCU);
        // With the machine's hive chosen, the default just put into the user's hive is not seen
        // here, so the value can still be empty and counts as 1 below.
        const std::string deposits = text(root, key, "DrukujKaucje");
        f.deposits = deposits.empty() ? 1 : flag(deposits);
        f.show_items = flag(text(root, key, "WyswietlPozycjeParagonu"));
        if (text(HKCU, key, "DlaTowaruWysylaj").empty()) store::SAVEINREGISTRY(key, "DlaTowaruWysylaj", "1", HKCU);
        // Read from the user's hive even when the rest came from the machine's, because that is
        // where the default above is put.
        f.item_id = number(text(HKCU, key, "DlaTowaruWysylaj"));
    }
    // The fiscal driver object, the current user's only.
    {
        const std::string key = kDriverObjectKey;
        auto& d = s.device;
        auto get = [&](const char* name) { return text(HKCU, key, name); };
        d.model = text::cut(clip(get("NazwaWyswietlana")), 100);
        d.driver = text::cut(clip(get("Nazwa")), 100);
        // Port, handshake and speed share this one text. save() builds it anew from the three
        // fields, so a field added to one side needs its counterpart on the other.
        const std::string conf = get("Konfiguracja");
        d.port = ROZBIJKONFIGURACJESTEROWNIKA("port=", conf);
        d.handshake = ROZBIJKONFIGURACJESTEROWNIKA("handshake=", conf);
        d.speed = ROZBIJKONFIGURACJESTEROWNIKA("baudrate=", conf);
        d.station = text::cut(get("Stanowisko"), 10);
        d.posnet = flag(get("Posnet"));
        d.receipt_number = flag(get("NumerParagonu"));
        // The default follows the receipt number flag, so that flag has to be read first: with
        // "NumerParagonu" at 1, a missing "DrukujNumerNIP" becomes "1".
        if (get("DrukujNumerNIP").empty())
            store::SAVEINREGISTRY(key, "DrukujNumerNIP", std::to_string(d.receipt_number), HKCU);
        d.print_nip = text::cut(get("DrukujNumerNIP"), 20);
        d.operator_mark = flag(get("OznaczenieOperatora"));
        d.no_start_info = flag(get("NieDrukujInformacjiNaStarcie"));
        d.show_items = flag(get("WyswietlPozycjeParagonu"));
        d.demo = flag(get("Demo"));
        d.network = flag(get("SterownikSieciowy"));
        // The default is stored first and the value read afterwards, so a missing entry already
        // comes back as 1 in this same load.
        if (get("DlaTowaruWysylaj2").empty()) store::SAVEINREGISTRY(key, "DlaTowaruWysylaj2", "1", HKCU);
        d.item_id = number(get("DlaTowaruWysylaj2"));
        if (get("DrukujKaucje").empty()) store::SAVEINREGISTRY(key, "DrukujKaucje", "1", HKCU);
        d.deposits = flag(get("DrukujKaucje"));
        d.payments = flag(get("DrukujPlatnosci"));
        d.discounts = flag(get("DrukujRabaty"));
    }
    // The known databases.
    {
        s.ask_database = ext::KOLEKCJABAZ_CZYPYTAC() != 0;
        std::string names;
        LONG position = 0;
        ext::KOLEKCJABAZ_NAZWY(names, position);
        // Items are counted from 1 and an empty one marks the end, so an empty name inside the
        // list would cut it short.
        for (LONG n = 1;; ++n) {
            std::string name = ext::GETITEMN(names, "|", n);
            if (name.empty()) break;
            s.databases.push_back(std::move(name));
        }
        // The position is 1-based: with "A|B|C" and 2, the default is databases[1], "B". A
        // position of 0 or beyond the list leaves the default name empty.
        if (position >= 1 && position <= static_cast<LONG>(s.databases.size())) s.default_database = s.databases[position - 1];
        s.prints.reports_dsn = clip(text(HKCU, sub("MSSQL"), "RaportyDSN")) == "T";
    }
    s.autostart = read_lines(sub("MSSQL\\Autostart"));
    s.autostop = read_lines(sub("MSSQL\\Autostop"));
    // Prints and charts.
    {
        auto& p = s.prints;
        const std::string key = sub("Wydruki");
        p.kalvor = text(HKCU, key, "SpecyfikacjaKalvor");
        p.crystal = text(HKCU, key, "SpecyfikacjaCrystal");
        // A missing value means on, which text() could not tell from a stored empty one; an empty
        // one reads as 0 and means off.
        const auto crystal_on = raw(HKCU, key, "WydrukiCrystal");
        p.crystal_on = !crystal_on || flag(*crystal_on) != 0;
        // Stored in bytes, shown in megabytes to two places: 1572864 becomes 1.5. Missing,
        // non-numeric and zero values leave the field at its initial value.
        const auto bytes = num::Decimal::parse(text(HKCU, key, "XMLDokumentRozmiarMax"));
        if (bytes && !bytes->is_zero())
            p.xml_mb = num::Decimal::from_double(bytes->to_double() / kMegabyte).value_or(num::Decimal()).round(2);
        p.xpt = store::GETCONFIGW("", "Wydruki", "SpecyfikacjaXPT", std::nullopt, "notepad.exe");
        p.cache_on = flag(text(HKCU, key, "UzywajCacheWydrukow"));
        p.cache_max = number(text(HKCU, key, "CacheWydrukowIloscMax"));
        p.app_filter = flag(text(HKCU, key, "PokazujFiltrAplikacji"));
        p.preview = flag(text(HKCU, key, "WymuszajDomyslniePodglad"));
        p.print_mode = number(store::GETCONFIGW("", "Wydruki", "TrybDrukowania", std::nullopt, "0"));
        p.txt_terminal = flag(text(HKCU, key, "WydrukiTxtTerminal"));
        p.chart_negative = flag(text(HKCU, sub("Wykresy"), "ZmianaTypuWykresuDlaUjemnych"));
        p.chart_wait = number(text(HKCU, sub("Wykresy"), "CzasOczekiwania"));
    }
    // Data exchange folders.
    {
        auto& f = s.folders;
        f.to_import = text(HKCU, sub("Wyciagi"), "FolderDoZaimportowania");
        f.imported = text(HKCU, sub("Wyciagi"), "FolderZaimportowanych");
        f.exported = text(HKCU, sub("Wyciagi"), "FolderWyeksportowanych");
        f.edi_out = text(HKCU, sub("Dramo"), "OUT");
        f.edi_in = text(HKCU, sub("Dramo"), "IN");
        f.edi_move = flag(text(HKCU, sub("Dramo"), "MOVE"));
        f.edi_pattern = text(HKCU, sub("Dramo"), "PATTERN");
        f.customs = text(HKCU, sub("Intrastat"), "Katalog");
        f.schemes_export = text(HKCU, sub("FolderSchematowKsiEksport"), "Katalog");
        f.schemes_import = text(HKCU, sub("FolderSchematowKsiImport"), "Katalog");
        f.network_service = text(HKCU, sub("Wyciagi"), "FolderPlikowUslugiSieciowej");
    }
    // Read from the machine's hive alone; the current user has no value of his own for it.
    s.terminal_work = flag(text(HKLM, sub("Wspólne"), "PracaTerminalowa"));
    s.spreadsheet = number(text(HKCU, sub("ExcelApp"), "ArkuszKalkulacyjny"));
    s.vat_register = store::GETCONFIGW(kStoreApplication, "RejestrVat", "NazwaRejVat", std::nullopt, "DAZEZ");
    s.export_folder = store::GETCONFIGW(kStoreApplication, "RejestrVat", "KatalogDocelowyEksportuComma", std::nullopt, "C:\\");
    s.proxy.address = text(HKCU, kProxyKey, "Address");
    s.proxy.port = number(text(HKCU, kProxyKey, "Port"));
    s.proxy.user = text(HKCU, kProxyKey, "User");
    // The kind is dropped here. An unreadable password leaves the field empty, and as long as the
    // field is not edited, save() leaves the stored text as it is.
    classify(raw(HKCU, kProxyKey, "Password"), s.proxy.password);
    s.startup_phrases = text(HKCU, sub("JezykStartowy"), "JezykStartowy");
    return s;
}

// `was` must be the value that `now` was edited from, since each "changed" test rests on it.
// `driver` is what the legacy fiscal driver reported, or nullopt when it gave no answer. Returns
// false when a command line is refused or a write failed; only the refusal guarantees that nothing
// was written.
bool save(const Settings& now, const Settings& was, const std::optional<DriverInfo>& driver) {
    // Refusals first: nothing is written when a command line does not fit.
    for (const auto* commands : {&now.autostart, &now.autostop}) {
        // An unedited text is not checked, so a long command that is already stored does not block
        // saving the other settings.
        if (*commands == (commands == &now.autostart ? was.autostart : was.autostop)) continue;
        for (const auto& line : split_lines(*commands))
            if (text::char_count(text::clip(line)) > kCommandLineLimit) {
                // The 200 in these texts is fixed wording and has to be changed together with
                // kCommandLineLimit.
                msg::YEBERR(30414, "Polecenie \"" + text::cut(line, 40) + "...\" jest dłuższe niż 200 znaków.",
                            "Autostart i Autostop przyjmują polecenia do 200 znaków.", "Skróć polecenie.");
                return false;
            }
    }
    Writer w;
    // The legacy fiscal driver.
    {
        const std::string key = kLegacyFiscalKey;
        const auto& f = now.fiscal;
        const auto& o = was.fiscal;
        // Has to be settled before the first write below: once "Driver" is written to the user's
        // hive, the same test would point there and the machine's values would no longer be copied
        // over.
        const ULONG from = clip(text(HKCU, key, "Driver")).empty() ? HKLM : HKCU;
        const bool port_changed = f.port != o.port;
        if (driver) {
            w.write(HKCU, key, "", driver->name + " ver. " + driver->version);
            w.write(HKCU, key, "Driver", clip(f.driver));
            // An unchanged port is copied as text. A stored "LPT1" shows as 0 in the window and
            // would otherwise be overwritten with "COM0".
            w.put(HKCU, key, "Port", "COM" + std::to_string(f.port), port_changed, from);
            w.write(HKCU, key, "Type", driver->type);
        } else if (f.driver == o.driver) {
            // The driver did not answer now, but nobody changed it: what it reported stays.
            for (const char* name : {"", "Driver", "Type"}) w.put(HKCU, key, name, "", false, from);
            w.put(HKCU, key, "Port", "COM" + std::to_string(f.port), port_changed, from);
        } else {
            // A newly chosen driver that did not answer: the name and type on record describe the
            // previous driver, so they are emptied rather than kept.
            w.write(HKCU, key, "", "");
            w.write(HKCU, key, "Driver", clip(f.driver));
            // When the driver is cleared the port counts as changed, so the value from the window
            // is written and nothing is copied from the machine's hive.
            w.put(HKCU, key, "Port", "COM" + std::to_string(f.port), port_changed || clip(f.driver).empty(), from);
            w.write(HKCU, key, "Type", "");
        }
        w.write(HKCU, key, "NumerParagonu", std::to_string(f.receipt_number));
        w.write(HKCU, key, "OznaczenieOperatora", std::to_string(f.operator_mark));
        w.write(HKCU, key, "NumerKasy", f.till);
        w.write(HKCU, key, "NieDrukujInformacjiNaStarcie", std::to_string(f.no_start_info));
        w.write(HKCU, key, "DrukujKaucje", std::to_string(f.deposits));
        w.write(HKCU, key, "WyswietlPozycjeParagonu", std::to_string(f.show_items));
        w.write(HKCU, key, "DlaTowaruWysylaj", std::to_string(f.item_id));
    }
    // The fiscal driver object.
    {
        const std::string key = kDriverObjectKey;
        const auto& d = now.device;
        const auto& o = was.device;
        // For a network driver the model, driver name and configuration are left as stored.
        if (d.network == 0) {
            // One flag covers all three values, so the names and the configuration are rewritten
            // together or kept together and cannot end up describing different devices.
            const bool changed = d.model != o.model || d.driver != o.driver || d.port != o.port || d.speed != o.speed ||
                                 d.handshake != o.handshake;
            // Without a model the driver counts as removed: an edit that empties the model empties
            // all three values, even if a port or speed is still filled in.
            const bool chosen = !clip(d.model).empty();
            w.put(HKCU, key, "Nazwa", chosen ? clip(d.driver) : "", changed);
            w.put(HKCU, key, "NazwaWyswietlana", chosen ? clip(d.model) : "", changed);
            w.put(HKCU, key, "Konfiguracja",
                  chosen ? driver_configuration(d.port, number(d.speed), d.handshake) : std::string(), changed);
        }
        // The cashier number comes from the shared configuration group and not from the window, so
        // each save refreshes "Operator" with the number of whoever is logged on now.
        const std::string cashier = shared::Grupa_konfiguracji::read(
            [](const shared::Grupa_konfiguracji& g) { return clip(text::cut(g.sOpeNrKasjera.str(), 10)); });
        w.write(HKCU, key, "Stanowisko", clip(d.station));
        w.write(HKCU, key, "Operator", cashier);
        w.write(HKCU, key, "Posnet", std::to_string(d.posnet));
        w.write(HKCU, key, "NumerParagonu", std::to_string(d.receipt_number));
        w.write(HKCU, key, "DrukujNumerNIP", d.print_nip);
        w.write(HKCU, key, "OznaczenieOperatora", std::to_string(d.operator_mark));
        w.write(HKCU, key, "NieDrukujInformacjiNaStarcie", std::to_string(d.no_start_info));
        w.write(HKCU, key, "DrukujKaucje", std::to_string(d.deposits));
        w.write(HKCU, key, "DrukujPlatnosci", std::to_string(d.payments));
        w.write(HKCU, key, "DrukujRabaty", std::to_string(d.discounts));
        w.write(HKCU, key, "WyswietlPozycjeParagonu", std::to_string(d.show_items));
        w.write(HKCU, key, "Demo", std::to_string(d.demo));
        w.write(HKCU, key, "DlaTowaruWysylaj2", std::to_string(d.item_id));
        w.write(HKCU, key, "SterownikSieciowy", std::to_string(d.network));
    }
    // The default database and whether to ask.
    if (w.ok() && (now.default_database != was.default_database || now.ask_database != was.ask_database)) {
        try {
            // The collection is loaded afresh and just these two fields are replaced, so its other
            // contents go back as they are in the store.
            auto c = ext::load_collection();
            c.default_name = now.default_database;
            c.ask = now.ask_database;
            ext::save_collection(c);
        } catch (const store::StoreError& e) {
            w.fail(e.file());
        }
    }
    // Skipped when unchanged, because write_lines() deletes the key before it writes the lines
    // again.
    if (now.autostart != was.autostart) write_lines(w, sub("MSSQL\\Autostart"), now.autostart);
    if (now.autostop != was.autostop) write_lines(w, sub("MSSQL\\Autostop"), now.autostop);
    // Prints and charts.
    {
        const auto& p = now.prints;
        const auto& o = was.prints;
        const std::string key = sub("Wydruki");
        w.put(HKCU, key, "WydrukiCrystal", p.crystal_on ? "1" : "0", p.crystal_on != o.crystal_on);
        w.write(HKCU, key, "SpecyfikacjaKalvor", clip(p.kalvor));
        w.write(HKCU, key, "SpecyfikacjaCrystal", clip(p.crystal));
        // The window shows a value rounded to two places, so converting it back is not exact:
        // 1000000 bytes show as 0.95, which would return as 996147. For an unedited field put()
        // therefore keeps the stored number.
        w.put(HKCU, key, "XMLDokumentRozmiarMax", (p.xml_mb * num::Decimal(1048576)).round(0).to_string(),
              p.xml_mb != o.xml_mb);
        w.setting("", "Wydruki", "SpecyfikacjaXPT", clip(p.xpt), p.xpt != o.xpt);
        w.write(HKCU, key, "UzywajCacheWydrukow", std::to_string(p.cache_on));
        w.write(HKCU, key, "CacheWydrukowIloscMax", std::to_string(p.cache_max));
        w.write(HKCU, key, "PokazujFiltrAplikacji", std::to_string(p.app_filter));
        w.write(HKCU, key, "WymuszajDomyslniePodglad", std::to_string(p.preview));
        w.setting("", "Wydruki", "TrybDrukowania", std::to_string(p.print_mode), p.print_mode != o.print_mode);
        w.write(HKCU, key, "WydrukiTxtTerminal", std::to_string(p.txt_terminal));
        w.write(HKCU, sub("Wykresy"), "ZmianaTypuWykresuDlaUjemnych", std::to_string(p.chart_negative));
        w.write(HKCU, sub("Wykresy"), "CzasOczekiwania", std::to_string(p.chart_wait));
        // load() takes exactly "T" as on; any other text, and a missing value, means off.
        w.put(HKCU, sub("MSSQL"), "RaportyDSN", p.reports_dsn ? "T" : "N", p.reports_dsn != o.reports_dsn);
    }
    // Data exchange folders.
    {
        const auto& f = now.folders;
        w.write(HKCU, sub("Wyciagi"), "FolderDoZaimportowania", clip(f.to_import));
        w.write(HKCU, sub("Wyciagi"), "FolderZaimportowanych", clip(f.imported));
        w.write(HKCU, sub("Wyciagi"), "FolderWyeksportowanych", clip(f.exported));
        w.write(HKCU, sub("Dramo"), "OUT", clip(f.edi_out));
        w.write(HKCU, sub("Dramo"), "IN", clip(f.edi_in));
        w.write(HKCU, sub("Dramo"), "MOVE", std::to_string(f.edi_move));
        w.write(HKCU, sub("Dramo"), "PATTERN", clip(f.edi_pattern));
        w.write(HKCU, sub("Intrastat"), "Katalog", clip(f.customs));
        w.write(HKCU, sub("FolderSchematowKsiEksport"), "Katalog", clip(f.schemes_export));
        w.write(HKCU, sub("FolderSchematowKsiImport"), "Katalog", clip(f.schemes_import));
        w.write(HKCU, sub("Wyciagi"), "FolderPlikowUslugiSieciowej", clip(f.network_service));
    }
    // The data collector.
    {
        const auto& c = now.collector;
        const std::string key = kCollectorKey;
        // Without a driver all collector values are emptied in the user's hive, and the next
        // load() falls back to the machine's collector if there is one. A collector that was
        // loaded from the machine's hive becomes the user's own here.
        const bool with = !clip(c.driver).empty();
        auto code = [&](const std::vector<Choice>& list, const std::string& shown) {
            auto v = code_of(list, shown);
            return with && v ? std::to_string(*v) : std::string();
        };
        w.write(HKCU, key, "Driver", with ? clip(c.driver) : "");
        w.write(HKCU, key, "Port", with ? std::to_string(c.port) : "");
        w.write(HKCU, key, "UseTranceiver", with ? std::to_string(c.transceiver) : "");
        w.write(HKCU, key, "Protocol", code(collector_protocols(), c.protocol));
        w.write(HKCU, key, "BaudRate", code(collector_speeds(), c.baud_rate));
        w.write(HKCU, key, "Parity", code(collector_parities(), c.parity));
        w.write(HKCU, key, "DataBits", code(collector_data_bits(), c.data_bits));
        w.write(HKCU, key, "StopBits", code(collector_stop_bits(), c.stop_bits));
    }
    // Machine-wide: written only when changed (it needs the right to write the machine's hive).
    w.put(HKLM, sub("Wspólne"), "PracaTerminalowa", std::to_string(now.terminal_work), now.terminal_work != was.terminal_work);
    w.write(HKCU, sub("ExcelApp"), "ArkuszKalkulacyjny", std::to_string(now.spreadsheet));
    w.setting(kStoreApplication, "RejestrVat", "NazwaRejVat", now.vat_register, now.vat_register != was.vat_register);
    w.setting(kStoreApplication, "RejestrVat", "KatalogDocelowyEksportuComma", now.export_folder,
              now.export_folder != was.export_folder);
    // The proxy; its password protected for this user.
    {
        w.write(HKCU, kProxyKey, "Address", clip(now.proxy.address));
        w.write(HKCU, kProxyKey, "Port", std::to_string(now.proxy.port));
        w.write(HKCU, kProxyKey, "User", clip(now.proxy.user));
        std::string plain;
        // The kind is taken from the store at this moment, because Settings holds just the
        // readable text and not how it was kept.
        const Password kind = classify(raw(HKCU, kProxyKey, "Password"), plain);
        const bool changed = now.proxy.password != was.proxy.password;
        // A password kept in the clear is written again in protected form even if nobody edited
        // it; an unedited protected or unreadable one is not touched.
        if (changed || kind == Password::InClear) {
            std::string stored;
            if (!now.proxy.password.empty()) {
                try {
                    stored = base64(store::protect(os::as_bytes(now.proxy.password)));
                } catch (const store::StoreError& e) {
                    // fail() also turns the write below into a no-op, so a password that could not
                    // be protected does not replace the stored one with empty text.
                    w.fail(e.file());
                }
            }
            // An edit that clears the password stores empty text, which classify() then reports as
            // Absent.
            w.write(HKCU, kProxyKey, "Password", stored);
        }
    }
    w.write(HKCU, sub("JezykStartowy"), "JezykStartowy", now.startup_phrases);
    return w.ok();
}

std::vector<LONG> serial_ports() {
    std::vector<LONG> ports;
    std::vector<store::RegValue> values;
    try {
        values = store::values(Hive::LocalMachine, "hardware\\devicemap\\serialcomm");
    } catch (const store::StoreError&) {
        // An unreadable port map gives an empty list, and the caller gets no message.
        return ports;
    }
    // Walks the values from last to first, and the list keeps that order; it is not sorted by
    // number.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        const std::string name = text::upper(clip(it->text()));
        // Needs at least one character after "COM". What follows must be digits alone, so "COM3"
        // passes while "COM" and "COM3A" are skipped.
        if (name.rfind("COM", 0) != 0 || name.size() < 4) continue;
        const std::string digits = name.substr(3);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const LONG n = number(digits);
        // Offers ports 1 to 8, each once: "COM12" is left out, and so is a second value naming the
        // same port.
        if (n >= 1 && n <= 8 && std::find(ports.begin(), ports.end(), n) == ports.end()) ports.push_back(n);
    }
    return ports;
}

// nullopt means that a password is stored but cannot be read for this user; no stored password
// gives empty text. A caller has to keep the two apart, since an empty password is a valid answer
// here.
std::optional<std::string> proxy_password() {
    std::string plain;
    switch (classify(raw(HKCU, kProxyKey, "Password"), plain)) {
        case Password::Unreadable: return std::nullopt;
        default: return plain;
    }
}

}  // namespace yeb::config::workstation
