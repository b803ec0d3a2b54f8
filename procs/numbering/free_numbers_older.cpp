// The older free-number family WOL:: proposing, taking and giving back a number, and
// renumbering a document. It works on the very pools of the newer family (the same scope,
// the same scope locks, the same gap rule when a number comes back), so modules of either
// generation can number documents of one database at once and every number of a scope
// stays on exactly one header or in exactly one free row. Each call changes the pool
// inside a transaction of its own nested in the caller's; a failure rolls it back.
#include <optional>
#include <tuple>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/polish.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL1 {

using namespace detail;

namespace {

// Kinds whose documents have no header table of the numbering: a number comes back alone.
bool numbered_elsewhere(SHORT typ) {
    return typ == 784 || typ == 432;
}
bool warehouse_kind(SHORT typ) {
    return typ == 8 || typ == 9;
}

// The pool of a call: the newer scope of the kind, date and series; for warehouse documents
// the month argument names the warehouse, as the older callers pass it there.
Zakres scope_of(SHORT typ, std::string_view seria, LONG data, std::optional<SHORT> miesiac) {
    return wyznacz_zakres(typ, seria, data, warehouse_kind(typ) ? miesiac.value_or(0) : 1);
}

LONG firma_id() {
    return shared::Grupa_konfiguracji::get().FirmaId;
}

std::string row_key_text(const dict::WolneRec& r) {
    return "(" + std::to_string(r.WOL_GIDFirma) + "," + std::to_string(r.WOL_Typ) + "," +
           std::to_string(r.WOL_Rok) + "," + std::to_string(r.WOL_Miesiac) + "," + r.WOL_Seria +
           "," + std::to_string(r.WOL_DataOd) + "," + std::to_string(r.WOL_NumerOd) + ")";
}

// The column of a header's own identity.
std::string identity_column(const HeaderKind& k) {
    return k.id.empty() ? std::string(k.gid) + "_GIDNumer" : std::string(k.id);
}

// How many headers of the scope other than the buffer's own hold `numer`; -1 on a read error.
int held_by_others(const Zakres& z, HeaderTable& h, LONG numer) {
    const HeaderKind& k = *header_kind(z.tabela);
    HeaderScope s = header_scope(z, false);
    s.params.push_back(numer);
    std::string sql = "SELECT COUNT(*) FROM YEB." + std::string(k.table) + " WHERE " + s.where +
                      " AND " + std::string(k.numer) + "=?";
    if (const LONG own = h.row_id(); own != 0) {
        sql += " AND " + identity_column(k) + "<>?";
        s.params.push_back(own);
    }
    std::int32_t n = 0;
    return db::GETSQL_LONG(sql, n, s.params) == 0 ? -1 : n;
}

// A number of a kind numbered elsewhere back in its pool: beside a row that ends or starts next
// to it within a window holding the date, else a row of its own for that day. 0, or the code
// of the change that failed.
int give_back_alone(const Zakres& z, LONG data, LONG numer) {
    Pool pool(z);
    if (!pool.load()) return -1;
    if (pool.holding(numer) < pool.rows().size()) return 0;
    for (std::size_t i = 0; i < pool.rows().size(); ++i) {
        const dict::WolneRec& r = pool.row(i);
        if (r.WOL_DataOd > data || data > r.WOL_DataDo) continue;
        if (r.WOL_NumerOd == numer + 1)
            return pool.update(i, numer, r.WOL_NumerDo, r.WOL_DataOd, r.WOL_DataDo) ? 0 : 16;
        if (r.WOL_NumerDo == numer - 1)
            return pool.update(i, r.WOL_NumerOd, numer, r.WOL_DataOd, r.WOL_DataDo) ? 0 : 16;
    }
    return pool.insert(firma_id(), numer, numer, data, data) ? 0 : 14;
}

// Gives `numer` back within the caller's (already started) transaction. 0, -1 a read failed,
// else the standard warning of the change that failed. A number another header holds stays.
int give_back_in(SHORT typ, const Zakres& z, LONG data, LONG numer) {
    if (numer < 1) return 0;
    if (!lock_scopes({&z})) return -1;
    if (numbered_elsewhere(typ)) return give_back_alone(z, data, numer);
    HeaderTable* h = open_header_of(z.tabela);
    if (h == nullptr) return -1;
    const int others = held_by_others(z, *h, numer);
    if (others != 0) return others < 0 ? -1 : 0;
    const int code = give_back(z, *h, numer, true, firma_id());
    return code <= 0 ? code : code == 6 ? 14 : code == 4 ? 18 : 16;
}

// Takes `numer` out of the pool when a row whose window starts by the date holds it.
// 0 taken, 1 none holds it (or a split failed), -1 a read or write failed.
SHORT take(const Zakres& z, LONG data, LONG numer, std::string_view proc) {
    auto& tm = db::transactions();
    if (!tm.start(proc)) return -1;
    Pool pool(z);
    if (!pool.load()) {
        msg::GLOBALERRORS().SETERRORS();
        tm.rollback();
        msg::YEBERR(120, "Wolne", "?", "Get()");
        return -1;
    }
    bool held = false;
    for (const auto& r : pool.rows())
        if (r.WOL_DataOd <= data && r.WOL_NumerOd <= numer && numer <= r.WOL_NumerDo) held = true;
    if (!held) {
        tm.commit();
        return 1;
    }
    int code = 0;
    if (!pool.cut(numer, numer, code, -1, -1, 1)) {
        msg::GLOBALERRORS().SETERRORS();
        const std::size_t i = pool.holding(numer);
        const std::string key =
            i < pool.rows().size() ? row_key_text(pool.row(i)) : std::string("?");
        tm.rollback();
        msg::YEBERR(120, "Wolne", key, "Put()");
        return static_cast<SHORT>(code);
    }
    tm.commit();
    return 0;
}

LONG propose(const Zakres& z, LONG data) {
    Pool pool(z);
    if (!pool.load()) {
        msg::GLOBALERRORS().SETERRORS();
        msg::YEBERR(120, "Wolne", "?", "WOL:ProponujNumer - Previous()");
        return 0;
    }
    for (const auto& r : pool.rows())
        if (r.WOL_DataOd <= data && data <= r.WOL_DataDo) return r.WOL_NumerOd;
    return 0;
}

// Reports a failed give-back of the procedure's own transaction and rolls it back.
void report_give_back(int code) {
    msg::GLOBALERRORS().SETERRORS();
    const std::string error = db::FERROR();
    db::transactions().rollback();
    msg::STANDARDWARNING(code < 0 ? 35 : code, "Wolne", error);
}

// The entries of one report (kind 784): the entry in the buffer takes its new number; the
// numbers between the entry below it and the new number become free, and the old one too.
SHORT renumber_entry(const Zakres& z, LONG data, LONG stary, LONG nowy) {
    auto& tm = db::transactions();
    auto* zap = db::open_table<dict::ZapisyRec>();
    if (zap == nullptr) return 35;
    if (!tm.start("WOL:ZmienNumer")) {
        msg::YEBERR(935);
        return -1;
    }
    const auto saved = zap->save_state();
    if (saved.pos.empty() || !zap->reget(saved.pos)) {
        tm.rollback();
        zap->restore_buffer(saved.buffer);
        return 1;
    }
    zap->rec = saved.buffer;
    zap->rec.KAZ_Numer = nowy;
    if (!zap->put()) {
        tm.rollback();
        zap->restore_buffer(saved.buffer);
        return 1;
    }
    auto below = db::query_value(
        "SELECT MAX(KAZ_Numer) FROM YEB.Zapisy WHERE KAZ_KRPNumer=? AND KAZ_Numer<?",
        {saved.buffer.KAZ_KRPNumer, nowy});
    const LONG prev = below ? static_cast<LONG>(db::value_integer(*below)) : 0;
    LONG prev_date = data;
    if (prev > 0) {
        auto d = db::query_value(
            "SELECT MIN(KAZ_Data) FROM YEB.Zapisy WHERE KAZ_KRPNumer=? AND KAZ_Numer=?",
            {saved.buffer.KAZ_KRPNumer, prev});
        if (d) prev_date = static_cast<LONG>(db::value_integer(*d));
    }
    if (!lock_scopes({&z})) return report_give_back(-1), 35;
    Pool pool(z);
    if (!pool.load()) return report_give_back(-1), 35;
    int code = 0;
    if (nowy - 1 >= prev + 1) {
        // The numbers under the new one that no entry holds: one row, whatever held parts of it.
        if (!pool.cut(prev + 1, nowy - 1, code, 18, 16, 14) ||
            !pool.insert(firma_id(), prev + 1, nowy - 1, std::min(prev_date, data), data)) {
            msg::GLOBALERRORS().SETERRORS();
            tm.rollback();
            zap->restore_buffer(saved.buffer);
            msg::YEBERR(120, "Wolne", "1", "Add/Put");
            return 16;
        }
    } else if (!pool.cut(nowy, nowy, code, 18, 16, 14)) {
        msg::GLOBALERRORS().SETERRORS();
        tm.rollback();
        zap->restore_buffer(saved.buffer);
        msg::YEBERR(120, "Wolne", "1", "Add/Put");
        return 16;
    }
    if (const int c =
            give_back_alone(z, saved.buffer.KAZ_Data != 0 ? saved.buffer.KAZ_Data : data, stary);
        c != 0) {
        report_give_back(c);
        zap->restore_buffer(saved.buffer);
        return static_cast<SHORT>(c < 0 ? 35 : c);
    }
    zap->reget(saved.pos);
    zap->restore_buffer(saved.buffer);
    zap->rec.KAZ_Numer = nowy;
    tm.commit();
    return 0;
}

// A header of the scope `z` moves from `stary` to `nowy`; `stary` goes back to `back`.
// `leave_open`: the transaction stays open for the caller.
SHORT renumber_header(SHORT typ, const Zakres& z, const Zakres& back, LONG back_date, LONG stary,
                      LONG nowy, bool leave_open) {
    auto& tm = db::transactions();
    HeaderTable* h = open_header_of(z.tabela);
    if (h == nullptr) return 1;
    for (;;) {
        if (!tm.start("WOL:ZmienNumer")) {
            msg::STANDARDWARNING(34, "TraNag+Wolne");
            return 34;
        }
        if (!lock_scopes({&z, &back})) return report_give_back(-1), 35;
        // Never number 0, never a number another header of the scope holds.
        if (nowy < 1 || held_by_others(z, *h, nowy) != 0) {
            tm.commit();  // nothing was written: nothing to leave open
            return 1;
        }
        h->remember_position();
        h->save_copy();
        const bool read = h->refetch();
        if (read) h->set_number(nowy);
        if (read && h->write(false)) break;
        msg::GLOBALERRORS().SETERRORS();
        const std::string error = db::FERROR();
        tm.rollback();
        const bool retry = msg::STANDARDWARNING(16, "TraNag", error) == 16;
        h->restore_copy(false);
        h->set_number(stary);
        if (!retry) return 1;
    }
    Pool pool(z);
    int code = 0;
    if (!pool.load()) return report_give_back(-1), 35;
    if (!pool.cut(nowy, nowy, code, 18, 16, 14)) {
        report_give_back(code);
        return static_cast<SHORT>(code);
    }
    // The old number returns as the gap it leaves; so do the neighbours of the new one that no
    // header holds (a number put above the highest leaves the numbers below it free).
    for (auto [scope, date, n] :
         {std::tuple{&back, back_date, stary}, std::tuple{&z, back_date, nowy - 1},
          std::tuple{&z, back_date, nowy + 1}})
        if (const int c = give_back_in(typ, *scope, date, n); c != 0) {
            report_give_back(c);
            return static_cast<SHORT>(c < 0 ? 35 : c);
        }
    if (!leave_open) tm.commit();
    return 0;
}

bool open_for_renumbering() {
    return db::open_table<dict::DziennikRec>() != nullptr &&
           db::open_table<dict::ZapisyRec>() != nullptr && open_wolne();
}

}  // namespace

