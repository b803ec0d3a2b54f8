// Dictionaries: the typed-name lists and the values hanging on them, the category
// dictionaries and their structure, the contractor attribute classes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::dict {

// Nazwy: the typed-name dictionaries. Keys: 0 primary (Naz_GIDTyp, Naz_GIDLp), 1 the
// name (Naz_GIDTyp, Naz_Nazwa), both unique.
struct NazwyRec {
    std::int16_t Naz_GIDTyp = 0;
    std::int32_t Naz_GIDFirma = 0;
    std::int32_t Naz_GIDNumer = 0;
    std::int16_t Naz_GIDLp = 0;
    std::string Naz_Nazwa;
    std::string Naz_Status;
    std::string Naz_Opis;
    static const db::TableDef& def();
};

// NazRelacje: values that hang on a Nazwy entry for a related object (the fiscal
// printer's names of the payment forms).
struct NazRelacjeRec {
    std::int16_t NaR_NazTyp = 0;
    std::int16_t NaR_NazLp = 0;
    std::int16_t NaR_ObiTyp = 0;
    std::int32_t NaR_ObiNumer = 0;
    std::string NaR_WartoscS;
    static const db::TableDef& def();
};

struct SlownikiRec {
    std::int32_t SLW_ID = 0;
    std::int32_t SLW_Predefiniowany = 0;
    std::string SLW_Kategoria;
    std::string SLW_WartoscS;
    std::string SLW_WartoscS1;
    std::string SLW_WartoscS2;
    std::string SLW_WartoscS3;
    num::Decimal SLW_WartoscN1;  // DECIMAL(15,4), as are N2..N4
    num::Decimal SLW_WartoscN2;
    num::Decimal SLW_WartoscN3;
    num::Decimal SLW_WartoscN4;
    std::int32_t SLW_WartoscL1 = 0;
    std::int32_t SLW_WartoscL2 = 0;
    std::string SLW_Kod;
    std::int16_t SLW_Aktywny = 0;
    std::uint8_t SLW_Domyslny = 0;
    std::int32_t SLW_WartoscL3 = 0;
    std::int32_t SLW_Flaga1 = 0;
    std::int32_t SLW_SLSId = 0;
    std::int32_t SLW_CzasModyfikacji = 0;
    std::int32_t SLW_Flaga2 = 0;
    static const db::TableDef& def();
};

struct SlownikiStrukturaRec {
    std::int32_t SLS_ID = 0;
    std::string SLS_Nazwa;
    std::int32_t SLS_Predefiniowany = 0;
    static const db::TableDef& def();
};

// KntAtrybuty: contractor attribute classes (KnX_GIDLp 0) and their values (KnX_Klasa =
// the class number). Key 1 KeyNazwy (KnX_Nazwa, KnX_Klasa), key 2 KeyAtrybut (KnX_Klasa,
// KnX_Nazwa).
struct KntAtrybutyRec {
    std::int16_t KnX_GIDTyp = 0;
    std::int32_t KnX_GIDFirma = 0;
    std::int32_t KnX_GIDNumer = 0;
    std::int16_t KnX_GIDLp = 0;
    std::string KnX_Nazwa;
    std::uint8_t KnX_Flaga = 0;
    std::int32_t KnX_Klasa = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict
