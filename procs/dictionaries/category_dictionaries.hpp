// The category dictionaries of the table Slowniki: SLWDODAJ adds the row in the thread's
// Slowniki buffer and mirrors it into the global queue of its category, SLWDOMYSLNY
// answers a category's default value, DODAJSTANOWISKO records a workstation name.
// Results go to GLOBALRESPONSE.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::dictionaries {

// A global dictionary queue of one entry type. `DODAJ` and `ADD` append, `ADDBYCKOD`
// inserts in code order, `SORTBYCKOD` orders the entries by code (entries with `Kod`).
template <class E>
class CategoryQueue {
public:
    using Entry = E;
    void DODAJ(E e) { ADD(std::move(e)); }
    void ADD(E e) {
        std::lock_guard l(mu_);
        entries_.push_back(std::move(e));
    }
    void ADDBYCKOD(E e) {
        std::lock_guard l(mu_);
        auto at = std::upper_bound(entries_.begin(), entries_.end(), e,
                                   [](const E& a, const E& b) { return a.Kod < b.Kod; });
        entries_.insert(at, std::move(e));
    }
    void SORTBYCKOD() {
        std::lock_guard l(mu_);
        std::stable_sort(entries_.begin(), entries_.end(), [](const E& a, const E& b) { return a.Kod < b.Kod; });
    }
    std::vector<E> entries() const {
        std::lock_guard l(mu_);
        return entries_;
    }
    void clear() {
        std::lock_guard l(mu_);
        entries_.clear();
    }

private:
    mutable std::mutex mu_;
    std::vector<E> entries_;
};

struct JednostkaSkladowania {  // storage unit
    LONG Id = 0;
    std::string Nazwa;  // 255
    std::string Opis;   // 255
    num::Decimal N1, N2, N3, N4;  // 4 places
};
struct NazwaId {  // car make, transport split
    std::string Nazwa;  // 50
    LONG Id = 0;
};
struct KodOpis {  // Incoterms places and symbols, SAD/IST transaction and transport kinds
    std::string Kod;   // 40
    std::string Opis;  // 255
    LONG Id = 0;
    BYTE Domyslny = 0;
};
struct KodFiaska {  // failure code
    std::string Kod;  // 40
    LONG Id = 0;
};
struct PriorytetRabatu {
    std::string Nazwa;  // 40
    std::string Opis;   // 255
    LONG Id = 0;
    LONG L1 = 0, L2 = 0;
    SHORT N1 = 0, N2 = 0;
};
struct PriorytetRezerwacji {
    LONG Priorytet = 0;
    std::string Opis;  // 255
    LONG Id = 0;
    BYTE Domyslny = 0;
};
struct ProgAmortyzacji {  // one-off depreciation threshold
    LONG Rok = 0;
    double Kwota = 0;  // 2 places
};
struct TypDanych {  // attachment type
    std::string NAZWA;  // 80
    LONG ID = 0;
    std::string URUCHOM;  // 255
    std::string PLIKI;    // file masks, ending in one NUL
    BYTE PAKOWAC = 0;
    BYTE WYSWIETLAC = 0;
    LONG PREDEFINIOWANY = 0;
    BYTE MODYFIKOWANIENAZEWNATRZ = 0;
    BYTE ARCHIWIZOWAC = 0;
    LONG MAXSIZE = 0;
    LONG GRUPADOMYSLNA = 0;
};
struct RodzajKosztu {  // kind of additional cost
    std::string Nazwa;  // 50
    std::string Opis;   // 512
    LONG Id = 0;
    BYTE Flaga1 = 0, Flaga2 = 0, Flaga3 = 0, Flaga4 = 0, Aktywny = 0;
};

CategoryQueue<JednostkaSkladowania>& G_SPR_QJEDNOSTKISKLADOWANIA();
CategoryQueue<NazwaId>& G_SPR_QMARKISAMOCHODOW();
CategoryQueue<NazwaId>& G_SPR_QROZBICIETRANSPORTU();
CategoryQueue<KodOpis>& g_spr_qIncotermsMiejsca();
CategoryQueue<KodOpis>& g_spr_qIncotermsSymbole();
CategoryQueue<KodOpis>& g_spr_qTransakcjeSADIST();
CategoryQueue<KodOpis>& g_spr_qTranportSADIST();
CategoryQueue<KodFiaska>& g_spr_qKodyFiaska();
CategoryQueue<KodFiaska>& g_spr_qKodyFiaskaZakup();
CategoryQueue<PriorytetRabatu>& G_SPR_QPRIORYTETYRABATOW();
CategoryQueue<PriorytetRezerwacji>& G_SPR_QPRIORYTETYREZERWACJI();
CategoryQueue<ProgAmortyzacji>& G_SRT_QPROGAMJEDNORAZOWEJ();
CategoryQueue<TypDanych>& G_BIN_QTYPYDANYCH();
CategoryQueue<RodzajKosztu>& G_SPR_QRODZAJKOSZTUDODATKOWEGO();

// The masks of an attachment type that names none.
inline constexpr const char* kWszystkiePliki = "Wszystkie pliki (*.*)|*.*";

// The predefined number of the workstation category.
inline constexpr LONG kKategoriaStanowisk = 17;

void SLWDODAJ();
std::string SLWDOMYSLNY(std::string category, LONG mode);
void DODAJSTANOWISKO();

}  // namespace yeb::dictionaries
