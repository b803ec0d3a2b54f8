/*
 * Finds or adds typed names in the table Nazwy and mirrors them into in-memory queues ordered by
 * name or symbol. The lookup adders take the name from the thread's Nazwy buffer, look it up by
 * kind and name, and call DODAJNAZWY when it is absent. The accounting adders take their input
 * from a symbol queue's buffer and number the row themselves. Both end with the row in the table
 * buffer, from which the queue entry is built, so callers must fill the right buffer first.
 */
#include "procs/dictionaries/names.hpp"

#include <algorithm>
#include <limits>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

// ---- queues -------------------------------------------------------------------------

NameQueue& NameQueue::operator=(const NameQueue& o) {
    if (this == &o) return *this;
    // The source is copied under its own lock before this one is taken, so the two mutexes are
    // never held together and opposite assignments cannot deadlock.
    auto copy = o.entries();
    std::lock_guard l(mu_);
    entries_ = std::move(copy);
    return *this;
}

// An entry equal in both name and number is dropped; the same name with another number is kept.
// The upper bound places it after equal names: adding kg/3 to kg/1, m/2 gives kg/1, kg/3, m/2.
void NameQueue::add(Entry e) {
    std::lock_guard l(mu_);
    if (std::find(entries_.begin(), entries_.end(), e) != entries_.end()) return;
    auto at = std::upper_bound(entries_.begin(), entries_.end(), e, [](const Entry& a, const Entry& b) {
        return text::compare_ci(a.Nazwa, b.Nazwa) < 0;
    });
    entries_.insert(at, std::move(e));
}

std::vector<NameQueue::Entry> NameQueue::entries() const {
    std::lock_guard l(mu_);
    return entries_;
}

void NameQueue::clear() {
    std::lock_guard l(mu_);
    entries_.clear();
}

// The buffer is copied, so it keeps its values after the call. Symbol, name and archive flag must
// all match for an entry to count as a duplicate.
void SymbolQueue::add_buffer() {
    std::lock_guard l(mu_);
    Entry e = buffer;
    if (std::find(entries_.begin(), entries_.end(), e) != entries_.end()) return;
    auto at = std::upper_bound(entries_.begin(), entries_.end(), e, [](const Entry& a, const Entry& b) {
        return text::compare_ci(a.Symbol, b.Symbol) < 0;
    });
    entries_.insert(at, std::move(e));
}

std::vector<SymbolQueue::Entry> SymbolQueue::entries() const {
    std::lock_guard l(mu_);
    return entries_;
}

void SymbolQueue::clear() {
    std::lock_guard l(mu_);
    entries_.clear();
}

// Function-local statics are built on first use, so a queue is ready even when static
// initialisation elsewhere asks for it.
#define YEB_GLOBAL_QUEUE(T, name) \
    T& name() {                   \
        static T q;               \
        return q;                 \
    }
YEB_GLOBAL_QUEUE(NameQueue, QueueJm)
YEB_GLOBAL_QUEUE(NameQueue, g_spr_qKarty)
YEB_GLOBAL_QUEUE(NameQueue, g_spr_qKlasyCech)
YEB_GLOBAL_QUEUE(NameQueue, g_spr_qEAN)
YEB_GLOBAL_QUEUE(NameQueue, g_spr_qCechyTransakcji)
YEB_GLOBAL_QUEUE(NameQueue, g_spr_qSposobyDostaw_main)
YEB_GLOBAL_QUEUE(SymbolQueue, Dzienniki)
YEB_GLOBAL_QUEUE(SymbolQueue, Bufory)
YEB_GLOBAL_QUEUE(SymbolQueue, g_srt_qKsiegi)
YEB_GLOBAL_QUEUE(SymbolQueue, Ciagi)
#undef YEB_GLOBAL_QUEUE

rt::CriticalSection& GLOBALQUEUELOCK() {
    static rt::CriticalSection cs;
    return cs;
}

namespace {

bool on_main_thread() {
    const LONG main = rt::LQZMAINTHREAD.load();
    return rt::thread_number() == (main != 0 ? main : 1);
}

}  // namespace

// On the main thread this is the shared queue itself; another thread gets its own, empty at first,
// which DODAJSPOSOBDOSTAWY copies over.
NameQueue& g_spr_qSposobyDostaw() {
    if (on_main_thread()) return g_spr_qSposobyDostaw_main();
    thread_local NameQueue q;
    return q;
}

// ---- adders -------------------------------------------------------------------------

namespace {

using NazwyTable = db::Table<dict::NazwyRec>;
constexpr int kPrimary = 0, kByName = 1;
constexpr int kTries = 3;
constexpr const char* kArchived = "Archiwalny";

LONG firma() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
}

// The change stamp of the names, when its configuration row exists.
void stamp_change() {
    auto* k = db::open_table<dict::KonfigRec>();
    if (k == nullptr) return;
    k->clear();
    k->rec.Kon_Numer = 2125;
    k->rec.Kon_Lp = 0;
    if (!k->get(0)) return;
    k->rec.Kon_Wartosc = std::to_string(time::TIMESTAMP());
    k->put();
}

