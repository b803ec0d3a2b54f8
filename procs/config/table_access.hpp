// Small helpers the configuration procedures share: the failure code of the last table
// step, and keying a StaKonfig row from a workstation GID.
#pragma once

#include <functional>
#include <string>

#include "platform/db/session.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/exports/types.hpp"
#include "shared/tgid.hpp"

namespace yeb::config::detail {

// The code a writer answers when its frame refused: nothing was opened, nothing written.
inline constexpr LONG kNotStarted = db::kErrNotOpen;

// The runtime code of the step that just failed, never 0.
inline LONG failure_code() {
    const std::int32_t c = db::ERRORCODE();
    return c != 0 ? c : db::kErrDriver;
}

// The driver's message of the last failure, or the runtime's text when there is none.
inline std::string error_text() {
    std::string t = db::FILEERROR();
    return t.empty() ? db::FERROR() : t;
}

// The first 12 bytes from the GID, then the line and the number.
inline void key_workstation_row(dict::StaKonfigRec& r, const shared::TGID& ws, SHORT lp, SHORT numer) {
    r.StK_StaTyp = ws.GIDTyp;
    r.StK_StaFirma = ws.GIDFirma;
    r.StK_StaNumer = ws.GIDNumer;
    r.StK_Lp = lp;
    r.StK_Numer = numer;
}

// Test hook: runs on the calling thread after the reader missed a variable and before it
// inserts the row, so a test can let another connection create it in between.
void set_before_create_hook(std::function<void()> hook);

}  // namespace yeb::config::detail
