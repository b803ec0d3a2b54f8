/*
 * Binds the company structure and the StaKarty records to their tables. Both carry a four-part
 * GID, but their keys use it differently.
 */
#include "platform/dictionary/company_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(FrmStrukturaRec) {
    using R = FrmStrukturaRec;
    // Rows are identified by FrS_Id, while the four GID columns form a separate key that is not
    // the primary one, for finding rows by object.
    static const TableDef d(
        "FrmStruktura", "FrS",
        {C(R, FrS_Id), C(R, FrS_GIDTyp), C(R, FrS_GIDFirma), C(R, FrS_GIDNumer), C(R, FrS_GIDLp), C(R, FrS_GrOTyp),
         C(R, FrS_GrOFirma), C(R, FrS_GrONumer), C(R, FrS_GrOLp), C(R, FrS_Typ), C(R, FrS_Powiazanie),
         C(R, FrS_TypOddzialu), C(R, FrS_Warstwa), C(R, FrS_MagazynyZRodzica), C(R, FrS_Kod, 40),
         C(R, FrS_Nazwa, 254), C(R, FrS_PieczatkaId), C(R, FrS_LokalizacjaId)},
        {Key{"Primary", {"FrS_Id"}, true},
         Key{"Obiekt", {"FrS_GIDTyp", "FrS_GIDFirma", "FrS_GIDNumer", "FrS_GIDLp"}, false}});
    return d;
}

YEB_TABLE(StaKartyRec) {
    using R = StaKartyRec;
    // The primary key is Sta_GIDNumer alone, so two rows cannot share a number even if their type,
    // firm or Lp differs.
    static const TableDef d("StaKarty", "Sta",
                            {C(R, Sta_GIDTyp), C(R, Sta_GIDFirma), C(R, Sta_GIDNumer), C(R, Sta_GIDLp),
                             C(R, Sta_Nazwa, 40), C(R, Sta_TS)},
                            {Key{"Primary", {"Sta_GIDNumer"}, true}, Key{"Nazwa", {"Sta_Nazwa"}, false}},
                            "Sta_GIDNumer");
    return d;
}

#undef C

}  // namespace yeb::dict
