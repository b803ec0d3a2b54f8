// Exports of the centres of documents.
#include "procs/exports.hpp"
#include "procs/docdefs/centres.hpp"

using namespace yeb::docdefs;

YEB_PROC_EXPORT("DOKCENTRUMBIEZACE@FOL", DokCentrumBiezace)
YEB_PROC_EXPORT("DOKCENTRAWSPOLNE@FOLOSB", DokCentraWspolne)
YEB_PROC_EXPORT("DOKSPRAWDZDRZEWO@FSBSB", DokSprawdzDrzewo)
