/*
 * Describes the system tables: numbered settings, module sessions, recorded messages and the run
 * history. The first two are keyed by numbers the definition does not mark as assigned on insert;
 * messages and history name their id column as the last argument for that purpose. Definitions are
 * built once and shared by reference.
 */
#include "platform/dictionary/system_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(SystemYebRec) {
    using R = SystemYebRec;
    static const TableDef d("SYSTEMYEB", "SYS", {C(R, SYS_Numer), C(R, SYS_Wartosc, 255)},
                            {Key{"Primary", {"SYS_Numer"}, true}});
    return d;
}

YEB_TABLE(SesjeRec) {
    using R = SesjeRec;
    // The Aktywne key is not unique, since one operator may run the same module in several
    // sessions. Its leading column is SES_Aktywna, so a scan can take one activity value first,
    // then narrow by module and operator.
    static const TableDef d("Sesje", "SES",
                            {C(R, SES_SesjaID), C(R, SES_Aktywna), C(R, SES_OpeIdent, 8), C(R, SES_Modul, 40),
                             C(R, SES_Komputer, 40), C(R, SES_Okno), C(R, SES_Wersja, 20), C(R, SES_Start),
                             C(R, SES_Stop), C(R, SES_SpidPliku), C(R, SES_SpidADO), C(R, SES_Jezyk, 2),
                             C(R, SES_CentrumId)},
                            {Key{"Primary", {"SES_SesjaID"}, true},
                             Key{"Aktywne", {"SES_Aktywna", "SES_Modul", "SES_OpeIdent"}, false}});
    return d;
}

YEB_TABLE(KomunikatyRec) {
    using R = KomunikatyRec;
    // Kom_Obraz is described by name only, because the record has no member to bind; reading a
    // record therefore does not fill in the picture. Kom_Id is the one 64-bit id in these tables.
    static const TableDef d("Komunikaty", "Kom",
                            {C(R, Kom_Id), C(R, Kom_Rodzaj), C(R, Kom_Numer), C(R, Kom_Tresc, 2000),
                             C(R, Kom_TrescDodatkowa, 2000), C(R, Kom_Sciezka, 512), db::stream_col("Kom_Obraz"),
                             C(R, Kom_Rozmiar)},
                            {Key{"Primary", {"Kom_Id"}, true}}, "Kom_Id");
    return d;
}

YEB_TABLE(HistoriaUruchomienRec) {
    using R = HistoriaUruchomienRec;
    // HtU_Id is the only key, so the definition offers none for searching the history by operator,
    // object or time.
    static const TableDef d("HistoriaUruchomien", "HtU",
                            {C(R, HtU_Id), C(R, HtU_Element), C(R, HtU_ZrodloId), C(R, HtU_WydrukId),
                             C(R, HtU_FormatId), C(R, HtU_Wydruk, 256), C(R, HtU_Nazwa, 256), C(R, HtU_Obiekt, 51),
                             C(R, HtU_TS), C(R, HtU_CzasOperacji), C(R, HtU_Akcja), C(R, HtU_Procedura, 50),
                             C(R, HtU_Filtr, 512), C(R, HtU_OpeNumer), C(R, HtU_GidTyp), C(R, HtU_GidFirma),
                             C(R, HtU_GidNumer), C(R, HtU_GidLp)},
                            {Key{"Primary", {"HtU_Id"}, true}}, "HtU_Id");
    return d;
}

#undef C

}  // namespace yeb::dict
