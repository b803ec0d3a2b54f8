// Configuration variables: short texts (up to 512 characters) in `Konfig`, keyed by number
// and line, company-wide with an optional per-workstation value in `StaKonfig`, and the
// process-wide caches KONC and SKONC that answer reads once KONFIG_CACHE_INIT has run.
//
// Reading a missing variable creates it with the caller's default. Every procedure runs on
// the calling thread's tables and connection; the caches are shared and locked. A
// workstation is passed as its 12-byte TGID in a STRING; blank means company-wide.
// Expects: an open database on the thread (or the main one), the configuration group's
// `StanowiskoGID` for this computer's workstation.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::config {

inline constexpr std::size_t kValueWidth = 512;        // Kon_Wartosc, StK_Wartosc
inline constexpr std::size_t kDescriptionWidth = 255;  // Kon_Opis

// ---- company level (Konfig) ----

// The value of (numer, lp), or of a workstation's override; "" when the tables cannot be
// opened or the procedure frame refuses.
std::string Pobierz_Zmienna_Konfig(const std::string& stanowisko, SHORT numer, SHORT lp,
                                   const std::string& domyslna, const std::string& opis);
// 0 written; otherwise the table error code (a missing row is not created).
LONG Ustaw_zmienna_konfig(SHORT numer, SHORT lp, std::string wartosc);
LONG Ustaw_status_zmiennej_konfig(SHORT numer, SHORT lp, BYTE status);
// Records the value at line 0, creating the row when missing; `system` omitted clears the
// override mark, given it stores system + 1. A failure shows message 7002.
void NAGRAJZMIENNA(LONG numer, Untyped wartosc, std::optional<BYTE> system);

// ---- caches ----

// Rebuilds KONC from every Konfig row and SKONC from this computer's StaKonfig rows.
void Konfig_Cache_init();
// Back to reading the tables every time.
void KONFIG_CACHE_RELEASE();

// ---- workstation level (StaKonfig) ----

// This computer's value of an existing variable; the variable becomes overridable.
// 0 written; otherwise the error code of the step that failed.
LONG Ustaw_zmienna_StaKonfig(SHORT numer, SHORT lp, std::string wartosc);
// Gives the workstation its own rows of the overridable variables (numer / lp 0 = all),
// copied from the company values; rows it already has stay.
void dodaj_konfig_do_stanowiska(SHORT numer, SHORT lp, std::string stanowisko);
// The workstation's row of `numer` into `wartosc`, whatever its state; a missing row is
// added as a placeholder holding `domyslna` and `wartosc` is left as it was.
void POBIERZZMIENNASTAKONFIG(std::string stanowisko, LONG numer, Untyped& wartosc,
                             std::string domyslna);

}  // namespace yeb::config
