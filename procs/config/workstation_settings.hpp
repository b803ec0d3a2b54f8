// Everything that belongs to one computer (or one user on it) rather than to the company:
// registry values, settings-store keys and the known databases, loaded into one struct and
// saved from it, group by group in a fixed order, with their defaults and read-from rules
// (the legacy fiscal driver and the data collector from HKEY_CURRENT_USER when their
// `Driver` is set there, else from HKEY_LOCAL_MACHINE; always written to the current user).
//
// Loading writes back the defaults the readers rely on when they are missing (DrukujKaucje
// and DlaTowaruWysylaj of both fiscal keys, DrukujNumerNIP). Saving writes what the
// operator set; a value he did not change is written back exactly as it was read (nothing
// when it was missing), so no form is lost on the way (COM12, an XML size of 0, a stored
// password that cannot be read). A start or stop command longer than 200 characters is
// refused before anything is written.
//
// The proxy password is kept protected for the current user (store::protect, base64 text):
// proxy_password() is how the other modules read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::config::workstation {

inline constexpr const char* kRoot = "Software\\YEB\\YEBQZ";
inline constexpr const char* kCollectorKey = "Software\\YEB\\Kolektory";
inline constexpr const char* kProxyKey = "Software\\YEB\\Proxy";
inline constexpr std::size_t kCommandLineLimit = 200;

// One choice of a collector list: the text shown and the code stored.
struct Choice {
    const char* shown;
    LONG code;
};
const std::vector<Choice>& collector_protocols();
const std::vector<Choice>& collector_speeds();
const std::vector<Choice>& collector_parities();
const std::vector<Choice>& collector_data_bits();
const std::vector<Choice>& collector_stop_bits();

struct Collector {
    std::string driver;  // lower case
    LONG port = 0;
    BYTE transceiver = 0;
    // The shown texts of the five lists; empty when the stored code is none of theirs.
    std::string protocol, baud_rate, parity, data_bits, stop_bits;
    bool operator==(const Collector&) const = default;
};

struct LegacyFiscal {
    std::string driver;  // lower case
    LONG port = 0;       // the digit after "COM"
    BYTE receipt_number = 0, operator_mark = 0, no_start_info = 0, deposits = 1, show_items = 0;
    std::string till;    // NumerKasy, 10 characters
    LONG item_id = 1;    // DlaTowaruWysylaj 1-4
    bool operator==(const LegacyFiscal&) const = default;
};

struct DriverObject {
    BYTE posnet = 0, network = 0, receipt_number = 0, operator_mark = 0, no_start_info = 0, show_items = 0, demo = 0,
         deposits = 1, payments = 0, discounts = 0;
    std::string model;      // NazwaWyswietlana
    std::string driver;     // Nazwa
    std::string port, speed, handshake;  // the parts of Konfiguracja
    std::string station;    // Stanowisko
    std::string print_nip;  // DrukujNumerNIP, as text
    LONG item_id = 1;       // DlaTowaruWysylaj2
    bool operator==(const DriverObject&) const = default;
};

struct Prints {
    std::string kalvor, crystal, xpt = "notepad.exe";
    bool crystal_on = true;
    num::Decimal xml_mb = num::Decimal::from_units(400, 2);  // megabytes, 2 places
    BYTE cache_on = 0, app_filter = 0, preview = 0, txt_terminal = 0, chart_negative = 0;
    LONG cache_max = 0, print_mode = 0, chart_wait = 0;
    bool reports_dsn = false;
    bool operator==(const Prints&) const = default;
};

struct Folders {
    std::string exported, to_import, imported, network_service;  // Wyciagi
    std::string edi_out, edi_in, edi_pattern;                     // Dramo
    BYTE edi_move = 0;
    std::string customs, schemes_export, schemes_import;
    bool operator==(const Folders&) const = default;
};

struct Proxy {
    std::string address, user, password;  // the password in the clear, in memory only
    LONG port = 0;
    bool operator==(const Proxy&) const = default;
};

struct Settings {
    Collector collector;
    LegacyFiscal fiscal;
    DriverObject device;
    bool ask_database = true;
    std::string default_database;
    std::vector<std::string> databases;
    std::string autostart, autostop;  // lines joined by "\r\n"
    Prints prints;
    Folders folders;
    BYTE terminal_work = 0;
    LONG spreadsheet = 0;
    std::string vat_register = "DAZEZ", export_folder = "C:\\";
    Proxy proxy;
    std::string startup_phrases;
    bool operator==(const Settings&) const = default;
};

// What the legacy driver reported just before the save (FP_DRIVERINFO); nullopt when it
// did not answer.
struct DriverInfo {
    std::string name, version, type;
};

// Every group in the window's order of loading.
Settings load();

// Every group in the window's order of saving. `loaded` is what load() gave, `now` what the
// operator made of it. false, after a message, when refused (nothing written) or when a
// write failed (the groups before it are written).
bool save(const Settings& now, const Settings& loaded, const std::optional<DriverInfo>& driver);

// The serial ports COM1..COM8 present on the computer (HKEY_LOCAL_MACHINE
// hardware\devicemap\serialcomm), each once, in the order listed from the last value to the
// first. A port past COM8 (COM12) is not one of them.
std::vector<LONG> serial_ports();

// The proxy password as the other modules read it: unprotected for the current user;
// empty when there is none, nullopt when the stored value cannot be read by this user.
std::optional<std::string> proxy_password();

// The collector lists' code of a shown text; nullopt when it is none of theirs.
std::optional<LONG> code_of(const std::vector<Choice>& list, const std::string& shown);

}  // namespace yeb::config::workstation
