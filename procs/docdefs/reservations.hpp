// Warehouses of a reservation: the rows of RezMagazyny that say from which warehouses a
// reservation may take goods, from one warehouse named by the caller or from a list of
// allowed warehouses (the caller's, else the definition's).
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"
#include "procs/docdefs/definition_types.hpp"

namespace yeb::docdefs {

// 0 written; -1 or 1 failed (message 120 with `komunikaty`, default 1).
LONG REZMAGAZYNYDODAJ(std::string rezerwacja, std::string dokumentZrodlowy, std::string magazyn, LONG frsId,
                      LONG frsIdW, LONG typDokumentu, MayBeAbsent<MozliweMagazynyQueue> magazyny,
                      std::optional<BYTE> komunikaty);
// Replaces every row of the reservation in one transaction: a failure keeps the old rows.
LONG REZMAGAZYNYUAKTUALNIJ(std::string rezerwacja, std::string dokumentZrodlowy, std::string magazyn, LONG frsId,
                           LONG frsIdW, LONG typDokumentu, MayBeAbsent<MozliweMagazynyQueue> magazyny,
                           std::optional<BYTE> komunikaty);

}  // namespace yeb::docdefs
