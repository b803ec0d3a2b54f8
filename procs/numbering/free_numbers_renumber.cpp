// Renumbering of a header whose date, warehouse, number or series changed: the caller has
// changed the header in its table's buffer (positioned on its row); these write it.
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {

// One renumbering call: the frame, the header's copy and position, the transaction, and
// the way out (the caller's buffer and position back on every failure but a lost row).
class Renumbering {
public:
    explicit Renumbering(std::string_view proc) : proc_(proc), frame_(proc) {}

    // False: the procedure ends with `result`.
    bool begin(SHORT typ, LONG& result, bool mag_only = false) {
        result = 0;
        if (!frame_) return false;
        // Without the pool or the header table nothing can be renumbered (both reported).
        result = 1;
        if (!open_wolne()) return false;
        tabela_ = mag_only ? std::string("MagNag") : PobierzTabeleNaglowka(typ);
        h_ = open_header_of(tabela_);
        if (h_ == nullptr) return false;
        kind_ = header_kind(tabela_);
        result = 0;
        h_->remember_position();
        h_->save_copy();
        if (!db::transactions().start(proc_)) {
            msg::STANDARDWARNING(34, "Wolne");
            result = fail(6);
            return false;
        }
        return true;
    }
    // Locks the scopes the change reads and changes; false: the procedure ends with result 1.
    bool lock(std::initializer_list<const Zakres*> scopes) {
        if (lock_scopes(scopes)) return true;
        report_read_failure(proc_);
        return false;
    }

    HeaderTable& h() { return *h_; }
    const HeaderKind& kind() const { return *kind_; }
    const std::string& tabela() const { return tabela_; }

    static LONG done(LONG r) { return r; }
    // A failure whose report was made where it happened (or needs none).
    LONG fail(LONG r) {
        if (db::transactions().active()) db::transactions().rollback();
        if (r != 5 && h_ != nullptr) h_->refetch();
        return done(r);
    }
    LONG fail_1002(LONG r, std::string_view proc, std::string_view text) {
        msg::GLOBALERRORS().SETERRORS();
        db::transactions().rollback();
        msg::YEBERR(1002, proc, text);
        return fail(r);
    }
    LONG write_failed() {
        const bool duplicate = db::FILEERRORCODE() == db::kDuplicateKey;
        msg::GLOBALERRORS().SETERRORS();
        db::transactions().rollback();
        if (duplicate) {
            msg::YEBERR(7025);
        } else {
            HeaderTable* tra = header_table("TraNag");
            msg::YEBERR(120, "Tranag", tra != nullptr ? tra->gid_text() : std::string(), proc_ + "-1");
        }
        return fail(2);
    }
    LONG refetch_or_fail() { return h_->refetch() ? 0 : fail_1002(5, proc_, "Brak rekordu."); }
    LONG commit() {
        db::transactions().commit();
        return done(0);
    }

private:
    std::string proc_;
    frame::ProcedureFrame frame_;
    std::string tabela_;
    HeaderTable* h_ = nullptr;
    const HeaderKind* kind_ = nullptr;
};

bool period_changed(const HeaderKind& k, LONG stara, LONG nowa) {
    const auto a = time::civil_date(stara), b = time::civil_date(nowa);
    if (a.year != b.year) return true;
    if (!k.period_by_month) return false;
    const auto schemat = shared::Grupa_konfiguracji::read([](const auto& g) { return g.SchematNumeracji.str(); });
    return text::char_count(text::clip(schemat)) == 7 && a.month != b.month;
}

// The date of the first header of the buffer's scope numbered above n: 0 none, -1 read error.
LONG following_date(HeaderTable& h, const HeaderKind& k, LONG n) {
    const HeaderFields b = h.fields();
    const HeaderScope s = header_scope(k, b.typ, b.rok, b.miesiac, b.seria, b.magazyn, true);
    std::vector<db::Param> p = s.params;
    const std::string num(k.numer), from = " FROM YEB." + std::string(k.table) + " WHERE " + s.where + " AND ";
    std::vector<db::Param> pn = p;
    pn.push_back(n);
    std::int32_t next = 0;
    if (db::GETSQL_LONG("SELECT MIN(" + num + ")" + from + num + ">?", next, pn) == 0) return -1;
    if (next == 0) return 0;
    p.push_back(next);
    auto v = db::query_value("SELECT " + h.date_sql() + from + num + "=?", p);
    return v ? static_cast<LONG>(db::value_integer(*v)) : -1;
}

}  // namespace

