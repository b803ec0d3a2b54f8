// Exports of the kind maps of document definitions.
#include "procs/exports.hpp"
#include "procs/docdefs/kind_maps.hpp"

using namespace yeb::docdefs;

// Binds each listed kind map to the external name that callers look it up by; the string and the
// function beside it must change together, parameter list included.
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTU@FSOLOL", DokMapTypDokumentu)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTUSERIE@FLOLOL", DokMapTypDokumentuSerie)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTURODZAJEKONTRAHENTOW@FL", DokMapTypDokumentuRodzajeKontrahentow)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTUKWOTYSAD@FL", DokMapTypDokumentuKwotySAD)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTUATRYBUTY@FL", DokMapTypDokumentuAtrybuty)