LONG add_name() {
    // The configuration table is opened before anything is written, because stamp_change needs it
    // after the addition.
    if (db::open_table<dict::KonfigRec>() == nullptr) return 2;
    NazwyTable* t = db::open_table<dict::NazwyRec>();
    if (t == nullptr) return 2;
    t->rec.Naz_GIDFirma = firma();
    t->rec.Naz_GIDNumer = 0;
    dict::NazwyRec copy = t->rec;
    int tries = 0;
    for (;;) {
        std::int32_t highest = 0;
        // The highest number is read again on each try, so one taken meanwhile by another session
        // is passed over: with 41 found the try uses 42, and if 42 has since appeared the next
        // uses 43.
        if (db::EXECSQL_LONG("SELECT MAX(Naz_GIDLp) FROM YEB.Nazwy WHERE Naz_GIDTyp=?", highest,
                             {copy.Naz_GIDTyp}) != 0)
            return 2;
        copy.Naz_GIDLp = static_cast<std::int16_t>(highest + 1);
        t->rec = copy;
        if (t->add()) break;
        // SQLSTATE 40001, a serialization failure, uses up the tries at once and leads straight to
        // the question. Other failures get three tries, and a retry answer restarts the count.
        tries = db::FILEERRORCODE() == "40001" ? kTries : tries + 1;
        if (tries < kTries) continue;
        if (msg::STANDARDWARNING(25, "Nazwy") != msg::RETRY) return 2;
        tries = 0;
    }
    stamp_change();
    return 1;
}

// The row of the name in the buffer, found or added; false when it could not be added.
bool find_or_add(SHORT kind) {
    NazwyTable* t = db::open_table<dict::NazwyRec>();
    if (t == nullptr) return false;
    // The name is saved because the clear would lose it; clearing keeps values of an earlier row
    // out of the new one.
    const std::string name = t->rec.Naz_Nazwa;
    t->clear();
    t->rec.Naz_GIDTyp = kind;
    t->rec.Naz_Nazwa = name;
    if (t->get(kByName)) return true;
    DODAJNAZWY();
    return rt::GLOBALRESPONSE() != 2;
}

// The callback gets the name cut to the queue's width and the row's number. When the row is
// neither found nor added, the queue stays as it was.
template <class Add>
void lookup_adder(const char* procedure, SHORT kind, std::size_t width, Add add) {
    frame::ProcedureFrame f(procedure);
    if (!f) return;
    if (!find_or_add(kind)) return;
    const auto& r = db::thread_table<dict::NazwyRec>().rec;
    add(NameQueue::Entry{text::cut(r.Naz_Nazwa, width), r.Naz_GIDLp});
}

// Passing through N keeps just the bits that type can hold: a row number of 300 becomes 44 in a
// BYTE.
template <class N>
LONG narrowed(std::int16_t lp) {
    return static_cast<N>(lp);
}

// What sets the accounting kinds apart. With sets_company or status_cut false, the buffer's
// company or status is written as it stands.
struct AccountingKind {
    const char* procedure;
    SHORT kind;
    bool sets_company;
    bool status_cut;
    SymbolQueue& (*queue)();
};

void accounting_adder(const AccountingKind& a) {
    frame::ProcedureFrame f(a.procedure);
    if (!f) return;
    NazwyTable* t = db::open_table<dict::NazwyRec>();
    if (t == nullptr) return;
    SymbolQueue& q = a.queue();
    auto& r = t->rec;
    r.Naz_Nazwa = std::string(text::clip(q.buffer.Symbol));
    r.Naz_Opis = q.buffer.Nazwa;
    r.Naz_GIDTyp = a.kind;
    if (a.sets_company) r.Naz_GIDFirma = firma();
    if (a.status_cut) r.Naz_Status = text::cut(r.Naz_Status, 20);
    dict::NazwyRec copy = r;
    int tries = 0;
    for (;;) {
        r.Naz_GIDTyp = a.kind;
        // Starting at the highest possible number and stepping back lands on the kind's last row,
        // so 7 gives 8. If the kind has no rows, the step reaches another kind or no record, and
        // numbering starts at 1.
        r.Naz_GIDLp = std::numeric_limits<std::int16_t>::max();
        t->set_from(kPrimary);
        bool read = t->previous();
        if (!read && db::ERRORCODE() != db::kErrNoRecord) {
            msg::STANDARDWARNING(35, "Nazwy");
            return;
        }
        copy.Naz_GIDLp = static_cast<std::int16_t>(read && r.Naz_GIDTyp == a.kind ? r.Naz_GIDLp + 1 : 1);
        r = copy;
        if (t->add()) break;
        // A duplicate can concern the name or the number. If kind and name are found, that row is
        // used as it is; otherwise the copy is put back and a new number is tried.
        if (db::ERRORCODE() == db::kErrDuplicate) {
            r.Naz_GIDTyp = a.kind;
            r.Naz_Nazwa = copy.Naz_Nazwa;
            if (t->get(kByName)) break;
            r = copy;
        }
        if (++tries < kTries) continue;
        if (msg::STANDARDWARNING(25, "Nazwy") != msg::RETRY) return;
        tries = 0;
    }
    // The buffer is refilled from the row, so an existing row's description and status replace
    // what the caller supplied.
    q.buffer.Symbol = text::string_value(r.Naz_Nazwa, 5);
    q.buffer.Nazwa = text::string_value(r.Naz_Opis, 30);
    q.buffer.Archiwalny = r.Naz_Status == kArchived ? 1 : 0;
    q.add_buffer();
}

}  // namespace

