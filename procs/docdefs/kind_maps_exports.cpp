// Exports of the kind maps of document definitions.
#include "platform/exports/registry.hpp"
#include "procs/docdefs/kind_maps.hpp"

using namespace yeb::docdefs;

YEB_EXPORT("YEB_PROC", "DOKMAPTYPDOKUMENTU@FSOLOL", DokMapTypDokumentu)
YEB_EXPORT("YEB_PROC", "DOKMAPTYPDOKUMENTUSERIE@FLOLOL", DokMapTypDokumentuSerie)
YEB_EXPORT("YEB_PROC", "DOKMAPTYPDOKUMENTURODZAJEKONTRAHENTOW@FL", DokMapTypDokumentuRodzajeKontrahentow)
YEB_EXPORT("YEB_PROC", "DOKMAPTYPDOKUMENTUKWOTYSAD@FL", DokMapTypDokumentuKwotySAD)
YEB_EXPORT("YEB_PROC", "DOKMAPTYPDOKUMENTUATRYBUTY@FL", DokMapTypDokumentuAtrybuty)