LONG ProponujNumer(SHORT typ, std::string seria, LONG data, std::optional<SHORT> miesiac) {
    frame::ProcedureFrame f("WOL:ProponujNumer");
    if (!f || !open_wolne()) return 0;
    // Read under the scope's lock when the caller has a transaction, so the number it then
    // takes is still free.
    return propose(scope_of(typ, seria, data, miesiac), data);
}

SHORT PobierzNumer(SHORT typ, std::string seria, LONG data, LONG numer, SHORT,
                   std::optional<SHORT> miesiac) {
    frame::ProcedureFrame f("WOL:PobierzNumer");
    if (!f) return 1;
    if (!open_wolne()) return -1;
    return take(scope_of(typ, seria, data, miesiac), data, numer, "WOL:PobierzNumer");
}

void WycofajNumer(SHORT typ, std::string seria, LONG data, LONG numer,
                  std::optional<SHORT> miesiac) {
    frame::ProcedureFrame f("WOL:WycofajNumer");
    if (!f || !open_for_renumbering()) return;
    auto& tm = db::transactions();
    if (!tm.start("WOL:WycofajNumer")) {
        msg::STANDARDWARNING(34, "Wolne");
        return;
    }
    if (const int c = give_back_in(typ, scope_of(typ, seria, data, miesiac), data, numer); c != 0)
        return report_give_back(c);
    tm.commit();
}

