// General-ledger accounts and the contractors' cards that documents name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// Konta: the accounts of each accounting period. KKS_Rodzaj 1 marks an account that is
// not to be used; KKS_Ksiegowe 0 one that takes no postings; KKS_Analityka counts the
// account's analytic sub-accounts. Keys: 0 primary (KKS_GIDNumer, identity),
// 1 KeyKontoFirma (account number, period; unique).
struct KontaRec {
    std::int32_t KKS_GIDNumer = 0;
    std::string KKS_Konto;  // 30
    std::int32_t KKS_OkresId = 0;
    std::string KKS_Nazwa;  // 60
    std::uint8_t KKS_Rodzaj = 0;
    std::uint8_t KKS_Ksiegowe = 0;
    std::int32_t KKS_Analityka = 0;
    std::int16_t KKS_GIDTyp = 0;
    std::int32_t KKS_GIDFirma = 0;
    std::int16_t KKS_GIDLp = 0;
    std::int32_t KKS_Aktywny = 0;  // the session editing it, 0 free
    static const db::TableDef& def();
};

// KntKarty: contractor cards. Key 0 primary (Knt_GIDNumer), 1 by acronym.
struct KntKartyRec {
    std::int32_t Knt_GIDNumer = 0;
    std::string Knt_Akronim;  // 20
    std::string Knt_Nazwa1;   // 50
    static const db::TableDef& def();
};

// KsoNag: KSO documents (kind 2752). Key 0 primary (the TGID).
struct KsoNagRec {
    std::int16_t KSN_GIDTyp = 0;
    std::int32_t KSN_GIDFirma = 0;
    std::int32_t KSN_GIDNumer = 0;
    std::int16_t KSN_GIDLp = 0;
    std::string KSN_Kod;
    std::int32_t KSN_Aktywny = 0;
    static const db::TableDef& def();
};

// RozniceKursowe: exchange differences (kind 435). Key 0 primary (RKU_Id).
struct RozniceKursoweRec {
    std::int32_t RKU_Id = 0;
    std::int16_t RKU_Rok = 0;
    std::uint8_t RKU_Miesiac = 0;
    std::string RKU_Seria;
    std::int32_t RKU_Numer = 0;
    std::int16_t RKU_Typ = 0;
    std::int32_t RKU_Aktywny = 0;
    static const db::TableDef& def();
};

// ZestKsNag: ledger statements (kind 2784), their number kept as text. Key 0 primary (the TGID).
struct ZestKsNagRec {
    std::int16_t ZKN_GIDTyp = 0;
    std::int32_t ZKN_GIDFirma = 0;
    std::int32_t ZKN_GIDNumer = 0;
    std::int16_t ZKN_GIDLp = 0;
    std::string ZKN_Numer;
    static const db::TableDef& def();
};
}  // namespace yeb::dict
