// Trade and warehouse documents: the headers of trade, warehouse, import, customs,
// complaint, shipment, Intrastat, lease and IMT documents, and reservations. Each header keeps
// its number block in the columns of its layout, and its in-edit marker (X_Aktywny: the
// session editing it, 0 free).
// Keys: 0 primary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// TraNag: trade documents. The first linked identifier (TrN_Zwr*) and the second (TrN_Spi*)
// follow the header's own; TrN_Rok, TrN_Miesiac and TrN_Dzien follow the number block; the
// source (TrN_MagZ*) and target (TrN_MagD*) warehouses; TrN_Znacznik the (K) marker.
// Keys: 0 primary (TrN_GIDNumer), 1 KEYTRANSAKCJA (the number block, unique).
struct TraNagRec {
    std::int16_t TrN_GIDTyp = 0;
    std::int32_t TrN_GIDFirma = 0;
    std::int32_t TrN_GIDNumer = 0;
    std::int16_t TrN_GIDLp = 0;
    std::int16_t TrN_ZwrTyp = 0;
    std::int32_t TrN_ZwrFirma = 0;
    std::int32_t TrN_ZwrNumer = 0;
    std::int16_t TrN_ZwrLp = 0;
    std::int16_t TrN_SpiTyp = 0;
    std::int32_t TrN_SpiFirma = 0;
    std::int32_t TrN_SpiNumer = 0;
    std::int16_t TrN_SpiLp = 0;
    std::int16_t TrN_TrNTyp = 0;
    std::int16_t TrN_TrNRok = 0;
    std::uint8_t TrN_TrNMiesiac = 0;
    std::string TrN_TrNSeria;
    std::int32_t TrN_TrNNumer = 0;
    std::uint8_t TrN_TrNLp = 0;
    std::int16_t TrN_Rok = 0;
    std::int16_t TrN_Miesiac = 0;
    std::int16_t TrN_Dzien = 0;
    std::int32_t TrN_Data = 0;
    std::int16_t TrN_MagZTyp = 0;
    std::int32_t TrN_MagZFirma = 0;
    std::int32_t TrN_MagZNumer = 0;
    std::int16_t TrN_MagZLp = 0;
    std::int16_t TrN_MagDTyp = 0;
    std::int32_t TrN_MagDFirma = 0;
    std::int32_t TrN_MagDNumer = 0;
    std::int16_t TrN_MagDLp = 0;
    std::int32_t TrN_FrsID = 0;
    std::int16_t TrN_Znacznik = 0;
    std::int32_t TrN_Aktywny = 0;
    bool operator==(const TraNagRec&) const = default;
    static const db::TableDef& def();
};

// Two more buffers of TraNag on a thread, over the same table: the alias a caller works in
// beside its main trade header, and the one a linked document is read into.
struct TraNagAliasRec : TraNagRec {
    static const db::TableDef& def() { return TraNagRec::def(); }
};
struct TraNagAlias1Rec : TraNagRec {
    static const db::TableDef& def() { return TraNagRec::def(); }
};

// MagNag: warehouse documents; MaN_TrM* the warehouse. Keys: 0 primary (MaN_GIDNumer),
// 1 KEYMAGAZYN (the warehouse number, then the number block; unique).
struct MagNagRec {
    std::int16_t MaN_GIDTyp = 0;
    std::int32_t MaN_GIDFirma = 0;
    std::int32_t MaN_GIDNumer = 0;
    std::int16_t MaN_GIDLp = 0;
    std::int16_t MaN_TrNTyp = 0;
    std::int16_t MaN_TrNRok = 0;
    std::uint8_t MaN_TrNMiesiac = 0;
    std::string MaN_TrNSeria;
    std::int32_t MaN_TrNNumer = 0;
    std::uint8_t MaN_TrNLp = 0;
    std::int32_t MaN_Data = 0;
    std::int16_t MaN_TrMTyp = 0;
    std::int32_t MaN_TrMFirma = 0;
    std::int32_t MaN_TrMNumer = 0;
    std::int16_t MaN_TrMLp = 0;
    std::int32_t MaN_FrsID = 0;
    std::int32_t MaN_Aktywny = 0;
    static const db::TableDef& def();
};

// ImpNag: import documents. Keys: 0 primary (ImN_GIDNumer), 1 KEYTRANSAKCJA (unique).
struct ImpNagRec {
    std::int16_t ImN_GIDTyp = 0;
    std::int32_t ImN_GIDFirma = 0;
    std::int32_t ImN_GIDNumer = 0;
    std::int16_t ImN_GIDLp = 0;
    std::int16_t ImN_ImNTyp = 0;
    std::int16_t ImN_ImNRok = 0;
    std::uint8_t ImN_ImNMiesiac = 0;
    std::string ImN_ImNSeria;
    std::int32_t ImN_ImNNumer = 0;
    std::uint8_t ImN_ImNLp = 0;
    std::int32_t ImN_Data = 0;
    std::int32_t ImN_Aktywny = 0;
    static const db::TableDef& def();
};

// SadNag: customs documents. Keys: 0 primary (SaN_GIDNumer), 1 KEYTRANSAKCJA (unique).
struct SadNagRec {
    std::int16_t SaN_GIDTyp = 0;
    std::int32_t SaN_GIDFirma = 0;
    std::int32_t SaN_GIDNumer = 0;
    std::int16_t SaN_GIDLp = 0;
    std::int16_t SaN_SaNTyp = 0;
    std::int16_t SaN_SaNRok = 0;
    std::uint8_t SaN_SaNMiesiac = 0;
    std::string SaN_SaNSeria;
    std::int32_t SaN_SaNNumer = 0;
    std::uint8_t SaN_SaNLp = 0;
    std::int32_t SaN_Data = 0;
    std::int32_t SaN_Aktywny = 0;
    static const db::TableDef& def();
};

