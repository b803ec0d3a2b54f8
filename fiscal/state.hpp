// The library's module state (one per process), its lock, the gates that every printer
// procedure passes, and the driver session that spans one receipt.
//
// The state is guarded by one recursive lock: every exported procedure holds it for its
// whole run (StateLock), so that two threads never see it half changed. Internal
// functions below expect the lock held.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/backend.hpp"
#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"
#include "platform/os/dynlib.hpp"

namespace yeb::fis {

// StanSterownika values.
inline constexpr BYTE kNotInitialised = 0;
inline constexpr BYTE kParametersRead = 1;
inline constexpr BYTE kReady = 2;
inline constexpr BYTE kSessionOpen = 255;

// Result codes shared by the printer procedures.
inline constexpr BYTE kDone = 0;
inline constexpr BYTE kNotActive = 1;
inline constexpr BYTE kWrongState = 2;
// ... and those of the receipt procedures.
inline constexpr BYTE kOpenRefused = 3;         // also: a payment refused, a blank VAT letter
inline constexpr BYTE kRefused = 4;             // a line, deposit, payment form or close refused
inline constexpr BYTE kVatOutOfRange = 5;       // also: a close refused with driver code 5 or 9
inline constexpr BYTE kNotOnThisBackEnd = 255;  // the close with texts on the driver object

struct RaportKolejka {
    BYTE NR = 0;
    std::string NAZWA;  // STRING(30)
    BYTE TYP = 0;       // 1 = a period report
};

struct StanBibliotekiFiskalnej {
    BYTE TrybObiektowy = 0;
    BYTE StanSterownika = kNotInitialised;
    BYTE ZapamietanyStanSterownika = kNotInitialised;
    BYTE DrukarkaSkonfigurowana = 0;
    BYTE DrukarkaAktywna = 0;
    LONG DataFiskalizacji = 0;
    BYTE DataFiskalizacjiOsiagnieta = 0;
    ULONG StatusDrukarki = 0;
    BYTE TrybDemo = 0;
    BYTE WyswietlaczTekstowy = 0;
    BYTE RodzajWyswietlacza = 0;
    BYTE SzerokoscWyswietlacza = 0;
    std::string SciezkaSterownika;         // STRING(128)
    std::string TypDrukarki;               // STRING(20)
    std::string NazwaDrukarki;             // CSTRING(255)
    std::string NazwaWyswietlanaDrukarki;  // CSTRING(255)
    std::string TabelaVAT;                 // STRING(255)
    std::vector<RaportKolejka> ListaRaportow;
    std::optional<os::Library> BibliotekaSesji;
    com::Instance ObiektSesji;
    // The back-end the last initialisation chose by TrybObiektowy.
    const Backend* backend = &legacy_backend();
};

std::recursive_mutex& state_mutex();
using StateLock = std::unique_lock<std::recursive_mutex>;
inline StateLock lock_state() { return StateLock(state_mutex()); }

// The state; the lock must be held.
StanBibliotekiFiskalnej& state();

// Back to the state of a freshly loaded library (tests); releases what a session holds.
void reset_state();

// The back-end in force; the lock must be held.
inline const Backend& backend() {
    return *state().backend;
}

// DataFiskalizacjiOsiagnieta from DataFiskalizacji and today.
void compute_date_reached();

// --- gates --------------------------------------------------------------------------
enum class StateTest { OutsideReceipt, InsideReceipt };
// kDone when the procedure may run, else its refusal code (kNotActive, kWrongState).
BYTE gate(StateTest test);
// A cancel may run when the printer is active or a session is open: an initialisation
// made inside a receipt may have marked the printer inactive, and the session must
// still be ended without a restart.
bool may_cancel();

// --- driver session -----------------------------------------------------------------
void OtworzSterownik();
// Ends the session: back to the saved state, every hold of the session released (the
// library load and the session object alike, whichever back-end is now in force).
void ZwolnijSterownik();

}  // namespace yeb::fis
