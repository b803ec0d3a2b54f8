// What the fiscal settings windows ask of the fiscal printer and its driver object: the
// list of supported drivers (through the fiscal library), a model's ports and speeds (from
// the driver object itself), the flow-control choices, and the driver configuration text
// "port=...,baudrate=...,handshake=..." with its splitter ROZBIJKONFIGURACJESTEROWNIKA.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/call.hpp"
#include "platform/exports/types.hpp"
#include "shared/fiscal_driver.hpp"

namespace yeb::config {

inline constexpr const char* kDriverObjectKey = "Software\\YEB\\DFiskalne";
inline constexpr const char* kLegacyFiscalKey = "Software\\YEB\\Fiskalne";
inline constexpr std::string_view kNetworkDriverName = "velmora:msp:networkdriver";

// The fiscal library's export table, loaded by absolute path from this library's folder;
// nullopt when it cannot be loaded (tried again at the next call).
std::optional<exports::ExportTable> fiscal_library();

// One flow-control choice: the text shown (translated) and the code stored.
struct FlowControl {
    std::string shown;
    std::string code;
};
// "Ustawienia systemowe"/System, Xon/Xoff, RTS, RTS i Xon/Xoff, "Brak"/None, in that order.
std::vector<FlowControl> flow_controls();
// The choice with this code; the first ("Ustawienia systemowe") when none has it.
const FlowControl& flow_control_of(const std::vector<FlowControl>& list, std::string_view code);

// DFPOBIERZKOLEJKESTEROWNIKOW of the fiscal library; empty when the library cannot be
// loaded (the library itself reports a driver object it cannot create).
fiscal_driver::G_QTSTEROWNIKIDF fiscal_driver_list(bool with_terminals);
// The driver name of a display name in the list; nullopt when it is not there.
std::optional<std::string> driver_of(const fiscal_driver::G_QTSTEROWNIKIDF& list, std::string_view display);

// The driver object's ports ("ZwrocObslugiwanePorty") and speeds ("ZwrocPredkosciPortow")
// of a driver, each answer split at ";". `ports` is asked only when wanted. nullopt when
// the object could not be created or gave none; a COM failure of the creation or of a
// call shows message 30416 ("<number> <description>").
struct ModelParameters {
    std::vector<std::string> ports;  // each cut to 20 characters
    std::vector<LONG> speeds;
};
std::optional<ModelParameters> model_parameters(const std::string& driver, bool with_ports);

// "port=COM2,baudrate=9600,handshake=XOnXOff": each part only when it is not empty (a
// speed of 0 is left out), "," only between parts.
std::string driver_configuration(std::string_view port, LONG speed, std::string_view handshake);

// The value after the first occurrence of `klucz` up to the next "," (or the end); empty
// when the key does not occur.
std::string ROZBIJKONFIGURACJESTEROWNIKA(std::string klucz, std::string konfiguracja);

}  // namespace yeb::config