// ReklNag: complaints, numbered by separate columns. Key 0 primary (ReN_Id).
struct ReklNagRec {
    std::int32_t ReN_Id = 0;
    std::int16_t ReN_Typ = 0;
    std::int16_t ReN_Rok = 0;
    std::uint8_t ReN_Miesiac = 0;
    std::string ReN_Seria;
    std::int32_t ReN_Numer = 0;
    std::uint8_t ReN_Lp = 0;
    std::int32_t ReN_Aktywny = 0;
    static const db::TableDef& def();
};

// Wysylki: shipments (kind 337), the short number block. Key 0 primary (WYS_GIDNumer).
struct WysylkiRec {
    std::int16_t WYS_GIDTyp = 0;
    std::int32_t WYS_GIDFirma = 0;
    std::int32_t WYS_GIDNumer = 0;
    std::int16_t WYS_GIDLp = 0;
    std::int16_t WYS_Rok = 0;
    std::uint8_t WYS_Miesiac = 0;
    std::string WYS_Seria;
    std::int32_t WYS_Numer = 0;
    std::int16_t WYS_Typ = 0;
    std::int32_t WYS_Aktywny = 0;
    static const db::TableDef& def();
};

// WysPaczki: shipment parcels (kind 340), the short number block. Key 0 primary (WPA_Id).
struct WysPaczkiRec {
    std::int32_t WPA_Id = 0;
    std::int16_t WPA_Rok = 0;
    std::uint8_t WPA_Miesiac = 0;
    std::string WPA_Seria;
    std::int32_t WPA_Numer = 0;
    std::int16_t WPA_Typ = 0;
    std::int32_t WPA_Aktywny = 0;
    static const db::TableDef& def();
};

// IstNag: Intrastat declarations: the 16-byte group of their number (two one-letter codes,
// year, month, number, correction). Key 0 primary (ISN_GIDNumer).
struct IstNagRec {
    std::int16_t ISN_GIDTyp = 0;
    std::int32_t ISN_GIDFirma = 0;
    std::int32_t ISN_GIDNumer = 0;
    std::int16_t ISN_GIDLp = 0;
    std::string ISN_Rodzaj;
    std::string ISN_Kierunek;
    std::int16_t ISN_Rok = 0;
    std::int16_t ISN_Miesiac = 0;
    std::int32_t ISN_Numer = 0;
    std::int32_t ISN_Korekta = 0;
    std::int32_t ISN_Aktywny = 0;
    static const db::TableDef& def();
};

// UmlNag: lease contracts (kind 2600), numbered by year. Keys: 0 primary (ULN_Id),
// 1 KEYNUMER (year, series, number; unique).
struct UmlNagRec {
    std::int32_t ULN_Id = 0;
    std::int16_t ULN_ULNTyp = 0;
    std::int16_t ULN_ULNRok = 0;
    std::uint8_t ULN_ULNMiesiac = 0;
    std::string ULN_ULNSeria;
    std::int32_t ULN_ULNNumer = 0;
    std::uint8_t ULN_ULNLp = 0;
    std::int32_t ULN_Data = 0;
    std::int32_t ULN_Aktywny = 0;
    static const db::TableDef& def();
};

// ImtNag: IMT documents (kind 2650), numbered by year; ITN_CzasWystawienia is a time stamp.
// Keys: 0 primary (ITN_Id), 1 KEYNUMER (year, series, number; unique).
struct ImtNagRec {
    std::int32_t ITN_Id = 0;
    std::int16_t ITN_Rok = 0;
    std::string ITN_Seria;
    std::int32_t ITN_Numer = 0;
    std::int32_t ITN_CzasWystawienia = 0;
    std::int32_t ITN_Aktywny = 0;
    static const db::TableDef& def();
};

// TrasElem: the warehouse lines of trade documents' items (Trs_SubGIDLp above 0 for a line
// of an item). Key 0 primary (the item's TGID, then Trs_SubGIDLp).
struct TrasElemRec {
    std::int16_t Trs_GIDTyp = 0;
    std::int32_t Trs_GIDFirma = 0;
    std::int32_t Trs_GIDNumer = 0;
    std::int16_t Trs_GIDLp = 0;
    std::int16_t Trs_SubGIDLp = 0;
    std::int16_t Trs_MagTyp = 0;
    std::int32_t Trs_MagFirma = 0;
    std::int32_t Trs_MagNumer = 0;
    std::int16_t Trs_MAGLp = 0;
    static const db::TableDef& def();
};

// Rezerwacje: reservations: the source kind, the sub-kind and the centre. Key 0 primary
// (Rez_GIDNumer).
struct RezerwacjeRec {
    std::int16_t Rez_GIDTyp = 0;
    std::int32_t Rez_GIDFirma = 0;
    std::int32_t Rez_GIDNumer = 0;
    std::int16_t Rez_GIDLp = 0;
    std::int16_t Rez_ZrdTyp = 0;
    std::int16_t Rez_Rodzaj = 0;
    std::int32_t Rez_FrsID = 0;
    std::int32_t Rez_ZrdFirma = 0;   // the source document, with Rez_ZrdTyp
    std::int32_t Rez_ZrdNumer = 0;
    std::int16_t Rez_ZrdLp = 0;
    std::int32_t Rez_TwrNumer = 0;   // the item reserved
    std::int32_t Rez_MagNumer = 0;   // in this warehouse
    num::Decimal Rez_Ilosc;          // DECIMAL(15,4), the quantity reserved
    num::Decimal Rez_Zrealizowano;   // DECIMAL(15,4), of it already taken
    static const db::TableDef& def();
};
}  // namespace yeb::dict
