/*
 * Maps two record types to their tables: binary data with its versions, and the links from that
 * data to objects. Each definition is built once, on first use, and returned by reference. A link
 * row carries the attachment's number but no version time, so it refers to the attachment as a
 * whole.
 */
#include "platform/dictionary/attachments_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// Column names come from the field names, so the two cannot drift apart.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(DaneBinarneRec) {
    using R = DaneBinarneRec;
    // DAB_Dane is listed by name alone because the record has no field for it. The archive time is
    // part of the primary key, which lets several versions share one DAB_ID; a lookup by DAB_ID
    // alone can therefore match more than one row.
    static const TableDef d("DaneBinarne", "DAB",
                            {C(R, DAB_ID), C(R, DAB_Nazwa, 99), C(R, DAB_Rozszerzenie, 31), C(R, DAB_TypId),
                             db::stream_col("DAB_Dane"), C(R, DAB_CzasArchiwizacji), C(R, DAB_Rozmiar),
                             C(R, DAB_Kod, 99), C(R, DAB_Usuwac), C(R, DAB_CzasModyfikacji), C(R, DAB_OpeNumer),
                             C(R, DAB_Archiwalny), C(R, DAB_Tlumaczenie), C(R, DAB_Jezyk), C(R, DAB_Aktywny),
                             C(R, DAB_OpisArchiwizacji, 500), C(R, DAB_PPPrawa), C(R, DAB_PKPrawa), C(R, DAB_Vendrix),
                             C(R, DAB_Varnol), C(R, DAB_Ferlin), C(R, DAB_Datrel), C(R, DAB_Quenta), C(R, DAB_DBGId),
                             C(R, DAB_Systemowa), C(R, DAB_ProcID), C(R, DAB_ZewnetrznySys), C(R, DAB_ZewnetrznyId),
                             C(R, DAB_CzasDodania), C(R, DAB_OpeNumerD), C(R, DAB_VendrixTypDanych)},
                            {Key{"Primary", {"DAB_ID", "DAB_CzasArchiwizacji"}, true},
                             Key{"Typ", {"DAB_TypId", "DAB_Nazwa"}, false}},
                            "DAB_ID");
    return d;
}

YEB_TABLE(DaneObiektyRec) {
    using R = DaneObiektyRec;
    // With DAO_ObiSubLp in the primary key, one attachment can be linked to the same object
    // several times under different sub-numbers. The second key starts from the object, to find
    // its attachments.
    static const TableDef d("DaneObiekty", "DAO",
                            {C(R, DAO_DABId), C(R, DAO_ObiTyp), C(R, DAO_ObiNumer), C(R, DAO_ObiLp),
                             C(R, DAO_Przelacznik1), C(R, DAO_Przelacznik2), C(R, DAO_Przelacznik3),
                             C(R, DAO_Przelacznik4), C(R, DAO_ObiSubLp), C(R, DAO_Pozycja), C(R, DAO_Systemowa)},
                            {Key{"Primary", {"DAO_DABId", "DAO_ObiTyp", "DAO_ObiNumer", "DAO_ObiLp", "DAO_ObiSubLp"},
                                 true},
                             Key{"Obiekt", {"DAO_ObiTyp", "DAO_ObiNumer", "DAO_ObiLp"}, false}});
    return d;
}

#undef C

}  // namespace yeb::dict
