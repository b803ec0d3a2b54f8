// Documents: the registers and headers whose numbers the formatters and the free numbers
// read (only the columns that make a number text), and the order tables with their rates.
// Keys: 0 primary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// UpoNag: payment reminders.
struct UpoNagRec {
    std::int16_t UPN_GIDTyp = 0;
    std::int32_t UPN_GIDFirma = 0;
    std::int32_t UPN_GIDNumer = 0;
    std::int16_t UPN_GIDLp = 0;
    std::int16_t UPN_Rok = 0;
    std::string UPN_Seria;
    std::int32_t UPN_Numer = 0;
    std::int32_t UPN_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// ProlongNag: prolongations.
struct ProlongNagRec {
    std::int16_t PRN_GIDTyp = 0;
    std::int32_t PRN_GIDFirma = 0;
    std::int32_t PRN_GIDNumer = 0;
    std::int16_t PRN_GIDLp = 0;
    std::int16_t PRN_Rok = 0;
    std::string PRN_Seria;
    std::int32_t PRN_Numer = 0;
    std::int32_t PRN_Aktywny = 0;  // the session editing it, 0 free
    std::int32_t PRN_Id = 0;       // its numeric id
    static const db::TableDef& def();
};

// TraPlat: payments of trade documents; TRP_Kf marks a payment of a correction.
struct TraPlatRec {
    std::int16_t TRP_GIDTyp = 0;
    std::int32_t TRP_GIDFirma = 0;
    std::int32_t TRP_GIDNumer = 0;
    std::int16_t TRP_GIDLp = 0;
    std::uint8_t TRP_Kf = 0;
    static const db::TableDef& def();
};

// PrzelewyNag: transfer packages: the number block in its parts.
struct PrzelewyNagRec {
    std::int32_t PRZ_Id = 0;
    std::string PRZ_Seria;
    std::int16_t PRZ_Rok = 0;
    std::uint8_t PRZ_Miesiac = 0;
    std::int32_t PRZ_Numer = 0;
    std::int32_t PRZ_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// Preliminarz: payment schedules.
struct PreliminarzRec {
    std::int16_t PRE_GIDTyp = 0;
    std::int32_t PRE_GIDFirma = 0;
    std::int32_t PRE_GIDNumer = 0;
    std::int16_t PRE_GIDLp = 0;
    std::int16_t PRE_Rok = 0;
    std::string PRE_Seria;
    std::int32_t PRE_Numer = 0;
    static const db::TableDef& def();
};

// ZlecWewNag: internal orders.
struct ZlecWewNagRec {
    std::int32_t ZWN_Id = 0;
    std::int16_t ZWN_GIDTyp = 0;
    std::int32_t ZWN_GIDFirma = 0;
    std::int32_t ZWN_GIDNumer = 0;
    std::int16_t ZWN_GIDLp = 0;
    std::int32_t ZWN_Numer = 0;
    std::int16_t ZWN_Rok = 0;
    static const db::TableDef& def();
};

// Raporty: cash and bank reports.
struct RaportyRec {
    std::int16_t KRP_GIDTyp = 0;
    std::int32_t KRP_GIDFirma = 0;
    std::int32_t KRP_GIDNumer = 0;
    std::int16_t KRP_GIDLp = 0;
    std::int16_t KRP_Rok = 0;
    std::string KRP_Symbol;
    std::int16_t KRP_Numer = 0;
    static const db::TableDef& def();
};

// BilansOtwarciaNag: opening-balance headers.
struct BilansOtwarciaNagRec {
    std::int16_t BON_GIDTyp = 0;
    std::int32_t BON_GIDFirma = 0;
    std::int32_t BON_GIDNumer = 0;
    std::int16_t BON_GIDLp = 0;
    std::uint8_t BON_Rodzaj = 0;
    std::int16_t BON_Rok = 0;
    std::int32_t BON_Numer = 0;
    static const db::TableDef& def();
};

// BilansOtwarciaSElem: links of opening-balance elements: the header first, then the linked object and its sub-line.
struct BilansOtwarciaSElemRec {
    std::int16_t BOS_BONTyp = 0;
    std::int32_t BOS_BONFirma = 0;
    std::int32_t BOS_BONNumer = 0;
    std::int16_t BOS_BONLp = 0;
    std::int16_t BOS_ObiTyp = 0;
    std::int32_t BOS_ObiFirma = 0;
    std::int32_t BOS_ObiNumer = 0;
    std::int16_t BOS_ObiLp = 0;
    std::int16_t BOS_PodLp = 0;
    static const db::TableDef& def();
};

// BilansOtwarciaElem: opening-balance elements.
struct BilansOtwarciaElemRec {
    std::int16_t BOE_GIDTyp = 0;
    std::int32_t BOE_GIDFirma = 0;
    std::int32_t BOE_GIDNumer = 0;
    std::int16_t BOE_GIDLp = 0;
    static const db::TableDef& def();
};

// KompNag: compensations.
struct KompNagRec {
    std::int32_t KMN_Id = 0;
    std::int16_t KMN_Rok = 0;
    std::string KMN_Seria;
    std::int32_t KMN_Numer = 0;
    std::int32_t KMN_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// MemNag: memorial notes; MEN_Okres is year * 100 + month.
struct MemNagRec {
    std::int16_t MEN_GIDTyp = 0;
    std::int32_t MEN_GIDFirma = 0;
    std::int32_t MEN_GIDNumer = 0;
    std::int16_t MEN_GIDLp = 0;
    std::string MEN_Seria;
    std::int32_t MEN_Okres = 0;
    std::int32_t MEN_Numer = 0;
    static const db::TableDef& def();
};

// PikNag: PIK lists.
struct PikNagRec {
    std::int16_t PIK_GIDTyp = 0;
    std::int32_t PIK_GIDFirma = 0;
    std::int32_t PIK_GIDNumer = 0;
    std::int16_t PIK_GIDLp = 0;
    std::int16_t PIK_Rok = 0;
    std::int16_t PIK_Miesiac = 0;
    std::int32_t PIK_Numer = 0;
    std::int32_t PIK_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// SrtHistNag: fixed-asset documents (the number, its year and series as the free numbers read them).
struct SrtHistNagRec {
    std::int16_t SHN_GIDTyp = 0;
    std::int32_t SHN_GIDFirma = 0;
    std::int32_t SHN_GIDNumer = 0;
    std::int16_t SHN_GIDLp = 0;
    std::int32_t SHN_Nr = 0;
    std::int16_t SHN_RokO = 0;
    std::string SHN_Seria;
    std::string SHN_Sufiks;
    std::int32_t SHN_Data = 0;
    std::int32_t SHN_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// Delegacje: business trips.
struct DelegacjeRec {
    std::int32_t DLG_Id = 0;
    std::int16_t DLG_Rok = 0;
    std::uint8_t DLG_Miesiac = 0;
    std::string DLG_Seria;
    std::int32_t DLG_Numer = 0;
    std::int32_t DLG_Aktywny = 0;  // the session editing it, 0 free
    std::int16_t DLG_GIDTyp = 0;   // its identifier
    std::int32_t DLG_GIDFirma = 0;
    std::int32_t DLG_GIDNumer = 0;
    std::int16_t DLG_GIDLp = 0;
    static const db::TableDef& def();
};

// Wnioski: requests.
struct WnioskiRec {
    std::int32_t WNI_Id = 0;
    std::int16_t WNI_Rok = 0;
    std::uint8_t WNI_Miesiac = 0;
    std::string WNI_Seria;
    std::int32_t WNI_Numer = 0;
    std::int32_t WNI_Aktywny = 0;  // the session editing it, 0 free
    std::int16_t WNI_GIDTyp = 0;   // its identifier
    std::int32_t WNI_GIDFirma = 0;
    std::int32_t WNI_GIDNumer = 0;
    std::int16_t WNI_GIDLp = 0;
    static const db::TableDef& def();
};

// Zapisy: accounting entries; KAZ_RBO marks an entry of a foreign-currency report; KAZ_Numer
// is the entry's number within its report KAZ_KRPNumer, KAZ_Data its date; the year, the
// register's symbol and the report's number make its number text. Keys: 0 primary,
// 1 KEYRAPORT (report, number).
struct ZapisyRec {
    std::int16_t KAZ_GIDTyp = 0;
    std::int32_t KAZ_GIDFirma = 0;
    std::int32_t KAZ_GIDNumer = 0;
    std::int16_t KAZ_GIDLp = 0;
    std::uint8_t KAZ_RBO = 0;
    std::int32_t KAZ_KRPNumer = 0;
    std::int32_t KAZ_Numer = 0;
    std::int32_t KAZ_Data = 0;
    std::int16_t KAZ_KRPTyp = 0;  // the report's identifier, with KAZ_KRPNumer
    std::int32_t KAZ_KRPFirma = 0;
    std::int16_t KAZ_KRPLp = 0;
    std::int16_t KAZ_Rok = 0;
    std::string KAZ_Symbol;  // the register's symbol
    std::int32_t KAZ_NrRaportu = 0;
    static const db::TableDef& def();
};

// Dziennik: journal entries.
struct DziennikRec {
    std::int16_t DZI_GIDTyp = 0;
    std::int32_t DZI_GIDFirma = 0;
    std::int32_t DZI_GIDNumer = 0;
    std::int16_t DZI_GIDLp = 0;
    std::string DZI_Symbol;
    std::int16_t DZI_Rok = 0;
    std::int16_t DZI_Miesiac = 0;
    std::int16_t DZI_Dzien = 0;
    std::int32_t DZI_Numer = 0;
    std::string DZI_Etykieta;
    std::uint8_t DZI_BezLp = 0;
    static const db::TableDef& def();
};

// DziennikElem: journal entry lines.
struct DziennikElemRec {
    std::int16_t DZE_GIDTyp = 0;
    std::int32_t DZE_GIDFirma = 0;
    std::int32_t DZE_GIDNumer = 0;
    std::int16_t DZE_GIDLp = 0;
    std::int16_t DZE_Lp = 0;
    static const db::TableDef& def();
};

// PodNag: declarations and statistical reports.
struct PodNagRec {
    std::int16_t PDN_GIDTyp = 0;
    std::int32_t PDN_GIDFirma = 0;
    std::int32_t PDN_GIDNumer = 0;
    std::int16_t PDN_GIDLp = 0;
    std::int16_t PDN_Typ = 0;
    std::int16_t PDN_Rok = 0;
    std::int16_t PDN_Miesiac = 0;
    std::int32_t PDN_Identyfikator = 0;
    std::int32_t PDN_Korekta = 0;
    std::int32_t PDN_NumerDef = 0;
    std::int32_t PDN_DefId = 0;
    std::uint8_t PDN_Kwartalna = 0;
    std::uint8_t PDN_Roczna = 0;
    static const db::TableDef& def();
};

// DefPodNag: declaration definitions.
struct DefPodNagRec {
    std::int32_t DPN_Id = 0;
    std::string DPN_Symbol;
    static const db::TableDef& def();
};

// ZamNag: order headers, the fields of their rate. ZaN_KursData is a day number.
struct ZamNagRec {
    std::int32_t ZaN_GIDNumer = 0;
    std::uint8_t ZaN_KursTryb = 0;
    std::int16_t ZaN_KursNr = 0;
    std::int32_t ZaN_KursData = 0;
    std::int16_t ZaN_GIDTyp = 0;
    std::int32_t ZaN_GIDFirma = 0;
    std::int16_t ZaN_GIDLp = 0;
    std::int16_t ZaN_ZamTyp = 0;  // the number block
    std::int16_t ZaN_ZamRok = 0;
    std::uint8_t ZaN_ZamMiesiac = 0;
    std::string ZaN_ZamSeria;
    std::int32_t ZaN_ZamNumer = 0;
    std::uint8_t ZaN_ZamLp = 0;
    std::int16_t ZaN_Stan = 0;    // the order's state
    std::int16_t ZaN_Rodzaj = 0;  // its sub-kind
    std::int16_t ZaN_MagTyp = 0;  // the order's warehouse
    std::int32_t ZaN_MagFirma = 0;
    std::int32_t ZaN_MagNumer = 0;
    std::int16_t ZaN_MagLp = 0;
    std::int32_t ZaN_FrsID = 0;    // its centre
    std::int32_t ZaN_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// ZamElem: order lines. Key 0 primary (ZaE_GIDNumer, ZaE_GIDLp).
struct ZamElemRec {
    std::int32_t ZaE_GIDNumer = 0;
    std::int16_t ZaE_GIDLp = 0;
    std::string ZaE_Waluta;
    num::Decimal ZaE_StawkaPod;  // DECIMAL(5,2), the VAT rate in per cent
    std::uint8_t ZaE_FlagaVat = 0;
    std::int16_t ZaE_GIDTyp = 0;
    std::int32_t ZaE_GIDFirma = 0;
    std::int32_t ZaE_TwrNumer = 0;  // the item's goods card
    std::int16_t ZaE_MagTyp = 0;    // the line's warehouse
    std::int32_t ZaE_MagFirma = 0;
    std::int32_t ZaE_MagNumer = 0;
    std::int16_t ZaE_MAGLp = 0;
    static const db::TableDef& def();
};

// ZamVat: the order's VAT summary with its own rate per VAT rate and currency. Key 0
// primary (ZaV_GIDNumer, ZaV_StawkaPod, ZaV_FlagaVat, ZaV_Waluta).
struct ZamVatRec {
    std::int32_t ZaV_GIDNumer = 0;
    num::Decimal ZaV_StawkaPod;  // DECIMAL(5,2), as ZaE_StawkaPod
    std::uint8_t ZaV_FlagaVat = 0;
    std::string ZaV_Waluta;
    std::int32_t ZaV_KursM = 0;
    num::Decimal ZaV_KursL;  // DECIMAL(7,2), as WaE_KursL
    static const db::TableDef& def();
};

}  // namespace yeb::dict
