// Production and repair: production and repair orders with their materials, technologies,
// production orders, processes, activities and resources, plans and recommendations.
// Keys: 0 primary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// ZlcNag: production orders (kinds 4192, 4208, 4240), the short number block; the first
// (ZcN_MagZ*) and second (ZcN_MagD*) warehouses. Key 0 primary (ZcN_GIDNumer).
struct ZlcNagRec {
    std::int16_t ZcN_GIDTyp = 0;
    std::int32_t ZcN_GIDFirma = 0;
    std::int32_t ZcN_GIDNumer = 0;
    std::int16_t ZcN_GIDLp = 0;
    std::int16_t ZcN_ZlcRok = 0;
    std::uint8_t ZcN_ZlcMiesiac = 0;
    std::string ZcN_ZlcSeria;
    std::int32_t ZcN_ZlcNumer = 0;
    std::int16_t ZcN_ZlcTyp = 0;
    std::int16_t ZcN_MagZTyp = 0;
    std::int32_t ZcN_MagZFirma = 0;
    std::int32_t ZcN_MagZNumer = 0;
    std::int16_t ZcN_MagZLp = 0;
    std::int16_t ZcN_MagDTyp = 0;
    std::int32_t ZcN_MagDFirma = 0;
    std::int32_t ZcN_MagDNumer = 0;
    std::int16_t ZcN_MagDLp = 0;
    std::int32_t ZcN_FrsID = 0;
    std::int32_t ZcN_Aktywny = 0;
    static const db::TableDef& def();
};

// ZlcRemNag: repair orders (kinds 4345, 4346), the short number block. Key 0 primary
// (ZrN_GIDNumer).
struct ZlcRemNagRec {
    std::int16_t ZrN_GIDTyp = 0;
    std::int32_t ZrN_GIDFirma = 0;
    std::int32_t ZrN_GIDNumer = 0;
    std::int16_t ZrN_GIDLp = 0;
    std::int16_t ZrN_Rok = 0;
    std::uint8_t ZrN_Miesiac = 0;
    std::string ZrN_Seria;
    std::int32_t ZrN_Numer = 0;
    std::int16_t ZrN_Typ = 0;
    std::int16_t ZrN_MagTyp = 0;
    std::int32_t ZrN_MagFirma = 0;
    std::int32_t ZrN_MagNumer = 0;
    std::int16_t ZrN_MagLp = 0;
    std::int32_t ZrN_FrsID = 0;
    std::int32_t ZrN_Aktywny = 0;
    static const db::TableDef& def();
};

// ZlcElem: items of production orders with their warehouse. Key 0 primary (the TGID).
struct ZlcElemRec {
    std::int16_t ZcE_GIDTyp = 0;
    std::int32_t ZcE_GIDFirma = 0;
    std::int32_t ZcE_GIDNumer = 0;
    std::int16_t ZcE_GIDLp = 0;
    std::int16_t ZcE_MagTyp = 0;
    std::int32_t ZcE_MagFirma = 0;
    std::int32_t ZcE_MagNumer = 0;
    std::int16_t ZcE_MAGLp = 0;
    static const db::TableDef& def();
};

// ZrnMaterialy: materials of repair orders (kind 4350) with their header (ZRM_ZrN*). Key 0
// primary (the TGID).
struct ZrnMaterialyRec {
    std::int16_t ZRM_GIDTyp = 0;
    std::int32_t ZRM_GIDFirma = 0;
    std::int32_t ZRM_GIDNumer = 0;
    std::int16_t ZRM_GIDLp = 0;
    std::int16_t ZRM_ZrNTyp = 0;
    std::int32_t ZRM_ZrNFirma = 0;
    std::int32_t ZRM_ZrNNumer = 0;
    std::int16_t ZRM_ZrNLp = 0;
    std::int16_t ZRM_MagTyp = 0;
    std::int32_t ZRM_MagFirma = 0;
    std::int32_t ZRM_MagNumer = 0;
    std::int16_t ZRM_MAGLp = 0;
    static const db::TableDef& def();
};

