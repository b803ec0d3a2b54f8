/*
 * Describes the run history table to the database layer, tying each column to a record field and
 * naming the key.
 */
#include "platform/dictionary/attachment_tables.hpp"

namespace yeb::dict {

using db::col;
using db::Key;
using db::TableDef;

// The field name is also turned into the column name, so renaming a field changes the SQL;
// `__VA_OPT__` adds the comma only when a width follows.
#define C(R, m, ...) col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

const TableDef& HistoriaUruchomienRec::def() {
    using R = HistoriaUruchomienRec;
    // Built on the first call and shared by later ones.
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
