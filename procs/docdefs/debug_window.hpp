// The definition diagnostics window ("Definiowanie dokumentów - debug"): for a document kind
// at a node it shows what the definition gives (every setting, the series, the
// warehouses), reads one setting by name and runs the three rights checks with a trace.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/docdefs/definition_types.hpp"

namespace yeb::docdefs {

void DOKDEBUG(MayBeAbsent<MozliweMagazynyQueue> magazyny, std::optional<LONG> unused,
              MayBeAbsent<T_G_SPR_QSERIE> serie, std::optional<LONG> frsId, std::optional<LONG> frsIdW,
              std::optional<LONG> typDokumentu, std::optional<std::string> gid, std::optional<LONG> stanDokumentu);

}  // namespace yeb::docdefs
