/*
 * Writes the warehouse rows of a reservation, either adding to those present or replacing them.
 * Both entry points parse the identifiers into a Call, let prepare settle the warehouse list and
 * open the transaction, then have add_rows write one row per accepted warehouse through add_row.
 * The entry points commit on success; add_row rolls back by itself before it returns a failure.
 * Rows pass through the calling thread's RezMagazyny record, so its contents are overwritten.
 */
#include "procs/docdefs/reservations.hpp"

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/docdefs_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "procs/docdefs/warehouses.hpp"
#include "procs/exports.hpp"

namespace yeb::docdefs {
namespace {

using shared::TGID;

struct Call {
    TGID reservation, source, warehouse;
    bool messages = true;
};

// Reports only; the results and the rollback stay with the caller, so switching messages off
// changes nothing in the outcome.
void fail(const Call& c, const std::string& operation, const TGID& row) {
    if (c.messages) msg::YEBERR(120, "RezMagazyny", gid_text(row), operation);
}

// One row for `w`: 0 written, else the failure's result (the transaction rolled back).
LONG add_row(const Call& c, const TGID& w) {
    auto& t = db::thread_table<dict::RezMagazynyRec>();
    t.clear();
    auto& r = t.rec;
    r.ReM_RezTyp = c.reservation.GIDTyp, r.ReM_RezFirma = c.reservation.GIDFirma;
    r.ReM_RezNumer = c.reservation.GIDNumer;
    r.ReM_MagTyp = w.GIDTyp, r.ReM_MagFirma = w.GIDFirma, r.ReM_MagNumer = w.GIDNumer, r.ReM_MagLp = w.GIDLp;
    r.ReM_ZrdTyp = c.source.GIDTyp, r.ReM_ZrdFirma = c.source.GIDFirma, r.ReM_ZrdNumer = c.source.GIDNumer;
    r.ReM_ZrdLp = c.source.GIDLp;
    // Kept aside so that each try starts from the same field values and differs only in its line
    // number.
    const dict::RezMagazynyRec copy = r;
    for (int tries = 1;; ++tries) {
        std::int32_t highest = 0;
        // The firm is not part of the condition: the line numbers count every firm's rows.
        if (db::GETSQL_LONG("SELECT MAX(ReM_RezLp) FROM YEB.RezMagazyny WHERE ReM_RezTyp = ? AND ReM_RezNumer = ?",
                            highest, {c.reservation.GIDTyp, c.reservation.GIDNumer}) == 0) {
            // The error code is read before SETERRORS and the rollback run, because the result
            // depends on it: -1 for a deadlock, 1 for another read failure.
            const bool deadlock = db::FILEERRORCODE() == db::kDeadlock;
            msg::OGE().SETERRORS();
            db::transactions().rollback();
            fail(c, deadlock ? "RezMagazynyDodaj-1" : "RezMagazynyDodaj-2", c.reservation);
            return deadlock ? -1 : 1;
        }
        t.rec = copy;
        t.rec.ReM_RezLp = static_cast<SHORT>(highest + 1);
        if (t.add()) return 0;
        const bool duplicate = db::FILEERRORCODE() == db::kDuplicateKey;
        // A duplicate key means the line number was taken between the read and the write, so the
        // maximum is read again. The third duplicate gives up with 1; another write error ends at
        // once with -1.
        if (!duplicate || tries == 3) {
            msg::OGE().SETERRORS();
            db::transactions().rollback();
            fail(c, duplicate ? "RezMagazynyDodaj-4" : "RezMagazynyDodaj-3", c.reservation);
            return duplicate ? 1 : -1;
        }
    }
}

struct Prepared {
    MozliweMagazynyQueue loaded;
    MozliweMagazynyQueue* list = nullptr;
    // Turns true only when the transaction is open, so a caller that sees false has nothing to
    // commit or roll back.
    bool ok = false;
};

Prepared prepare(const Call& c, LONG frsId, LONG frsIdW, LONG typ, MayBeAbsent<MozliweMagazynyQueue> given,
                 const char* name) {
    Prepared p;
    // A named warehouse needs no list, so nothing is loaded for it and list stays null. Otherwise
    // the caller's list takes precedence over the definition's.
    if (c.warehouse.GIDNumer == 0 && c.warehouse.GIDLp == 0) {
        if (given) {
            p.list = given.p;
        } else {
            DokWczytajMagazyny(typ, frsId, frsIdW, p.loaded, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            p.list = &p.loaded;
        }
    }
    if (db::open_table<dict::RezMagazynyRec>() == nullptr) return p;
    if (!db::transactions().start(name)) {
        msg::OGE().THROW();
        if (c.messages) msg::STANDARDWARNING(34, "Update", "RezMagazyny");
        return p;
    }
    p.ok = true;
    return p;
}

LONG add_rows(const Call& c, MozliweMagazynyQueue* list) {
    // The named warehouse is written as given; the filters below apply to list entries alone.
    if (c.warehouse.GIDNumer != 0 || c.warehouse.GIDLp != 0) return add_row(c, c.warehouse);
    if (list == nullptr) return 0;
    for (const auto& e : list->entries) {
        // For reservation kind 2576 an entry is skipped when its warehouse is not found or has a
        // nonzero Oddzial, and for source kinds 960 and 4240 also when Wewnetrzny is nonzero.
        // Other reservation kinds take the list unfiltered. If every entry is skipped, the result
        // is still 0 with no row written.
        if (c.reservation.GIDTyp == 2576) {
            auto w = find_warehouse(e.GGID);
            if (!w || w->Oddzial != 0) continue;
            if ((c.source.GIDTyp == 960 || c.source.GIDTyp == 4240) && w->Wewnetrzny != 0) continue;
        }
        if (const LONG rc = add_row(c, e.GGID); rc != 0) return rc;
    }
    return 0;
}

Call call_of(const std::string& rez, const std::string& src, const std::string& mag, std::optional<BYTE> komunikaty) {
    return {TGID::from_string(rez), TGID::from_string(src), TGID::from_string(mag), komunikaty.value_or(1) != 0};
}

}  // namespace

LONG REZMAGAZYNYDODAJ(std::string rezerwacja, std::string dokumentZrodlowy, std::string magazyn, LONG frsId,
                      LONG frsIdW, LONG typDokumentu, MayBeAbsent<MozliweMagazynyQueue> magazyny,
                      std::optional<BYTE> komunikaty) {
    frame::ProcedureFrame f("RezMagazynyDodaj");
    if (!f) return -1;
    const Call c = call_of(rezerwacja, dokumentZrodlowy, magazyn, komunikaty);
    Prepared p = prepare(c, frsId, frsIdW, typDokumentu, magazyny, "RezMagazynyDodaj");
    if (!p.ok) return -1;
    const LONG rc = add_rows(c, p.list);
    // No rollback is needed on the other path, since add_row has already done it.
    if (rc == 0) db::transactions().commit();
    return rc;
}

LONG REZMAGAZYNYUAKTUALNIJ(std::string rezerwacja, std::string dokumentZrodlowy, std::string magazyn, LONG frsId,
                           LONG frsIdW, LONG typDokumentu, MayBeAbsent<MozliweMagazynyQueue> magazyny,
                           std::optional<BYTE> komunikaty) {
    frame::ProcedureFrame f("RezMagazynyUaktualnij");
    if (!f) return -1;
    const Call c = call_of(rezerwacja, dokumentZrodlowy, magazyn, komunikaty);
    Prepared p = prepare(c, frsId, frsIdW, typDokumentu, magazyny, "RezMagazynyUaktualnij");
    if (!p.ok) return -1;
    auto& t = db::thread_table<dict::RezMagazynyRec>();
    {
        // The block ends the view before add_rows runs, because both work on the same thread
        // record.
        db::View<dict::RezMagazynyRec> v(t);
        const bool filtered = v.set_filter("ReM_RezTyp = ? AND ReM_RezFirma = ? AND ReM_RezNumer = ?",
                                           {std::int64_t{c.reservation.GIDTyp}, std::int64_t{c.reservation.GIDFirma},
                                            std::int64_t{c.reservation.GIDNumer}});
        bool ok = filtered && v.open();
        while (ok && v.next()) {
            if (v.erase()) continue;
            // Taken from the record while it still holds the row that would not go, so that the
            // message can name its line.
            const TGID row{t.rec.ReM_RezTyp, t.rec.ReM_RezFirma, t.rec.ReM_RezNumer, t.rec.ReM_RezLp};
            const bool deadlock = db::FILEERRORCODE() == db::kDeadlock;
            msg::OGE().SETERRORS();
            db::transactions().rollback();
            fail(c, "RezMagazynyUaktualnij-1", row);
            return deadlock ? -1 : 1;
        }
        if (!ok) {
            db::transactions().rollback();
            fail(c, "RezMagazynyUaktualnij-1", c.reservation);
            return 1;
        }
    }
    // The rows come from the list prepared above, or from the named warehouse alone.
    const LONG rc = add_rows(c, p.list);
    if (rc != 0) {
        db::transactions().rollback();
        return rc;
    }
    db::transactions().commit();
    return 0;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("REZMAGAZYNYDODAJ@FSBSBSBLLL20MOZLIWEMAGAZYNYQUEUEOUC", yeb::docdefs::REZMAGAZYNYDODAJ)
YEB_PROC_EXPORT("REZMAGAZYNYUAKTUALNIJ@FSBSBSBLLL20MOZLIWEMAGAZYNYQUEUEOUC", yeb::docdefs::REZMAGAZYNYUAKTUALNIJ)
