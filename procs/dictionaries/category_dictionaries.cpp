/*
 * Adds and reads rows of category dictionaries, keeping process-wide queues in step with the
 * database. SLWDODAJ takes its input from the thread's Slowniki buffer, inserts a fresh row and
 * passes it to mirror, which picks the queue by the category's predefined number. SLWDOMYSLNY
 * answers from those queues, or from the table in mode 1. DODAJSTANOWISKO writes to the table
 * alone and touches no queue. Callers must fill the buffer before either adding procedure, since
 * both clear it while working.
 */
#include "procs/dictionaries/category_dictionaries.hpp"

#include <cmath>
#include <cstdlib>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/exports.hpp"

namespace yeb::dictionaries {

// Each accessor owns a function-local static, so its queue is built on the first call, under the
// language's thread-safe initialisation, and every later call gets the same object. The type given
// here has to match the declaration in the header.
#define YEB_CATEGORY_QUEUE(E, name) \
    CategoryQueue<E>& name() {      \
        static CategoryQueue<E> q;  \
        return q;                   \
    }
YEB_CATEGORY_QUEUE(JednostkaSkladowania, G_SPR_QJEDNOSTKISKLADOWANIA)
YEB_CATEGORY_QUEUE(NazwaId, G_SPR_QMARKISAMOCHODOW)
YEB_CATEGORY_QUEUE(NazwaId, G_SPR_QROZBICIETRANSPORTU)
YEB_CATEGORY_QUEUE(KodOpis, g_spr_qIncotermsMiejsca)
YEB_CATEGORY_QUEUE(KodOpis, g_spr_qIncotermsSymbole)
YEB_CATEGORY_QUEUE(KodOpis, g_spr_qTransakcjeSADIST)
YEB_CATEGORY_QUEUE(KodOpis, g_spr_qTranportSADIST)
YEB_CATEGORY_QUEUE(KodFiaska, g_spr_qKodyFiaska)
YEB_CATEGORY_QUEUE(KodFiaska, g_spr_qKodyFiaskaZakup)
YEB_CATEGORY_QUEUE(PriorytetRabatu, G_SPR_QPRIORYTETYRABATOW)
YEB_CATEGORY_QUEUE(PriorytetRezerwacji, G_SPR_QPRIORYTETYREZERWACJI)
YEB_CATEGORY_QUEUE(ProgAmortyzacji, G_SRT_QPROGAMJEDNORAZOWEJ)
YEB_CATEGORY_QUEUE(TypDanych, G_BIN_QTYPYDANYCH)
YEB_CATEGORY_QUEUE(RodzajKosztu, G_SPR_QRODZAJKOSZTUDODATKOWEGO)
#undef YEB_CATEGORY_QUEUE

namespace {

using SlownikiTable = db::Table<dict::SlownikiRec>;

// Clips before cutting, so the limit applies to the clipped text. The n passed by callers is the
// width noted beside the target field in the header.
std::string cut(std::string_view s, std::size_t n) { return text::cut(text::clip(s), n); }

// The runtime's whole-number reading of a decimal: rounded half away from zero.
template <class N>
N whole(const num::Decimal& v) {
    // Rounding happens in decimal, before the value becomes a double. The final cast does not
    // check the range: for BYTE, 2.5 gives 3 but 300 gives 44.
    return static_cast<N>(std::llround(v.round(0).to_double()));
}

// Goes through ULONG so that negative values have a defined bit pattern: 257 gives 1, 256 gives 0
// and -1 gives 255.
BYTE low_byte(LONG v) { return static_cast<BYTE>(static_cast<ULONG>(v) & 0xFFu); }

// Reads the session's current error text and code, so call it straight after the failed statement,
// before other database work can replace them.
void category_read_failed(LONG id) {
    msg::YEBERR(30249, "Błąd w trakcie pobierania kategorii z tabeli yeb.SlownikiStruktura (slw_id=" +
                           std::to_string(id) + "): " + std::string(text::clip(db::FERROR())) +
                           " Nr błędu: " + std::to_string(db::ERRORCODE()));
}

// Domyslny is fixed at 0, so an entry mirrored this way is never the one default_code picks.
KodOpis kod_opis(const dict::SlownikiRec& r) {
    return KodOpis{cut(r.SLW_WartoscS, 40), cut(r.SLW_WartoscS3, 255), r.SLW_ID, 0};
}

// Expects a row already inserted, because SLW_ID goes into the queue entries. If the category
// number can't be read, a message is shown and the queues stay as they were, while the table row
// remains. A number without a case below, such as 17 for workstations, changes no queue.
void mirror(const dict::SlownikiRec& r) {
    std::int32_t number = 0;
    if (db::EXECSQL_LONG(" SELECT SLS_Predefiniowany FROM YEB.SlownikiStruktura where SLS_Id = ?", number,
                         {r.SLW_SLSId}) != 0) {
        category_read_failed(r.SLW_SLSId);
        return;
    }
    switch (number) {
        case 36:
            G_SPR_QJEDNOSTKISKLADOWANIA().DODAJ({r.SLW_ID, cut(r.SLW_WartoscS, 255), cut(r.SLW_WartoscS3, 255),
                                                  r.SLW_WartoscN1, r.SLW_WartoscN2, r.SLW_WartoscN3,
                                                  r.SLW_WartoscN4});
            break;
        case 37: G_SPR_QMARKISAMOCHODOW().DODAJ({cut(r.SLW_WartoscS, 50), r.SLW_ID}); break;
        case 38: G_SPR_QROZBICIETRANSPORTU().DODAJ({cut(r.SLW_WartoscS, 50), r.SLW_ID}); break;
        // These four categories share one entry shape, so only the target queue differs. The entry
        // is appended and the whole queue sorted again; the sort is stable, so entries with equal
        // codes keep their order of arrival.
        case 41:
        case 42:
        case 46:
        case 47: {
            auto& q = number == 41   ? g_spr_qIncotermsMiejsca()
                      : number == 42 ? g_spr_qIncotermsSymbole()
                      : number == 46 ? g_spr_qTransakcjeSADIST()
                                     : g_spr_qTranportSADIST();
            q.ADD(kod_opis(r));
            q.SORTBYCKOD();
            break;
        }
        // ADDBYCKOD searches by halves, so it relies on the queue already being in code order. A
        // duplicate code is kept and lands after its equals. Two predefined numbers feed each
        // failure-code queue.
        case 50:
        case 145: g_spr_qKodyFiaska().ADDBYCKOD({cut(r.SLW_WartoscS, 40), r.SLW_ID}); break;
        case 51:
        case 146: g_spr_qKodyFiaskaZakup().ADDBYCKOD({cut(r.SLW_WartoscS, 40), r.SLW_ID}); break;
        case 54:
            G_SPR_QPRIORYTETYRABATOW().DODAJ({cut(r.SLW_WartoscS, 40), cut(r.SLW_WartoscS3, 255), r.SLW_ID,
                                               r.SLW_WartoscL1, r.SLW_WartoscL2, whole<SHORT>(r.SLW_WartoscN1),
                                               whole<SHORT>(r.SLW_WartoscN2)});
            break;
        // The priority is SLW_WartoscL1, the number SLWDOMYSLNY later returns as text for the
        // default entry.
        case 55:
            G_SPR_QPRIORYTETYREZERWACJI().DODAJ(
                {r.SLW_WartoscL1, cut(r.SLW_WartoscS3, 255), r.SLW_ID, r.SLW_Domyslny});
            break;
        // Both values are stored as text. Parsing stops at the first character that doesn't fit,
        // and text with no leading number gives 0. The amount is rounded to two places: 1234.567
        // becomes 123456.7, then 123457, then 1234.57.
        case 57: {
            const std::string rok(text::clip(r.SLW_WartoscS));
            const std::string kwota(text::clip(r.SLW_WartoscS3));
            G_SRT_QPROGAMJEDNORAZOWEJ().DODAJ({static_cast<LONG>(std::strtol(rok.c_str(), nullptr, 10)),
                                               std::round(std::strtod(kwota.c_str(), nullptr) * 100) / 100});
            break;
        }
        case 64: {
            TypDanych e;
            e.NAZWA = cut(r.SLW_WartoscS, 80);
            e.ID = r.SLW_ID;
            e.URUCHOM = cut(r.SLW_WartoscS1, 255);
            const std::string masks(text::clip(r.SLW_WartoscS3));
            e.PLIKI = masks.empty() ? std::string(kWszystkiePliki) : masks + std::string(1, '\0');
            // Values from the decimal N columns are rounded to whole numbers, whereas an L column
            // bound for a BYTE field keeps only its low byte.
            e.PAKOWAC = whole<BYTE>(r.SLW_WartoscN1);
            e.WYSWIETLAC = whole<BYTE>(r.SLW_WartoscN2);
            e.PREDEFINIOWANY = r.SLW_Predefiniowany;
            e.MODYFIKOWANIENAZEWNATRZ = low_byte(r.SLW_WartoscL1);
            e.ARCHIWIZOWAC = whole<BYTE>(r.SLW_WartoscN3);
            e.MAXSIZE = whole<LONG>(r.SLW_WartoscN4);
            e.GRUPADOMYSLNA = r.SLW_WartoscL2;
            G_BIN_QTYPYDANYCH().DODAJ(std::move(e));
            break;
        }
        // The flag names shift here: Flaga1 and Flaga2 of the entry come from SLW_WartoscL1 and
        // SLW_WartoscL2, while SLW_Flaga1 and SLW_Flaga2 become Flaga3 and Flaga4.
        case 148:
            G_SPR_QRODZAJKOSZTUDODATKOWEGO().DODAJ({cut(r.SLW_WartoscS, 50), cut(r.SLW_WartoscS1, 512), r.SLW_ID,
                                                    low_byte(r.SLW_WartoscL1), low_byte(r.SLW_WartoscL2),
                                                    low_byte(r.SLW_Flaga1), low_byte(r.SLW_Flaga2),
                                                    low_byte(r.SLW_Aktywny)});
            break;
        default: break;
    }
}

// The code of the queue's default entry; the queue itself is only read.
std::string default_code(const CategoryQueue<KodOpis>& q) {
    // entries() returns a copy made under the queue's lock, so the loop runs unlocked on a
    // snapshot. The first entry marked 1 wins.
    for (const auto& e : q.entries())
        if (e.Domyslny == 1) return std::string(text::clip(e.Kod));
    return {};
}

}  // namespace

// Only success writes GLOBALRESPONSE, as 1; every early return leaves the value the caller had, so
// a caller should reset it beforehand.
void SLWDODAJ() {
    frame::ProcedureFrame f("SlwDodaj");
    if (!f) return;
    SlownikiTable* t = db::open_table<dict::SlownikiRec>();
    if (t == nullptr) return;
    // The buffer holds the caller's input and also receives the new row, so the input is copied
    // out before clear() wipes it.
    const dict::SlownikiRec kept = t->rec;
    t->clear();

    std::string category;
    // The category name is looked up by SLW_SLSId instead of being taken from the caller's
    // SLW_Kategoria. A nonzero result means the read failed, and nothing is inserted.
    if (db::EXECSQL_STRING(" SELECT SLS_Nazwa FROM YEB.SlownikiStruktura where SLS_Id = ?", category,
                           {kept.SLW_SLSId}) != 0) {
        category_read_failed(kept.SLW_SLSId);
        return;
    }

    auto& r = t->rec;
    // Only the fields listed here cross over from the input. The others, SLW_Domyslny among them,
    // keep what clear() left. A new column has to be added here or its input is lost.
    r.SLW_WartoscS = text::clip(kept.SLW_WartoscS);
    r.SLW_SLSId = kept.SLW_SLSId;
    r.SLW_WartoscS1 = text::clip(kept.SLW_WartoscS1);
    r.SLW_WartoscS2 = text::clip(kept.SLW_WartoscS2);
    r.SLW_WartoscS3 = text::clip(kept.SLW_WartoscS3);
    r.SLW_WartoscN1 = kept.SLW_WartoscN1;
    r.SLW_WartoscN2 = kept.SLW_WartoscN2;
    r.SLW_WartoscN3 = kept.SLW_WartoscN3;
    r.SLW_WartoscN4 = kept.SLW_WartoscN4;
    r.SLW_WartoscL1 = kept.SLW_WartoscL1;
    r.SLW_WartoscL2 = kept.SLW_WartoscL2;
    r.SLW_WartoscL3 = kept.SLW_WartoscL3;
    r.SLW_Kod = text::clip(kept.SLW_Kod);
    r.SLW_Flaga1 = kept.SLW_Flaga1;
    r.SLW_Flaga2 = kept.SLW_Flaga2;
    r.SLW_Kategoria = text::clip(category);
    r.SLW_Aktywny = 1;
    r.SLW_Predefiniowany = 1;
    r.SLW_CzasModyfikacji = time::TIMESTAMP();
    if (!t->add_identity()) {
        // Taken once, so that the duplicate test and the general message both work from the same
        // code.
        const auto code = db::ERRORCODE();
        if (code == db::kErrDuplicate)
            msg::YEBERR(1011, "Slowniki", "Jest już rekord o takich wartościach w słownikach kategorii.");
        else
            msg::YEBERR(static_cast<ULONG>(code));
        return;
    }
    // Must follow the successful insert: a rejected row may not appear in a queue, and the entries
    // need the row's SLW_ID.
    mirror(r);
    rt::GLOBALRESPONSE() = 1;
}

// Mode 1 accepts any category name and gives an empty string for an unknown one. Other modes know
// just the four names below and show an error for the rest. An empty result can therefore mean no
// default, a failed read or an unknown category.
std::string SLWDOMYSLNY(std::string category, LONG mode) {
    frame::ProcedureFrame f("SlwDomyslny");
    if (!f) return {};
    SlownikiTable* t = db::open_table<dict::SlownikiRec>();
    if (t == nullptr) return {};
    const std::string name(text::clip(category));
    if (mode == 1) {
        // The view works through the table's own buffer, so the row found replaces whatever the
        // thread had in t->rec.
        db::View<dict::SlownikiRec> v(*t, 0);
        if (!v.set_filter("Slw_Domyslny=1 AND Slw_Kategoria=?", {db::Value(name)})) return {};
        if (!v.open() || !v.first()) return {};
        return std::string(text::clip(t->rec.SLW_WartoscS));
    }
    // The names are compared exactly, case and punctuation included, so they have to agree with
    // the category texts callers pass.
    if (name == "Incoterms - symbole") return default_code(g_spr_qIncotermsSymbole());
    if (name == "Rodzaje transakcji SAD/IST") return default_code(g_spr_qTransakcjeSADIST());
    if (name == "Rodzaje transportu SAD/IST") return default_code(g_spr_qTranportSADIST());
    if (name == "Priorytety rezerwacji") {
        for (const auto& e : G_SPR_QPRIORYTETYREZERWACJI().entries())
            if (e.Domyslny == 1) return std::to_string(e.Priorytet);
        return {};
    }
    msg::YEBERR(1002, "SlwPobierzWartoscDomyslna", "Nieznana wartość kategorii " + name);
    return {};
}

// Answers 1 when the name is present or the work is finished, 2 when reading the category or
// inserting fails, and 0 when the table can't be opened. A missing workstation category also ends
// in 1, with nothing added.
void DODAJSTANOWISKO() {
    frame::ProcedureFrame f("DodajStanowisko");
    if (!f) return;
    SlownikiTable* t = db::open_table<dict::SlownikiRec>();
    const std::string name(text::clip(t != nullptr ? t->rec.SLW_WartoscS : std::string()));
    if (t == nullptr) {
        rt::GLOBALRESPONSE() = 0;
        return;
    }
    // Set in advance so that the error returns below need not set it; the last line turns it into
    // 1.
    rt::GLOBALRESPONSE() = 2;

    // A failed check counts as present: the insert is skipped, which avoids a possible duplicate,
    // and the procedure still ends with 1.
    std::int32_t present = 1;
    if (db::EXECSQL_LONG("SELECT CASE WHEN EXISTS( SELECT * FROM YEB.SlownikiStruktura INNER JOIN YEB.Slowniki "
                         "ON SLS_ID = SLW_SLSID WHERE SLS_Predefiniowany = ? AND SLW_WartoscS = ?) "
                         "THEN 1 ELSE 0 END",
                         present, {kKategoriaStanowisk, name}) != 0)
        present = 1;

    if (present == 0) {
        std::int32_t id = 0;
        std::string category;
        bool found = false;
        {
            // The inner block ends the lease before the insert further down, so this connection is
            // not held during add_identity.
            db::Lease c;
            db::Statement* st =
                c ? c->prepare("SELECT SLS_ID, SLS_Nazwa FROM YEB.SlownikiStruktura WHERE SLS_Predefiniowany = ?")
                  : nullptr;
            const db::Param params[] = {kKategoriaStanowisk};
            bool ok = st != nullptr && st->execute(params);
            if (ok && st->next_row()) {
                found = true;
                id = static_cast<std::int32_t>(st->get_int(0));
                category = st->get_text(1);
            }
            // next_row() returning false doesn't tell an empty result from a failure, so the
            // connection's error is checked too, before reset().
            ok = ok && c->last_error().ok();
            if (st != nullptr) st->reset();
            if (!ok) {
                msg::YEBERR(2861, "Błąd odczytu danych z tabeli YEB.SlownikiStruktura. DodajStanowisko-1");
                return;
            }
        }
        if (found) {
            // Safe for the name because it was copied out of the buffer at the start.
            t->clear();
            t->rec.SLW_SLSId = id;
            t->rec.SLW_Kategoria = category;
            t->rec.SLW_WartoscS = name;
            t->rec.SLW_Aktywny = 1;
            t->rec.SLW_CzasModyfikacji = time::TIMESTAMP();
            if (!t->add_identity()) {
                msg::YEBERR(2861, "Nie udało się dodanie stanowiska do spisu. DodajStanowisko-2");
                return;
            }
        }
    }
    rt::GLOBALRESPONSE() = 1;
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("SLWDODAJ@F", yeb::dictionaries::SLWDODAJ)
YEB_PROC_EXPORT("SLWDOMYSLNY@FSBL", yeb::dictionaries::SLWDOMYSLNY)
YEB_PROC_EXPORT("DODAJSTANOWISKO@F", yeb::dictionaries::DODAJSTANOWISKO)
