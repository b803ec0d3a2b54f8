// The login of the retail module kinds (RodzajAplikacji 0x40000000 or 0x800000): the
// same arguments and results as Logowanie_UstalUsera (login.hpp), a short window for a
// point-of-sale keyboard, an 8-character ident and a 16-character password, no login by
// a typed account, and G_SOPEPASS left as it was.
#pragma once

#include <optional>

#include "platform/exports/types.hpp"

namespace yeb::login {

inline constexpr LONG kRetailKindA = 0x40000000;
inline constexpr LONG kRetailKindB = 0x800000;
inline bool is_retail_kind(LONG rodzaj) { return rodzaj == kRetailKindA || rodzaj == kRetailKindB; }

LONG Logowanie_UstalUsera_DETAL(CString& oper, CString& haslo, std::optional<LONG> handed_over,
                                std::optional<LONG> as_mode, std::optional<SHORT> batch);

}  // namespace yeb::login
