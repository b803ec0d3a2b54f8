// Customer relations, contracts, budgets, promotions and the secretariat: the headers the
// numbering and the in-edit marker read.
// Keys: 0 primary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// CRMWizytyNag: visits (kind 4180). Key 0 primary (CWN_Id).
struct CRMWizytyNagRec {
    std::int32_t CWN_Id = 0;
    std::int16_t CWN_Rok = 0;
    std::uint8_t CWN_Miesiac = 0;
    std::string CWN_Seria;
    std::int32_t CWN_Numer = 0;
    std::int16_t CWN_Typ = 0;
    std::int32_t CWN_Aktywny = 0;
    static const db::TableDef& def();
};

// UmwNag: contracts (kind 4800). Key 0 primary (UMN_Id).
struct UmwNagRec {
    std::int32_t UMN_Id = 0;
    std::int16_t UMN_Rok = 0;
    std::uint8_t UMN_Miesiac = 0;
    std::string UMN_Seria;
    std::int32_t UMN_Numer = 0;
    std::int16_t UMN_Typ = 0;
    std::int32_t UMN_Aktywny = 0;
    static const db::TableDef& def();
};

// KBNNag: KBN documents (kind 4608). Key 0 primary (KBN_Id).
struct KBNNagRec {
    std::int32_t KBN_Id = 0;
    std::int16_t KBN_Rok = 0;
    std::uint8_t KBN_Miesiac = 0;
    std::string KBN_Seria;
    std::int32_t KBN_Numer = 0;
    std::int16_t KBN_Typ = 0;
    std::int32_t KBN_Aktywny = 0;
    static const db::TableDef& def();
};

// BudzetPrjNag: project budgets (kind 4595). Key 0 primary (BPN_Id).
struct BudzetPrjNagRec {
    std::int32_t BPN_Id = 0;
    std::int16_t BPN_Rok = 0;
    std::uint8_t BPN_Miesiac = 0;
    std::string BPN_Seria;
    std::int32_t BPN_Numer = 0;
    std::int16_t BPN_Typ = 0;
    std::string BPN_Kod;
    std::int32_t BPN_Aktywny = 0;
    static const db::TableDef& def();
};

// BstNag: BST documents (kind 14448). Key 0 primary (BSN_Id).
struct BstNagRec {
    std::int32_t BSN_Id = 0;
    std::int16_t BSN_BstTyp = 0;
    std::int16_t BSN_BstRok = 0;
    std::uint8_t BSN_BstMiesiac = 0;
    std::string BSN_BstSeria;
    std::int32_t BSN_BstNumer = 0;
    std::uint8_t BSN_BstLp = 0;
    std::int32_t BSN_Aktywny = 0;
    static const db::TableDef& def();
};

// Zadania: tasks (kind 12293). Key 0 primary (ZAD_Id).
struct ZadaniaRec {
    std::int32_t ZAD_Id = 0;
    std::int32_t ZAD_Aktywny = 0;
    static const db::TableDef& def();
};

// PlanSprzedazy: sales plans (kind 14450). Key 0 primary (PSP_Id).
struct PlanSprzedazyRec {
    std::int32_t PSP_Id = 0;
    std::int32_t PSP_Aktywny = 0;
    static const db::TableDef& def();
};

// PrmKarty: promotions (kind 5104). Key 0 primary (PRM_Id).
struct PrmKartyRec {
    std::int32_t PRM_Id = 0;
    std::int32_t PRM_Aktywny = 0;
    static const db::TableDef& def();
};

// RetroKarty: retro discount cards (kind 5113). Key 0 primary (RTK_Id).
struct RetroKartyRec {
    std::int32_t RTK_Id = 0;
    std::string RTK_Kod;
    std::int32_t RTK_Aktywny = 0;
    static const db::TableDef& def();
};

// SekDokumenty: secretariat documents: their kind and full number block, numbered by the
// secretariat's own scheme. Key 0 primary (SDK_Id).
struct SekDokumentyRec {
    std::int32_t SDK_Id = 0;
    std::int16_t SDK_GIDTyp = 0;
    std::int16_t SDK_DokTyp = 0;
    std::int16_t SDK_DokRok = 0;
    std::uint8_t SDK_DokMiesiac = 0;
    std::string SDK_DokSeria;
    std::int32_t SDK_DokNumer = 0;
    std::uint8_t SDK_DokLp = 0;
    std::int32_t SDK_Aktywny = 0;
    static const db::TableDef& def();
};
}  // namespace yeb::dict
