// Document definitions at a node: the node whose own definition applies to a kind, laying a
// definition's settings over the calling thread's configuration block and putting them back,
// one setting by name, and releasing the definition caches.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/docdefs/definition_types.hpp"

namespace yeb::docdefs {

// The kinds that keep no definition of their own: their documents take kind 0's.
bool kind_without_definition(LONG kind);
// Not in the defined kinds, or one of the kinds without a definition.
bool kind_undefined(LONG kind);

LONG DokWezelRzeczywistyDok(LONG frsId, SHORT GIDTyp);
void DokWezelRzeczywistyMag();
LONG DokWczytajZmienne(LONG typDokumentu, LONG frsId, LONG frsIdW, GrupaDefinicjiDokumentow& zapamietane,
                       MozliweMagazynyQueue& magazyny, std::optional<LONG> unused);
std::string DokOdczytajZmienna(LONG typDokumentu, LONG frsId, LONG frsIdW, std::string nazwa,
                               std::optional<Untyped> domyslna);
void ZwolnijKolejkiDefinicjiDok();

}  // namespace yeb::docdefs
