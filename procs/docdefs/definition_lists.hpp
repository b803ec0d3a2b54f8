// Smaller lists a definition carries: the contractor kinds a document kind may be issued
// for, the BST components defined at a node and the default amounts of customs
// declarations (SAD). Each only appends to the caller's list and answers 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

struct MozliweRodzajeKntQueue {
    static constexpr std::string_view yeb_export_name = "MOZLIWERODZAJEKNTQUEUE";
    struct Entry {
        LONG id = 0;
        std::string name;  // 255
    };
    std::vector<Entry> entries;
};

struct SkladnikiBSTQueue {
    static constexpr std::string_view yeb_export_name = "SKLADNIKIBSTQUEUE";
    struct Entry {
        LONG id = 0;
        std::string kod;    // CSTRING(6)
        std::string nazwa;  // CSTRING(256)
        std::string opis;   // CSTRING(2049)
        BYTE flaga = 0;
    };
    std::vector<Entry> entries;
};

struct DomyslneKwotySAD {
    static constexpr std::string_view yeb_export_name = "DOMYSLNEKWOTYSAD";
    struct Entry {
        LONG LID = 0;
        std::string SKOD;    // 4
        std::string SNAZWA;  // 80
        SHORT LWALUTA = 0;
    };
    std::vector<Entry> entries;
};

// `wzorzec`, a contact-management template, is read for kind 4181 only.
LONG DokWczytajRodzajeKnt(LONG typDokumentu, LONG wzorzec, MozliweRodzajeKntQueue& wynik);
LONG DokWczytajSkladnikiBST(LONG frsId, SkladnikiBSTQueue& wynik);
LONG DokDomyslneKwotySADWezla(LONG typDokumentu, LONG frsId, DomyslneKwotySAD& wynik);
LONG DokWczytajDomyslneKwotySAD(LONG typDokumentu, LONG frsId, DomyslneKwotySAD& wynik);

}  // namespace yeb::docdefs