SHORT ZmienNumer(SHORT typ, std::string seria, LONG data, LONG stary_numer, LONG nowy_numer,
                 SHORT transakcja, std::optional<SHORT> miesiac) {
    frame::ProcedureFrame f("WOL:ZmienNumer");
    if (!f) return 0;
    if (!open_for_renumbering()) return 35;
    const Zakres z = scope_of(typ, seria, data, miesiac);
    if (typ == 8 || typ == 9 || typ == 432) {
        auto& tm = db::transactions();
        if (!tm.start("WOL:ZmienNumer")) return 34;
        if (const int c = give_back_in(typ, z, data, stary_numer); c != 0) {
            report_give_back(c);
            return static_cast<SHORT>(c < 0 ? 35 : c);
        }
        tm.commit();
        return 0;
    }
    if (typ == 784) return renumber_entry(z, data, stary_numer, nowy_numer);
    return renumber_header(typ, z, z, data, stary_numer, nowy_numer, transakcja != 0);
}

LONG ZmienDate(SHORT typ, std::string seria, LONG stara_data, LONG nowa_data, LONG stary_numer,
               std::optional<SHORT> miesiac) {
    frame::ProcedureFrame f("WOL:ZmienDate");
    if (!f || !open_for_renumbering()) return 0;
    const Zakres z = scope_of(typ, seria, nowa_data, miesiac);
    const LONG back_date = stara_data > 0 ? stara_data : nowa_data;
    const Zakres back = scope_of(typ, seria, back_date, miesiac);
    auto& tm = db::transactions();
    if (!tm.start("WOL:ZmienDate")) return 0;
    // Both pools under their locks from the start, in the one fixed order.
    if (!lock_scopes({&z, &back})) return report_give_back(-1), 0;
    const LONG n = propose(z, nowa_data);
    if (n == 0 || take(z, nowa_data, n, "WOL:PobierzNumer") != 0) {
        if (tm.active()) tm.commit();
        return 0;
    }
    if (numbered_elsewhere(typ) || warehouse_kind(typ)) {
        if (const int c = give_back_in(typ, back, back_date, stary_numer); c != 0)
            return report_give_back(c), 0;
        tm.commit();
        return n;
    }
    // The renumbered header's transaction stays open for the caller, within this one.
    if (renumber_header(typ, z, back, back_date, stary_numer, n, true) != 0) {
        if (tm.active()) tm.commit();
        return 0;
    }
    tm.commit();
    return n;
}

