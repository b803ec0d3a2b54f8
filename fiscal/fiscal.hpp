// libyeb_fis, the fiscal printer library: what it offers to C++ callers of the process
// (the exports themselves are reached through `yeb_fis_exports`). The receipt, report,
// drawer and display procedures and the VAT table are declared in receipts.hpp,
// reports.hpp, drawer_display.hpp and vat_table.hpp.
//
// - The driver-object procedures (the `DF` family) and the initialisation procedures, as
//   C++ functions under their export names.
// - G_QTSTEROWNIKIDF, the queue of supported drivers.
// - The printer's VAT table is read from Nazwy (kind 2672) at the first initialisation;
//   a test may put a source of its own in its place (set_vat_table_source).
// - The library expects libyeb_proc beside it (configuration variables, the
//   configuration group) and the platform's registry, COM stand-in and message service.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "shared/fiscal_driver.hpp"

namespace yeb::fis {

inline constexpr std::string_view kDriverProgId = fiscal_driver::kProgId;

using G_QTSTEROWNIKIDF = fiscal_driver::G_QTSTEROWNIKIDF;

// --- initialisation and status ---------------------------------------------------
BYTE DF_FISKALNY(CString* message);
BYTE DF_FISKALNY_BEZRAPORTOW(CString* message);
BYTE DFUSTAWPARAMETRY(BYTE with_reports, CString* unused);
BYTE DF_ZALOGUJ(CString& station, CString& op);

// --- the driver object ------------------------------------------------------------
BYTE DFNOWYPARAGON(const std::string& text, std::optional<std::string> id);
BYTE DFDODAJPOZYCJE(const std::string& name, const std::string& quantity, const std::string& unit,
                    const std::string& price, const std::string& vat, const std::string& value,
                    std::optional<std::string> discount);
BYTE DFDODAJPLATNOSC(const std::string& printer_form, const std::string& amount,
                     const std::string& form);
BYTE DFZAMKNIJPARAGON(const std::string& total);
BYTE DFZWROCKAUCJE(const std::string& number1, const std::string& number2, const std::string& amount);
BYTE DFDODAJKAUCJE(const std::string& number1, const std::string& number2, const std::string& amount);
void DFANULUJPARAGON();
LONG DFPOBIERZNUMEROSTATNIEGOPARAGONU();
LONG DFPOBIERZNUMEROSTATNIEJFAKTURY();
LONG DFPOBIERZNUMEROSTATNIEGORAPORTUDOBOWEGO();
BYTE DFZALOGUJ(CString& station, CString& op);
BYTE DFSPRAWDZDRUKARKE();
BYTE DFWYKONAJRAPORTDOBOWY();
BYTE DFWYKONAJRAPORTOKRESOWY(const std::string& from, const std::string& to);
void DFOTWORZSZUFLADE();
std::string DFZWROCNRUNIKATOWYDRUKARKI();
BYTE DFPOBIERZKOLEJKESTEROWNIKOW(G_QTSTEROWNIKIDF& queue, BYTE with_terminals);

// --- the VAT table ----------------------------------------------------------------
// The answer of a source: the table could not be read at all, or the `Naz_Opis` of the
// first matching row (nullopt when there is none).
struct VatTableLookup {
    bool readable = false;
    std::optional<std::string> letters;
};
// kind 1 = driver-object printer (Naz_GIDNumer 1), 0 = legacy; name as GetVatTable gives it.
using VatTableSource = std::function<VatTableLookup(BYTE kind, std::string_view name)>;
void set_vat_table_source(VatTableSource source);  // empty: the Nazwy table

// --- tests ------------------------------------------------------------------------
// The module state back to that of a freshly loaded library.
void reset_library_state();

}  // namespace yeb::fis
