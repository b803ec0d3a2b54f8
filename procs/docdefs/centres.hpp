// Centres of documents: the current centre as text, the centres at and below a centre as a
// list or SQL condition, and the walk up the centre tree. They read the centres cache
// (g_adm_qCentra) and the configuration group and write nothing.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

// The centre id (omitted or 0: CentrumId) as text, blank-padded to 255 characters.
std::string DokCentrumBiezace(std::optional<LONG> centre);
// Omitted or 0: the operator's rights centre. At most 10240 characters.
std::string DokCentraWspolne(std::optional<LONG> centre, std::optional<std::string> column);
// Steps up from `wezel` to `przodek` (0 when equal); -1 when `wezel` is not cached or
// `przodek` is not on its way up.
LONG DokSprawdzDrzewo(std::string przodek, std::string wezel);
// GrupaFrsDokumentu as its 32 bytes: the operator's centre, the document's centre and the
// kind its definition is kept under, from the header in the thread's buffer of the kind's
// table; with a source kind, the reservation's TGID or the source order's centre and kind.
std::string DOKWYPELNIJGRUPEFRS(SHORT kind, std::optional<SHORT> source);

}  // namespace yeb::docdefs
