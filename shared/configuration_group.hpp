// Grupa_konfiguracji: the process-wide context of a running module (database, operator,
// centre, session, the company's working settings), read by every module of both libraries.
//
// One instance per process, guarded by a reader/writer lock:
//   Grupa_konfiguracji::get()            a consistent copy of the whole group
//   Grupa_konfiguracji::read(f)          f(group) under the shared lock, for a field or two
//   Grupa_konfiguracji::update(f)        f(group&) under the exclusive lock
//   auto w = Grupa_konfiguracji::write() the exclusive lock held until w goes out of scope
// Do not call get/read/update/write while a writer is held on the same thread: the lock
// is not recursive. Texts are fixed-width fields (shared/fixed_text.hpp); numbers are the
// runtime's types. Grupa_KonfiguracjiThread is the per-thread companion.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "platform/exports/types.hpp"
#include "platform/num/decimal.hpp"
#include "shared/fixed_text.hpp"
#include "shared/tgid.hpp"

namespace yeb::shared {

// The database connection block.
struct PolaczenieBazy {
    FixedCString<255> NazwaBazy;
    FixedCString<255> Serwer;
    FixedCString<255> Baza;
    FixedString<500> Zrodlo;
    FixedString<500> DSN;
    FixedString<500> DSNZbudowany;
    FixedCString<4> Schemat;
};

// The operator card's settings block, copied unchanged at log-in; the modules that use
// its values give them their meaning. In the card's order.
struct UstawieniaOperatora {
    LONG Long1 = 0;
    std::array<BYTE, 3> Bytes1{};
    num::Decimal Decimal15;   // DECIMAL(15,2)
    num::Decimal Decimal5a;   // the card's DECIMAL(5,2), held with 15 digits
    std::array<BYTE, 2> Bytes2{};
    BYTE Byte3 = 0;           // stands after the single-sign-on fields
    num::Decimal Decimal5b;   // DECIMAL(5,2)
    BYTE Byte4 = 0;
};

struct Grupa_konfiguracji {
    FixedString<7> SchematNumeracji;
    BYTE AutomatycznyMonitoring = 0;
    BYTE TrybZakresuDat = 0;              // 1-4
    LONG DataOdZapamietana = 0;           // day numbers
    LONG DataDoZapamietana = 0;
    LONG OkresOdData = 0;
    LONG OkresDoData = 0;
    LONG OkresZamkniety = 0;
    FixedCString<41> OkresNazwa;
    LONG OkresOdPlus85 = 0;
    LONG DataOdFunkcji = 0;
    LONG DataDoFunkcji = 0;
    BYTE ArchiwalnoscKKSFunkcji = 0;
    LONG FiltrDekretyKKSFunkcji = 0;
    LONG SesjaId = 0;                     // 0 = no session

    // The operator block (see clear_operator_block).
    TGID OperatorGID;                     // GIDNumer is the operator number
    TGID StanowiskoGID;
    LONG FirmaId = 0;
    BYTE OperatorAdministrator = 0;
    UstawieniaOperatora Ustawienia;
    LONG CentrumId = 0;                   // 0 = none
    LONG CentrumPowiazaneId = 0;
    BYTE MiejscaDziesietneRodzaj1 = 0;
    BYTE MiejscaDziesietneRodzaj2 = 0;
    FixedString<1> SeparatorTysiecy;      // a blank separator is kept clipped: empty
    FixedString<1> SeparatorDziesietny;
    BYTE OznaczajZaokraglone = 0;
    LONG KolorZaokraglonych = 0;
    FixedString<8> OperatorIdent;
    FixedString<10> sOpeNrKasjera;
    BYTE OperatorZnacznikKarty = 0;
    FixedCString<256> SSOLogin;
    FixedCString<1024> SSOToken;
    FixedCString<1024> SSOParametrySesji; // JSON with every double quote doubled; empty = none
    BYTE WielokrotneLogowanie = 0;
    BYTE LogowanieNT = 0;
    BYTE TrybBezOkien = 0;
    shared::PolaczenieBazy PolaczenieBazy;
    LONG RodzajAplikacji = 0;             // bits: 0x40000000, 0x800000 retail; 128 no centre needed
    LONG ProbyPoZakleszczeniu = 0;
    BYTE WersjonowanieRabatow = 0;
    BYTE PoziomUwierzytelniania = 0;
    LONG DniDoZmianyHasla = 0;
    std::string KatalogZrzutow;           // empty = keep the picture in the database
    BYTE PrzewijanieListPoKoncu = 0;

    // Read by the numbering, rights and fiscal modules.
    LONG CentrumPrawId = 0;
    FixedString<7> SchematNumeracjiSekretariatu;
    BYTE WolneNumeryKlienta = 0;          // 1 = this library keeps the free-number pools
    FixedString<10> OperatorNaDrukarce;
    BYTE TekstNaParagonie = 0;
    BYTE IdentyfikatorNaParagonie = 0;
    BYTE PlatnosciNaDrukarce = 0;
    BYTE RabatyNaDrukarce = 0;

    // Read by the exchange rates.
    FixedCString<4> WalutaSystemowa;      // the home currency symbol
    SHORT TypKursu = 0;                   // the rate type the rate list marks

    // Read by the operation history.
    BYTE HistoriaOperacji = 0;            // 1 = operations on objects are recorded

    // The operator block back to its empty values: the operator's and the workstation's
    // GID, the administrator flag, the settings block, the ident and the card byte.
    void clear_operator_block();

    // ---- the process-wide instance ----
    class Writer {
    public:
        Grupa_konfiguracji* operator->() const { return group_; }
        Grupa_konfiguracji& operator*() const { return *group_; }

    private:
        friend struct Grupa_konfiguracji;
        Writer(std::shared_mutex& m, Grupa_konfiguracji& g) : lock_(m), group_(&g) {}
        std::unique_lock<std::shared_mutex> lock_;
        Grupa_konfiguracji* group_;
    };

    static Grupa_konfiguracji get();
    static Writer write();

    template <class F>
    static auto read(F&& f) {
        std::shared_lock lock(mutex());
        return std::forward<F>(f)(static_cast<const Grupa_konfiguracji&>(instance()));
    }

    template <class F>
    static void update(F&& f) {
        std::unique_lock lock(mutex());
        std::forward<F>(f)(instance());
    }

    // Back to the cleared group the data dictionary starts with.
    static void reset();

private:
    static std::shared_mutex& mutex();
    static Grupa_konfiguracji& instance();
};

// The per-thread companion: the settings block that a document definition overlays for
// one thread (laid out by the document-definition module) and the thread's numbering flag.
struct Grupa_KonfiguracjiThread {
    static constexpr std::size_t kDefinitionSize = 422;

    std::array<std::uint8_t, kDefinitionSize> Definicja{};
    BYTE FlagaNumeracjiWatku = 0;
    SHORT DomyslnyTypKursu = 0;           // the default rate type of the thread

    // The calling thread's own group, cleared when the thread starts.
    static Grupa_KonfiguracjiThread& current();
};

}  // namespace yeb::shared
