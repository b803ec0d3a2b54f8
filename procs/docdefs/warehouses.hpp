// Warehouses of a definition and of a document: the warehouses a definition allows at a
// node, those a document uses, and operations on such lists (membership, comparison,
// the warehouses two definitions share). They write nothing but the caller's lists.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/docdefs/definition_types.hpp"

namespace yeb::docdefs {

// What the exports below do, without their frames, for the other definition procedures.
void append_node_warehouses(LONG typDokumentu, LONG frsId, MozliweMagazynyQueue& wynik, BYTE wlasny);
LONG compare_warehouse_lists(const MozliweMagazynyQueue& lista, const MozliweMagazynyQueue& dozwolone,
                             MozliweMagazynyQueue* wspolne);
// False when a source could not be read (its table or statement failed).
bool document_warehouses(const std::string& gid, LONG typDokumentu, LONG frsId, MozliweMagazynyQueue& wynik,
                         BYTE filtrTypuTowaru);

// Appends the definition's warehouses (node 0: every warehouse of the company).
LONG DokMagazynyWezla(LONG typDokumentu, LONG frsId, MozliweMagazynyQueue& wynik,
                      std::optional<BYTE> wlasnyWezel);
// 1 when the list holds the warehouse, by its TGID when given, else by code.
BYTE DokSprawdzMagazyn(MozliweMagazynyQueue& lista, std::optional<std::string> gid,
                       std::optional<std::string> kod);
// The position in `lista` of its first (with `wspolne`: last) warehouse missing from
// `dozwolone`, 0 when none; `wspolne` receives the common entries in `lista` order.
LONG DokPorownajDostepneMagazyny(MozliweMagazynyQueue& lista, MozliweMagazynyQueue& dozwolone,
                                 MayBeAbsent<MozliweMagazynyQueue> wspolne);
// Replaces `wynik` with the warehouses the document `gid` uses (by its items and header);
// a document of an order or reservation kind with an item without a warehouse takes the
// definition's warehouses at `frsId` too.
LONG DokMagazynyDokumentu(std::string gid, std::optional<LONG> typDokumentu, LONG frsId,
                          MozliweMagazynyQueue& wynik, std::optional<BYTE> filtrTypuTowaru);
// The definition's warehouses, narrowed by the document's node, a second definition and
// the document's own warehouses.
LONG DokWczytajMagazyny(LONG typDokumentu, LONG frsId, LONG frsIdW, MozliweMagazynyQueue& wynik,
                        std::optional<std::string> gid, std::optional<LONG> typDrugi,
                        std::optional<LONG> frsIdDrugi, std::optional<BYTE> wlasnyWezel);
LONG DokPrawoDoKonwersjiPozycji(LONG frsIdZrodla, LONG typZrodla, LONG frsIdCelu, LONG typCelu,
                                std::string& magazyn, MayBeAbsent<MozliweMagazynyQueue> wynik,
                                std::optional<LONG> unused);

}  // namespace yeb::docdefs
