/*
 * Defines the tables of temporary groups, group trees, caretakers and regions. The group links
 * share one column layout, so a macro writes them from a record, a table name, a prefix and a code
 * column. Their keys are passed in separately, because the trees and the default groups differ in
 * them.
 */
#include "platform/dictionary/groups_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(GrupyTempRec) {
    using R = GrupyTempRec;
    static const TableDef d("GrupyTemp", "RPG",
                            {C(R, RPG_GIDTyp), C(R, RPG_GIDFirma), C(R, RPG_GIDNumer), C(R, RPG_GIDLp),
                             C(R, RPG_Nazwa, 40), C(R, RPG_GrupaTyp), C(R, RPG_GrupaFirma), C(R, RPG_GrupaNumer),
                             C(R, RPG_GrupaLp)},
                            {Key{"Primary", {"RPG_GIDTyp", "RPG_GIDFirma", "RPG_GIDNumer", "RPG_GIDLp"}, true}});
    return d;
}

// P is pasted before C turns the name into text, so TwG with Kod and 40 gives member and column
// TwG_Kod, width 40. The keys must stay last: the commas inside their braces split them into
// several macro arguments, which __VA_ARGS__ joins again.
#define YEB_GROUP_LINK_TABLE(R, NAME, P, CODE, WIDTH, ...)                                        \
    YEB_TABLE(R) {                                                                              \
        static const TableDef d(NAME, #P,                                                        \
                                {C(R, P##_GIDTyp), C(R, P##_GIDFirma), C(R, P##_GIDNumer),        \
                                 C(R, P##_GIDLp), C(R, P##_GrOTyp), C(R, P##_GrOFirma),           \
                                 C(R, P##_GrONumer), C(R, P##_GrOLp), C(R, P##_##CODE, WIDTH)},  \
                                {__VA_ARGS__});                                                  \
        return d;                                                                               \
    }

// Adjacent literals join, so YEB_GID(TwG) starts with "TwG_GIDTyp" and lists the four names in key
// order.
#define YEB_GID(P) #P "_GIDTyp", #P "_GIDFirma", #P "_GIDNumer", #P "_GIDLp"
#define YEB_GRO(P) #P "_GrOTyp", #P "_GrOFirma", #P "_GrONumer", #P "_GrOLp"

// With the parent in the primary key, one element can sit under several groups. The Dom tables key
// on the element alone, so a second default group for it would be a duplicate.
YEB_GROUP_LINK_TABLE(TwrGrupyRec, "TwrGrupy", TwG, Kod, 40, Key{"Primary", {YEB_GID(TwG), YEB_GRO(TwG)}, true},
                     Key{"KeyKod", {"TwG_Kod"}, false})
YEB_GROUP_LINK_TABLE(KntGrupyRec, "KntGrupy", KnG, Akronim, 20,
                     Key{"Primary", {YEB_GID(KnG), YEB_GRO(KnG)}, true}, Key{"KeyAkronim", {"KnG_Akronim"}, false})
YEB_GROUP_LINK_TABLE(SrtGrupyRec, "SrtGrupy", SrG, Akronim, 20,
                     Key{"Primary", {YEB_GID(SrG), YEB_GRO(SrG)}, true}, Key{"KeyAkronim", {"SrG_Akronim"}, false})
YEB_GROUP_LINK_TABLE(TwrGrupyDomRec, "TwrGrupyDom", TGD, Kod, 40, Key{"Primary", {YEB_GID(TGD)}, true})
YEB_GROUP_LINK_TABLE(KntGrupyDomRec, "KntGrupyDom", KGD, Akronim, 20, Key{"Primary", {YEB_GID(KGD)}, true})

#undef YEB_GRO
#undef YEB_GID
#undef YEB_GROUP_LINK_TABLE

YEB_TABLE(KntOpiekunRec) {
    using R = KntOpiekunRec;
    // The end day is not part of KeyKontrahent, so a search for the caretaker on a given day must
    // test KtO_DataDo as well, taking 0 as open and not as a past day.
    static const TableDef d("KntOpiekun", "KtO",
                            {C(R, KtO_Id), C(R, KtO_KntNumer), C(R, KtO_PrcNumer), C(R, KtO_DataOd),
                             C(R, KtO_DataDo)},
                            {Key{"Primary", {"KtO_Id"}, true},
                             Key{"KeyKontrahent", {"KtO_KntNumer", "KtO_DataOd"}, false}},
                            "KtO_Id");
    return d;
}

YEB_TABLE(RejonyRec) {
    using R = RejonyRec;
    static const TableDef d("Rejony", "Rej", {C(R, Rej_Id), C(R, Rej_Nazwa, 40)},
                            {Key{"Primary", {"Rej_Id"}, true}}, "Rej_Id");
    return d;
}

#undef C

}  // namespace yeb::dict