LONG ZmienDate(LONG firma, SHORT typ, std::string seria, LONG stara, LONG nowa, LONG numer, LONG mag_firma,
               LONG magazyn) {
    Renumbering r("WOL::ZmienDate");
    if (LONG e = 0; !r.begin(typ, e)) return e;
    HeaderTable& h = r.h();
    auto& tm = db::transactions();
    const bool fbw = firma_bez_wolnych();
    const Zakres old_scope = wyznacz_zakres(typ, seria, stara, magazyn), new_scope = wyznacz_zakres(typ, seria, nowa, magazyn);
    if (!r.lock({&old_scope, &new_scope})) return r.fail(1);

    LONG n = fbw ? 0 : ProponujNumerZWolnych(typ, seria, nowa, mag_firma, magazyn);
    if (!tm.active()) return r.fail(1);
    h.restore_copy(false);
    auto highest_plus_one = [&] {
        h.restore_copy(false);
        n = ProponujNumerZPliku(typ);
        return tm.active();
    };
    if (n != 0) {
        // A free number fits the new date.
    } else if (period_changed(r.kind(), stara, nowa)) {
        if (!highest_plus_one()) return r.fail(1);
    } else if (nowa > stara) {
        if (LONG e = r.refetch_or_fail(); e != 0) return e;
        const LONG next = following_date(h, r.kind(), numer);
        if (next < 0) {
            msg::GLOBALERRORS().SETERRORS();
            tm.rollback();
            msg::STANDARDWARNING(36, db::FERROR(), "WOL::ZmienDate");
            return r.fail(4);
        }
        if (next != 0 && next < nowa) {
            // The order of dates would break.
            if (!highest_plus_one()) return r.fail(1);
        } else {
            n = numer;
        }
    } else {
        n = numer;
    }
    if (n == 0) return r.fail_1002(3, "WOL::ZmienDate", "Zaproponowany numer jest zerowy.");
    h.restore_copy(false);
    if (LONG e = r.refetch_or_fail(); e != 0) return e;
    h.set_number(n);
    if (!h.write(false)) return r.write_failed();
    if (!fbw) {
        // The header is written first, so the pools are settled against the headers as they
        // now stand: the new number leaves its pool, the old one returns as the gap it leaves,
        // and a kept number renews the window of the free row right below it.
        h.remember_position();
        h.save_copy();
        if (n != numer) {
            if (UsunZWolnych(firma, typ, seria, nowa, n, mag_firma, magazyn) != 0 ||
                NumerDoWolnych(firma, typ, seria, stara, numer, mag_firma, magazyn, 0) != 0)
                return r.fail(1);
        } else if (NumerDoWolnych(firma, typ, seria, nowa, numer - 1, mag_firma, magazyn, 0) != 0) {
            return r.fail(1);
        }
        if (LONG e = r.refetch_or_fail(); e != 0) return e;
    }
    return r.commit();
}

LONG ZmienMagazyn(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG nowa_mag_firma,
                  LONG nowy_magazyn, LONG stara_mag_firma, LONG stary_magazyn) {
    Renumbering r("WOL::ZmienMagazyn");
    if (LONG e = 0; !r.begin(typ, e, true)) return e;
    if (!header_kind(PobierzTabeleNaglowka(typ))->per_warehouse())
        return r.fail_1002(7, "WOL:ZmienMagazyn", "Błędny typ.");
    HeaderTable& h = r.h();
    const Zakres old_scope = wyznacz_zakres(typ, seria, data, stary_magazyn),
                 new_scope = wyznacz_zakres(typ, seria, data, nowy_magazyn);
    if (!r.lock({&old_scope, &new_scope})) return r.fail(1);
    if (!firma_bez_wolnych() &&
        NumerDoWolnych(firma, typ, seria, data, numer, stara_mag_firma, stary_magazyn, 1) != 0)
        return r.fail(1);
    h.restore_copy(false);
    const LONG n = ProponujNumer(typ, seria, data, nowa_mag_firma, nowy_magazyn);
    if (!db::transactions().active()) return r.fail(1);
    if (n == 0) return r.fail_1002(3, "WOL::ZmienMagazyn", "Zaproponowany numer jest zerowy.");
    if (LONG e = r.refetch_or_fail(); e != 0) return e;
    h.set_number(n);
    if (!h.write(false)) return r.write_failed();
    return r.commit();
}

