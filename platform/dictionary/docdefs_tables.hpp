// Document definitions: what a definition of a document kind at a node of the company
// structure holds (its flags and settings), and the warehouses, series, contractor kinds,
// BST components and default SAD amounts assigned to definitions. The loaders of the
// definition caches read these tables after a log-in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// DokDefinicje: one definition per kind and node. Dok_Dziedziczy 0 = the node has its own
// definition, else it takes its parent's. Keys: 0 primary (Dok_Id), 1 the kind and node.
struct DokDefinicjeRec {
    std::int32_t Dok_Id = 0;
    std::int16_t Dok_GIDTyp = 0;
    std::int32_t Dok_FrsId = 0;
    std::uint8_t Dok_Dziedziczy = 0;
    std::uint8_t Dok_PrawoEdycji = 0;  // the right to edit and issue such documents
    static const db::TableDef& def();
};

// DokUstawienia: the settings of a definition, one row per setting that differs from its
// empty value, the value as text (a TGID as "kind:company:number:line"). A row per setting
// keeps every setting readable by name in the database and lets a new setting come without
// a change of the table. Key 0 primary (DoU_DokId, DoU_Nazwa).
struct DokUstawieniaRec {
    std::int32_t DoU_DokId = 0;
    std::string DoU_Nazwa;    // 50
    std::string DoU_Wartosc;  // 60
    static const db::TableDef& def();
};

// DokMagazyny: a warehouse (its GIDNumer) assigned to the definitions of a kind at a node.
struct DokMagazynyRec {
    std::int32_t DoM_MagNumer = 0;
    std::int32_t DoM_FrsId = 0;
    std::int16_t DoM_GIDTyp = 0;
    static const db::TableDef& def();
};

// DokSerie: a series (its Ser_GIDNumer) assigned to the definitions of a kind at a node.
struct DokSerieRec {
    std::int32_t DoS_SerNumer = 0;
    std::int32_t DoS_FrsId = 0;
    std::int16_t DoS_GIDTyp = 0;
    static const db::TableDef& def();
};

// DokRodzajeKnt: a contractor kind (a value of dictionary structure 14) allowed for a kind.
struct DokRodzajeKntRec {
    std::int32_t DRK_RodzajId = 0;
    std::int16_t DRK_GIDTyp = 0;
    static const db::TableDef& def();
};

// DefKwotySAD: the amount definitions of customs declarations.
struct DefKwotySADRec {
    std::int32_t DKS_Id = 0;
    std::string DKS_Kod;    // 4
    std::string DKS_Nazwa;  // 80
    std::int16_t DKS_Waluta = 0;
    static const db::TableDef& def();
};

// DokKwotySAD: an amount definition that is a default of the definitions of a kind at a node.
struct DokKwotySADRec {
    std::int32_t DKW_KwotaId = 0;
    std::int32_t DKW_FrsId = 0;
    std::int16_t DKW_GIDTyp = 0;
    static const db::TableDef& def();
};

// DokRelacje: objects related to a definition (Dor_MsTyp 14402: a BST component).
struct DokRelacjeRec {
    std::int32_t Dor_DokId = 0;
    std::int16_t Dor_MsTyp = 0;
    std::int32_t Dor_MsNumer = 0;
    static const db::TableDef& def();
};

// BstSkladniki: the component definitions of technical-condition (BST) documents.
struct BstSkladnikiRec {
    std::int32_t BsS_Id = 0;
    std::string BsS_Kod;    // 5
    std::string BsS_Nazwa;  // 255
    std::string BsS_Opis;   // 2048
    std::uint8_t BsS_Flaga = 0;
    static const db::TableDef& def();
};

// BstMagazyny: the warehouses of a technical-condition (BST) document.
struct BstMagazynyRec {
    std::int32_t BsM_BsNID = 0;
    std::int16_t BsM_MagTyp = 0;
    std::int32_t BsM_MagNumer = 0;
    static const db::TableDef& def();
};

// CRMWzorceRodzajeKnt: the contractor kinds of a contact-management template.
struct CRMWzorceRodzajeKntRec {
    std::int32_t CWR_CWWId = 0;
    std::int32_t CWR_RodzajId = 0;
    static const db::TableDef& def();
};

// RezMagazyny: the warehouses a reservation may take goods from. ReM_RezLp numbers the rows
// of one reservation. Key 0 primary (the reservation's TGID with that number).
struct RezMagazynyRec {
    std::int16_t ReM_RezTyp = 0;
    std::int32_t ReM_RezFirma = 0;
    std::int32_t ReM_RezNumer = 0;
    std::int16_t ReM_RezLp = 0;
    std::int16_t ReM_MagTyp = 0;
    std::int32_t ReM_MagFirma = 0;
    std::int32_t ReM_MagNumer = 0;
    std::int16_t ReM_MagLp = 0;
    std::int16_t ReM_ZrdTyp = 0;
    std::int32_t ReM_ZrdFirma = 0;
    std::int32_t ReM_ZrdNumer = 0;
    std::int16_t ReM_ZrdLp = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict
