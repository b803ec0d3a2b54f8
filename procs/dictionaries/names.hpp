// The typed-name dictionaries of the table Nazwy: DODAJNAZWY numbers and adds the entry
// in the thread's Nazwy buffer; the adders of one kind find or add a name and mirror the
// entry into the global dictionary queue of that kind. Results go to GLOBALRESPONSE
// (1 added, 2 not added), set by DODAJNAZWY only.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"
#include "platform/rt/critical_section.hpp"

namespace yeb::dictionaries {

// Kinds of Nazwy.
inline constexpr SHORT kJednostki = 144, kKarty = 176, kKlasyCech = 192, kEAN = 256, kSposobyDostawy = 976,
                       kCechyTransakcji = 2720, kDzienniki = 464, kBufory = 480, kKsiegiInwentarzowe = 496,
                       kCiagiKasy = 816;

// A global dictionary queue of names: entries in name order, one for each name and number.
class NameQueue {
public:
    struct Entry {
        std::string Nazwa;
        LONG Numer = 0;
        bool operator==(const Entry&) const = default;
    };
    NameQueue() = default;
    NameQueue(const NameQueue& o) : entries_(o.entries()) {}
    NameQueue& operator=(const NameQueue& o);

    void ADDBYNAZWA(Entry e) { add(std::move(e)); }
    void ADDBYCNAZWA(Entry e) { add(std::move(e)); }
    std::vector<Entry> entries() const;
    void clear();

private:
    void add(Entry e);
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

// A queue of accounting symbols: the caller fills `buffer`, the add operation puts it in
// symbol order.
class SymbolQueue {
public:
    struct Entry {
        std::string Symbol;  // STRING(5)
        std::string Nazwa;   // STRING(30)
        BYTE Archiwalny = 0;
        bool operator==(const Entry&) const = default;
    };
    Entry buffer;

    void add_buffer();  // ADDBYDZIENNIKQ, ADDBYBUFORQ, ADDBYSNAZWA, ADDBYCIAGQ
    std::vector<Entry> entries() const;
    void clear();

private:
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

NameQueue& QueueJm();
NameQueue& g_spr_qKarty();
NameQueue& g_spr_qKlasyCech();
NameQueue& g_spr_qEAN();
NameQueue& g_spr_qCechyTransakcji();
// One copy per thread; the main thread's copy is the one the session's lists read.
NameQueue& g_spr_qSposobyDostaw();
NameQueue& g_spr_qSposobyDostaw_main();
SymbolQueue& Dzienniki();
SymbolQueue& Bufory();
SymbolQueue& g_srt_qKsiegi();
SymbolQueue& Ciagi();

// The critical section of the global dictionary queues.
rt::CriticalSection& GLOBALQUEUELOCK();

void DODAJNAZWY();
void QJMDODAJ();
void DODAJKARTE();
void DODAJKLASECECHY();
void DODAJEAN();
void DODAJSPOSOBDOSTAWY();
void DODAJCECHETRANSAKCJI();
void DODAJ_DZIENNIK();
void DODAJ_BUFOR();
void DODAJ_KSIEGA_INWENTARZ();
void DODAJ_CIAG_KASY();

}  // namespace yeb::dictionaries
