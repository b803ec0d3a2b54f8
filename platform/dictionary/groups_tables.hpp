// Temporary groups: named sets of rows that other modules fill, marked with a layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// GrupyTemp: a group's own row (kind 240) and the rows of its layer. RPG_Grupa is the TGID
// of the group a row belongs to. Key 0 primary (the row's TGID).
struct GrupyTempRec {
    std::int16_t RPG_GIDTyp = 0;
    std::int32_t RPG_GIDFirma = 0;
    std::int32_t RPG_GIDNumer = 0;
    std::int16_t RPG_GIDLp = 0;
    std::string RPG_Nazwa;  // 40
    std::int16_t RPG_GrupaTyp = 0;
    std::int32_t RPG_GrupaFirma = 0;
    std::int32_t RPG_GrupaNumer = 0;
    std::int16_t RPG_GrupaLp = 0;
    static const db::TableDef& def();
};

// A link of a group tree: the element (a card or a subgroup) under a parent group, with
// the element's code. Keys: 0 primary (the element and the parent), 1 the code.
#define YEB_GROUP_LINK(R, P, CODE)             \
    struct R {                                 \
        std::int16_t P##_GIDTyp = 0;           \
        std::int32_t P##_GIDFirma = 0;         \
        std::int32_t P##_GIDNumer = 0;         \
        std::int16_t P##_GIDLp = 0;            \
        std::int16_t P##_GrOTyp = 0;           \
        std::int32_t P##_GrOFirma = 0;         \
        std::int32_t P##_GrONumer = 0;         \
        std::int16_t P##_GrOLp = 0;            \
        std::string P##_##CODE;                \
        static const db::TableDef& def();      \
    }

// TwrGrupy (goods), KntGrupy (contractors), SrtGrupy (fixed assets).
YEB_GROUP_LINK(TwrGrupyRec, TwG, Kod);
YEB_GROUP_LINK(KntGrupyRec, KnG, Akronim);
YEB_GROUP_LINK(SrtGrupyRec, SrG, Akronim);
// TwrGrupyDom, KntGrupyDom: the default group of an element (GrO), one row per element.
// Key 0 primary (the element).
YEB_GROUP_LINK(TwrGrupyDomRec, TGD, Kod);
YEB_GROUP_LINK(KntGrupyDomRec, KGD, Akronim);

#undef YEB_GROUP_LINK

// KntOpiekun: a caretaker (an employee) of a contractor from a day on, until a day (0 =
// open). Key 0 primary (KtO_Id).
struct KntOpiekunRec {
    std::int32_t KtO_Id = 0;
    std::int32_t KtO_KntNumer = 0;
    std::int32_t KtO_PrcNumer = 0;
    std::int32_t KtO_DataOd = 0;
    std::int32_t KtO_DataDo = 0;
    static const db::TableDef& def();
};

// Rejony: the regions caretakers look after.
struct RejonyRec {
    std::int32_t Rej_Id = 0;
    std::string Rej_Nazwa;  // 40
    static const db::TableDef& def();
};

}  // namespace yeb::dict
