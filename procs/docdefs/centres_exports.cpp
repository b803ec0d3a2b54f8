// Exports of the centres of documents.
#include "platform/exports/registry.hpp"
#include "procs/docdefs/centres.hpp"

using namespace yeb::docdefs;

YEB_EXPORT("YEB_PROC", "DOKCENTRUMBIEZACE@FOL", DokCentrumBiezace)
YEB_EXPORT("YEB_PROC", "DOKCENTRAWSPOLNE@FOLOSB", DokCentraWspolne)
YEB_EXPORT("YEB_PROC", "DOKSPRAWDZDRZEWO@FSBSB", DokSprawdzDrzewo)
