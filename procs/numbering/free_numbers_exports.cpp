// The exported procedures of the free-number module under their decorated names.
#include "procs/exports.hpp"
#include "procs/numbering/free_numbers.hpp"

namespace w = yeb::numbering::WOL2;

// Binds each exported name to its function in WOL2. The older family registers its procedures with
// a single colon after WOL and these have two, so same-named ones such as ZMIENNUMER stay apart.
// NUMERDOWOLNYCH and its _OLD twin share one suffix after the @, so only the name separates them.
YEB_PROC_EXPORT("WOL::PROPONUJNUMER@FSSBLLL", w::ProponujNumer)
YEB_PROC_EXPORT("WOL::PROPONUJNUMERZWOLNYCH@FSSBLLL", w::ProponujNumerZWolnych)
YEB_PROC_EXPORT("WOL::PROPONUJNUMERZPLIKU@FS", w::ProponujNumerZPliku)
YEB_PROC_EXPORT("WOL::AUTONUMERUJ@FSOS", w::Autonumeruj)
YEB_PROC_EXPORT("WOL::USUNZWOLNYCH@FLSSBLLLL", w::UsunZWolnych)
YEB_PROC_EXPORT("WOL::NUMERDOWOLNYCH@FLSSBLLLLL", w::NumerDoWolnych)
YEB_PROC_EXPORT("WOL::NUMERDOWOLNYCH_OLD@FLSSBLLLLL", w::NumerDoWolnych_Old)
YEB_PROC_EXPORT("WOL::SEMAFOR@FSSB", w::Semafor)
YEB_PROC_EXPORT("WOL::ZMIENDATE@FLSSBLLLLL", w::ZmienDate)
YEB_PROC_EXPORT("WOL::ZMIENMAGAZYN@FLSSBLLLLLL", w::ZmienMagazyn)
YEB_PROC_EXPORT("WOL::ZMIENNUMER@FLSSBLLLLL", w::ZmienNumer)
YEB_PROC_EXPORT("WOL::ZMIENSERIE@FLSSBSBLLLL", w::ZmienSerie)
