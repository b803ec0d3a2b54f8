// The exported procedures of the free-number module under their decorated names.
#include "platform/exports/registry.hpp"
#include "procs/numbering/free_numbers.hpp"

namespace w = yeb::numbering::WOL2;

YEB_EXPORT("YEB_PROC", "WOL::PROPONUJNUMER@FSSBLLL", w::ProponujNumer)
YEB_EXPORT("YEB_PROC", "WOL::PROPONUJNUMERZWOLNYCH@FSSBLLL", w::ProponujNumerZWolnych)
YEB_EXPORT("YEB_PROC", "WOL::PROPONUJNUMERZPLIKU@FS", w::ProponujNumerZPliku)
YEB_EXPORT("YEB_PROC", "WOL::AUTONUMERUJ@FSOS", w::Autonumeruj)
YEB_EXPORT("YEB_PROC", "WOL::USUNZWOLNYCH@FLSSBLLLL", w::UsunZWolnych)
YEB_EXPORT("YEB_PROC", "WOL::NUMERDOWOLNYCH@FLSSBLLLLL", w::NumerDoWolnych)
YEB_EXPORT("YEB_PROC", "WOL::NUMERDOWOLNYCH_OLD@FLSSBLLLLL", w::NumerDoWolnych_Old)
YEB_EXPORT("YEB_PROC", "WOL::SEMAFOR@FSSB", w::Semafor)
YEB_EXPORT("YEB_PROC", "WOL::ZMIENDATE@FLSSBLLLLL", w::ZmienDate)
YEB_EXPORT("YEB_PROC", "WOL::ZMIENMAGAZYN@FLSSBLLLLLL", w::ZmienMagazyn)
YEB_EXPORT("YEB_PROC", "WOL::ZMIENNUMER@FLSSBLLLLL", w::ZmienNumer)
YEB_EXPORT("YEB_PROC", "WOL::ZMIENSERIE@FLSSBSBLLLL", w::ZmienSerie)
