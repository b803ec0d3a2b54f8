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
    static const db::TableDef& def();
};

// KntKarty: contractor cards. Key 0 primary (Knt_GIDNumer), 1 by acronym.
struct KntKartyRec {
    std::int32_t Knt_GIDNumer = 0;
    std::string Knt_Akronim;  // 20
    std::string Knt_Nazwa1;   // 50
    static const db::TableDef& def();
};

}  // namespace yeb::dict
