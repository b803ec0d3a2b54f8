/*
 * Binds three record structs to their database tables. Each def() lists table name, prefix,
 * columns and keys in a function-local static, so the description is built on the first call and
 * later calls return the same object.
 */
#include "platform/dictionary/lookups_tables.hpp"

namespace yeb::dict {

using db::col;
using db::Key;
using db::TableDef;

// The member name doubles as the column name: C(R, Srt_Ksiega, 5) becomes
// col<&R::Srt_Ksiega>("Srt_Ksiega", 5), so renaming a member renames its column.
#define C(R, m, ...) col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

const TableDef& SrtKartyRec::def() {
    using R = SrtKartyRec;
    static const TableDef d("SrtKarty", "Srt", {C(R, Srt_Id), C(R, Srt_NrInw, 30), C(R, Srt_Ksiega, 5)},
                            {Key{"Primary", {"Srt_Id"}, true}, Key{"KeyNrInw", {"Srt_NrInw"}, false}});
    return d;
}

const TableDef& SrtWzorceRec::def() {
    using R = SrtWzorceRec;
    static const TableDef d("SrtWzorce", "SrW", {C(R, SrW_Id), C(R, SrW_SrgId), C(R, SrW_Ksiega, 5)},
                            {Key{"Primary", {"SrW_Id"}, true}, Key{"KeySrg", {"SrW_SrgId"}, false}});
    return d;
}

const TableDef& KntAtrybutyRec::def() {
    using R = KntAtrybutyRec;
    // The two secondary keys hold the same columns in opposite order: KeyNazwy leads with the
    // name, KeyAtrybut with the class. Their list position is their key number.
    static const TableDef d("KntAtrybuty", "KnX",
                            {C(R, KnX_GIDTyp), C(R, KnX_GIDFirma), C(R, KnX_GIDNumer), C(R, KnX_GIDLp),
                             C(R, KnX_Nazwa, 20), C(R, KnX_Flaga), C(R, KnX_Klasa)},
                            {Key{"Primary", {"KnX_GIDTyp", "KnX_GIDFirma", "KnX_GIDNumer", "KnX_GIDLp"}, true},
                             Key{"KeyNazwy", {"KnX_Nazwa", "KnX_Klasa"}, false},
                             Key{"KeyAtrybut", {"KnX_Klasa", "KnX_Nazwa"}, false}});
    return d;
}

#undef C

}  // namespace yeb::dict
