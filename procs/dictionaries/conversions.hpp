// Small conversions and look-ups: a date text and a day as a time stamp, the keyboard
// layout, and single values of the session's caches (centres, operators, series) and of
// the current operator's card.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// The operators of the session (QueueOperatorzy).
struct OperatorEntry {
    std::string Ident;  // 8
    std::string Nazwa;  // 30
    std::string GID;    // the 12 bytes of the operator's TGID, the key
    LONG Numer = 0;
};
void set_operators(std::vector<OperatorEntry> q);
std::vector<OperatorEntry> copy_operators();

// A queue of series: the caller's allowed series and the session's g_spr_qSerie share it.
// `current` is the 1-based position of the current entry (0 = none).
struct G_SPR_QSERIE {
    static constexpr std::string_view yeb_export_name = "G_SPR_QSERIE";
    struct Entry {
        std::string Symbol;  // 5, the key
    };
    std::vector<Entry> entries;
    LONG current = 0;
};
// The session's series; guarded by its own mutex.
G_SPR_QSERIE copy_session_series();
void set_session_series(G_SPR_QSERIE q);

// The production warehouses of the session (g_spr_qMagazynyProdukcji): each maps centres
// to the symbol of the real warehouse used there.
struct MagazynProdukcji {
    LONG Id = 0;
    struct Centrum {
        LONG CentrumId = 0;
        std::string Symbol;  // 12
    };
    std::vector<Centrum> Centra;
};
void set_production_warehouses(std::vector<MagazynProdukcji> q);

// The document definitions' warehouse at a centre for a document kind, as the definition
// cache (g_adm_qDefinicjeDokumentow) gives it; nullopt when it has no such definition.
using DefinitionWarehouse = std::function<std::optional<std::string>(LONG centre, LONG kind)>;
void set_definition_warehouse(DefinitionWarehouse f);

// The keyboard layout of the calling thread as eight hexadecimal digits.
std::string POBIERZJEZYKKLAWIATURY();
// DDMMYYYY as a day number; -1 when the text begins with a letter, 0 when it is no date.
LONG DDMMRRRR2KALVOR(std::string date);
LONG DATADOTIMESTAMP(LONG day);
std::string PODAJCENTRUMNAZWA(LONG centre);
LONG FRSBIEZACALOKALIZACJA(LONG centre);
LONG FRSBIEZACAPIECZATKA(LONG centre);
std::string PODAJOPEIDENT(std::string gid, std::optional<LONG> which);
std::string DRUKARKADOMYSLNASERWEROWA();
LONG DRUKUJDOMYSLNIEPRZEZSERWER();
LONG ZNAJDZMAGAZYNRZECZYWISTY(LONG centre, LONG warehouse, SHORT recipe, std::string& symbol);
LONG NOWASERIA(G_SPR_QSERIE& allowed, std::string& series, std::optional<BYTE> show);

}  // namespace yeb::dictionaries