namespace {

// A document moves from one pool to another: its number goes back to the old one and the
// new one's proposal is taken; both pools are locked first, in the one fixed order. The
// document itself is written by the caller.
LONG move_between(std::string_view proc, SHORT typ, const Zakres& from, const Zakres& to, LONG data,
                  LONG numer) {
    auto& tm = db::transactions();
    if (!tm.start(proc)) return 0;
    if (!lock_scopes({&from, &to})) return report_give_back(-1), 0;
    if (const int c = give_back_in(typ, from, data, numer); c != 0) return report_give_back(c), 0;
    LONG n = propose(to, data);
    if (n != 0 && take(to, data, n, "WOL:PobierzNumer") != 0) n = 0;
    if (tm.active()) tm.commit();
    return n;
}

}  // namespace

LONG ZmienSerie(SHORT typ, std::string stara_seria, std::string nowa_seria, LONG data, LONG numer,
                std::optional<SHORT> miesiac) {
    frame::ProcedureFrame f("WOL:ZmienSerie");
    if (!f || !open_wolne()) return 0;
    return move_between("WOL:ZmienSerie", typ, scope_of(typ, stara_seria, data, miesiac),
                        scope_of(typ, nowa_seria, data, miesiac), data, numer);
}

LONG ZmienMagazyn(SHORT typ, std::string seria, LONG data, LONG numer, SHORT stary_miesiac,
                  SHORT nowy_miesiac) {
    frame::ProcedureFrame f("WOL:ZmienMagazyn");
    if (!f || !open_wolne()) return 0;
    return move_between("WOL:ZmienMagazyn", typ, scope_of(typ, seria, data, stary_miesiac),
                        scope_of(typ, seria, data, nowy_miesiac), data, numer);
}

}  // namespace yeb::numbering::WOL1

namespace w1 = yeb::numbering::WOL1;

YEB_PROC_EXPORT("WOL:POBIERZNUMER@FSSBLLSOS", w1::PobierzNumer)
YEB_PROC_EXPORT("WOL:PROPONUJNUMER@FSSBLOS", w1::ProponujNumer)
YEB_PROC_EXPORT("WOL:WYCOFAJNUMER@FSSBLLOS", w1::WycofajNumer)
YEB_PROC_EXPORT("WOL:ZMIENDATE@FSSBLLLOS", w1::ZmienDate)
YEB_PROC_EXPORT("WOL:ZMIENMAGAZYN@FSSBLLSS", w1::ZmienMagazyn)
YEB_PROC_EXPORT("WOL:ZMIENNUMER@FSSBLLLSOS", w1::ZmienNumer)
YEB_PROC_EXPORT("WOL:ZMIENSERIE@FSSBSBLLOS", w1::ZmienSerie)