// ProdTechnologia: production technologies (kinds 14340, 14349, 14370). Key 0 primary (PTE_Id).
struct ProdTechnologiaRec {
    std::int32_t PTE_Id = 0;
    std::int16_t PTE_Rok = 0;
    std::uint8_t PTE_Miesiac = 0;
    std::string PTE_Seria;
    std::int32_t PTE_Numer = 0;
    std::int16_t PTE_Typ = 0;
    std::int32_t PTE_Aktywny = 0;
    static const db::TableDef& def();
};

// ProdZlecenia: production orders of the production module (kinds 14343, 14350: the variant
// chooses 14350). Key 0 primary (PZL_Id).
struct ProdZleceniaRec {
    std::int32_t PZL_Id = 0;
    std::int16_t PZL_Rok = 0;
    std::uint8_t PZL_Miesiac = 0;
    std::string PZL_Seria;
    std::int32_t PZL_Numer = 0;
    std::int16_t PZL_Typ = 0;
    std::int16_t PZL_Wariant = 0;
    static const db::TableDef& def();
};

// ProdProcesy: processes of production orders. Key 0 primary (PPC_Id).
struct ProdProcesyRec {
    std::int32_t PPC_Id = 0;
    std::int32_t PPC_Zlecenie = 0;
    static const db::TableDef& def();
};

// ProdCzynnosci: activities of processes. Key 0 primary (PCZ_Id).
struct ProdCzynnosciRec {
    std::int32_t PCZ_Id = 0;
    std::int32_t PCZ_Proces = 0;
    static const db::TableDef& def();
};

// ProdZasoby: resources of activities. Key 0 primary (PZA_Id).
struct ProdZasobyRec {
    std::int32_t PZA_Id = 0;
    std::int32_t PZA_Czynnosc = 0;
    static const db::TableDef& def();
};

// ProdPlany: production plans (kind 14360). Key 0 primary (PPL_Id).
struct ProdPlanyRec {
    std::int32_t PPL_Id = 0;
    std::int16_t PPL_Rok = 0;
    std::uint8_t PPL_Miesiac = 0;
    std::string PPL_Seria;
    std::int32_t PPL_Numer = 0;
    std::int16_t PPL_Typ = 0;
    std::int32_t PPL_Aktywny = 0;
    static const db::TableDef& def();
};

// ProdRekomendacje: production recommendations (kinds 14363, 14364); the marker keeps only the
// low 16 bits of the session id. Key 0 primary (PRK_Id).
struct ProdRekomendacjeRec {
    std::int32_t PRK_Id = 0;
    std::int16_t PRK_Rok = 0;
    std::uint8_t PRK_Miesiac = 0;
    std::string PRK_Seria;
    std::int32_t PRK_Numer = 0;
    std::int16_t PRK_Typ = 0;
    std::int16_t PRK_Aktywny = 0;
    static const db::TableDef& def();
};

// PlanyObciazeniaGniazd: work-centre load plans (kind 14362). Key 0 primary (POG_Id).
struct PlanyObciazeniaGniazdRec {
    std::int32_t POG_Id = 0;
    std::int16_t POG_Rok = 0;
    std::uint8_t POG_Miesiac = 0;
    std::string POG_Seria;
    std::int32_t POG_Numer = 0;
    std::int16_t POG_Typ = 0;
    std::int32_t POG_Aktywny = 0;
    static const db::TableDef& def();
};

// PlanNag: plans (kind 14347). Key 0 primary (PLN_Id).
struct PlanNagRec {
    std::int32_t PLN_Id = 0;
    std::int16_t PLN_Rok = 0;
    std::uint8_t PLN_Miesiac = 0;
    std::string PLN_Seria;
    std::int32_t PLN_Numer = 0;
    std::int16_t PLN_Typ = 0;
    static const db::TableDef& def();
};
}  // namespace yeb::dict
