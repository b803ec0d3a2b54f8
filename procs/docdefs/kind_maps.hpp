// Kind maps: the kind under which (a part of) a document's definition is kept, from the
// document's kind, its source kind and its sub-kind. Each map opens its procedure frame; a
// refused frame gives 0.
//
// Expects: the queue of defined document kinds filled by its loader (set_defined_kinds).
#pragma once

#include <optional>
#include <set>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

LONG DokMapTypDokumentu(SHORT GIDTyp, std::optional<LONG> zrodlo, std::optional<LONG> podtyp);
LONG DokMapTypDokumentuSerie(LONG GIDTyp, std::optional<LONG> zrodlo, std::optional<LONG> podtyp);
LONG DokMapTypDokumentuRodzajeKontrahentow(LONG kind);
LONG DokMapTypDokumentuKwotySAD(LONG kind);
LONG DokMapTypDokumentuAtrybuty(LONG kind);
LONG DokMapTypDokumentuPrawa(LONG kind);
LONG DokMapTypDokumentuMagazyny(LONG kind);
LONG DokMapTypDokumentuZmienne(LONG kind);

// g_adm_qDokumentyDefiniowane: the kinds that have a document definition.
void set_defined_kinds(std::set<LONG> kinds);
bool kind_is_defined(LONG kind);
std::set<LONG> defined_kinds_copy();

}  // namespace yeb::docdefs