LONG ZmienNumer(LONG firma, SHORT typ, std::string seria, LONG data, LONG stary, LONG nowy, LONG mag_firma,
                LONG magazyn) {
    Renumbering r("WOL::ZmienNumer");
    if (LONG e = 0; !r.begin(typ, e)) return e;
    HeaderTable& h = r.h();
    const HeaderKind& k = r.kind();
    const HeaderFields b = h.fields();
    const Zakres scope = wyznacz_zakres(typ, seria, data, magazyn);
    if (!r.lock({&scope})) return r.fail(1);
    if (k.series_lock && Semafor(typ, b.seria) != 0) return r.fail(1);
    if (k.has_line() && thread_flag() == 0) {
        HeaderScope s = header_scope(k, b.typ, b.rok, b.miesiac, b.seria, b.magazyn, false);
        s.params.push_back(b.numer);
        std::int32_t held = 0;
        db::EXECSQL_LONG("SELECT CASE WHEN EXISTS(SELECT " + std::string(k.numer) + " FROM YEB." +
                             std::string(k.table) + " WHERE " + s.where + " AND " + std::string(k.numer) +
                             "=?) THEN 1 ELSE 0 END",
                         held, s.params);
        if (held != 0) {
            db::transactions().rollback();
            msg::YEBERR(7025);
            return r.fail(7);
        }
    }
    if (!h.write(false)) return r.write_failed();
    if (firma_bez_wolnych()) return r.commit();
    h.remember_position();
    h.save_copy();
    // The old number returns as the gap it leaves; the rows around the new one are cut at it
    // and take the header's date as their window edge; whatever row still holds it loses it.
    if (NumerDoWolnych(firma, typ, seria, data, stary, mag_firma, magazyn, 0) != 0 ||
        NumerDoWolnych(firma, typ, seria, data, nowy - 1, mag_firma, magazyn, 0) != 0 ||
        NumerDoWolnych(firma, typ, seria, data, nowy + 1, mag_firma, magazyn, 0) != 0 ||
        UsunZWolnych(firma, typ, seria, data, nowy, mag_firma, magazyn) != 0)
        return r.fail(1);
    if (LONG e = r.refetch_or_fail(); e != 0) return e;
    return r.commit();
}

LONG ZmienSerie(LONG firma, SHORT typ, std::string stara_seria, std::string nowa_seria, LONG data, LONG numer,
                LONG mag_firma, LONG magazyn) {
    Renumbering r("WOL::ZmienSerie");
    if (LONG e = 0; !r.begin(typ, e)) return e;
    HeaderTable& h = r.h();
    const Zakres old_scope = wyznacz_zakres(typ, stara_seria, data, magazyn),
                 new_scope = wyznacz_zakres(typ, nowa_seria, data, magazyn);
    if (!r.lock({&old_scope, &new_scope})) return r.fail(1);
    if (r.kind().series_lock && Semafor(typ, h.fields().seria) != 0) return r.fail(1);
    if (!firma_bez_wolnych() && NumerDoWolnych(firma, typ, stara_seria, data, numer, mag_firma, magazyn, 1) != 0)
        return r.fail(1);
    h.restore_copy(false);
    const LONG n = ProponujNumer(typ, nowa_seria, data, mag_firma, magazyn);
    if (!db::transactions().active()) return r.fail(1);
    if (n == 0) return r.fail_1002(3, "WOL::ZmienSerie", "Zaproponowany numer jest zerowy.");
    if (LONG e = r.refetch_or_fail(); e != 0) return e;
    h.set_number(n);
    if (!h.write(false)) return r.write_failed();
    return r.commit();
}

}  // namespace yeb::numbering::WOL2
