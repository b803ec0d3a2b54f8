// Series of a definition: the series a document kind may use at a node, with the split
// between series for ordinary documents and for corrections, and the series two nodes
// share outside branch databases. They only append to the caller's list.
#pragma once

#include "platform/exports/types.hpp"
#include "procs/docdefs/definition_types.hpp"

namespace yeb::docdefs {

// A negative kind turns the correction rule off; its absolute value is the kind.
LONG DokSerieWezla(LONG typDokumentu, LONG frsId, T_G_SPR_QSERIE& wynik);
LONG DokWczytajSerie(LONG typDokumentu, LONG frsId, LONG frsIdW, T_G_SPR_QSERIE& wynik);

}  // namespace yeb::docdefs