void DODAJNAZWY() {
    frame::ProcedureFrame f("DodajNazwy");
    if (!f) return;
    rt::GLOBALRESPONSE() = add_name();
}

void QJMDODAJ() {
    lookup_adder("QJmDodaj", kJednostki, 8, [](NameQueue::Entry e) {
        e.Numer = narrowed<BYTE>(static_cast<std::int16_t>(e.Numer));
        QueueJm().ADDBYNAZWA(std::move(e));
    });
}

void DODAJKARTE() {
    lookup_adder("DodajKarte", kKarty, 10, [](NameQueue::Entry e) {
        e.Numer = narrowed<BYTE>(static_cast<std::int16_t>(e.Numer));
        g_spr_qKarty().ADDBYCNAZWA(std::move(e));
    });
}

void DODAJKLASECECHY() {
    lookup_adder("DodajKlaseCechy", kKlasyCech, 20,
                 [](NameQueue::Entry e) { g_spr_qKlasyCech().ADDBYCNAZWA(std::move(e)); });
}

void DODAJEAN() {
    lookup_adder("DodajEAN", kEAN, 12, [](NameQueue::Entry e) {
        e.Numer = narrowed<BYTE>(static_cast<std::int16_t>(e.Numer));
        g_spr_qEAN().ADDBYCNAZWA(std::move(e));
    });
}

void DODAJSPOSOBDOSTAWY() {
    // The destructor runs on every way out, after the thread's queue has been filled, and replaces
    // the main queue's content. On the main thread both are the same object, so nothing is copied.
    struct CopyToMain {
        ~CopyToMain() {
            if (on_main_thread()) return;
            rt::CriticalSectionGuard g(GLOBALQUEUELOCK());
            g_spr_qSposobyDostaw_main() = g_spr_qSposobyDostaw();
        }
    } copy_on_exit;
    lookup_adder("DodajSposobDostawy", kSposobyDostawy, 20, [](NameQueue::Entry e) {
        e.Numer = narrowed<BYTE>(static_cast<std::int16_t>(e.Numer));
        g_spr_qSposobyDostaw().ADDBYCNAZWA(std::move(e));
    });
}

void DODAJCECHETRANSAKCJI() {
    lookup_adder("DodajCecheTransakcji", kCechyTransakcji, 250,
                 [](NameQueue::Entry e) { g_spr_qCechyTransakcji().ADDBYCNAZWA(std::move(e)); });
}

void DODAJ_DZIENNIK() { accounting_adder({"Dodaj_Dziennik", kDzienniki, true, true, &Dzienniki}); }
void DODAJ_BUFOR() { accounting_adder({"Dodaj_Bufor", kBufory, true, true, &Bufory}); }
void DODAJ_KSIEGA_INWENTARZ() {
    accounting_adder({"Dodaj_Ksiega_Inwentarz", kKsiegiInwentarzowe, false, false, &g_srt_qKsiegi});
}
void DODAJ_CIAG_KASY() { accounting_adder({"Dodaj_Ciag_kasy", kCiagiKasy, false, true, &Ciagi}); }

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("DODAJNAZWY@F", yeb::dictionaries::DODAJNAZWY)
YEB_PROC_EXPORT("QJMDODAJ@F", yeb::dictionaries::QJMDODAJ)
YEB_PROC_EXPORT("DODAJKARTE@F", yeb::dictionaries::DODAJKARTE)
YEB_PROC_EXPORT("DODAJKLASECECHY@F", yeb::dictionaries::DODAJKLASECECHY)
YEB_PROC_EXPORT("DODAJEAN@F", yeb::dictionaries::DODAJEAN)
YEB_PROC_EXPORT("DODAJSPOSOBDOSTAWY@F", yeb::dictionaries::DODAJSPOSOBDOSTAWY)
YEB_PROC_EXPORT("DODAJCECHETRANSAKCJI@F", yeb::dictionaries::DODAJCECHETRANSAKCJI)
YEB_PROC_EXPORT("DODAJ_DZIENNIK@F", yeb::dictionaries::DODAJ_DZIENNIK)
YEB_PROC_EXPORT("DODAJ_BUFOR@F", yeb::dictionaries::DODAJ_BUFOR)
YEB_PROC_EXPORT("DODAJ_KSIEGA_INWENTARZ@F", yeb::dictionaries::DODAJ_KSIEGA_INWENTARZ)
YEB_PROC_EXPORT("DODAJ_CIAG_KASY@F", yeb::dictionaries::DODAJ_CIAG_KASY)
