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

bool firma_bez_wolnych() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId == kFirmaBezWolnych; });
}

bool line_table(std::string_view t) {
    return same_table(t, "TraNag") || same_table(t, "MagNag") || same_table(t, "ImpNag") || same_table(t, "SadNag");
}

// One renumbering call: the frame, the header's copy and position, the transaction, and
// the way out (the caller's buffer and position back on every failure but a lost row).
class Renumbering {
public:
    explicit Renumbering(std::string_view proc) : proc_(proc), frame_(proc) {}

    // False: the procedure ends with `result`.
    bool begin(SHORT typ, LONG& result, bool mag_only = false) {
        result = 0;
        if (!frame_ || !open_wolne()) return false;
        tabela_ = mag_only ? std::string("MagNag") : PobierzTabeleNaglowka(typ);
        h_ = header_table(tabela_);
        if (h_ == nullptr || !open_header(*h_)) return false;
        h_->remember_position();
        h_->save_copy();
        if (!db::transactions().start(proc_)) {
            msg::STANDARDWARNING(34, "Wolne");
            result = fail(6);
            return false;
        }
        return true;
    }

    HeaderTable& h() { return *h_; }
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
};

bool period_changed(const std::string& tabela, LONG stara, LONG nowa) {
    const auto a = time::civil_date(stara), b = time::civil_date(nowa);
    if (a.year != b.year) return true;
    if (!line_table(tabela)) return false;
    const auto schemat = shared::Grupa_konfiguracji::read([](const auto& g) { return g.SchematNumeracji.str(); });
    return text::char_count(text::clip(schemat)) == 7 && a.month != b.month;
}

// The date of the first header of the buffer's scope numbered above n: 0 none, -1 read error.
LONG following_date(HeaderTable& h, const std::string& tabela, LONG n) {
    const HeaderColumns& c = header_columns(tabela);
    const HeaderFields b = h.fields();
    std::string where;
    std::vector<db::Param> p;
    auto add = [&](std::string_view column, db::Param v) {
        if (column.empty()) return;
        where += std::string(column) + "=? AND ";
        p.push_back(v);
    };
    add(c.magazyn, b.magazyn);
    add(c.typ, b.typ);
    add(c.rok, b.rok);
    add(c.miesiac, b.miesiac);
    add(c.seria, db::Param(b.seria));
    if (!c.lp.empty()) where += std::string(c.lp) + "=127 AND ";
    const std::string num(c.numer), from = " FROM YEB." + std::string(c.table) + " WHERE " + where;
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
    auto give_back = [&] { return fbw || NumerDoWolnych(firma, typ, seria, stara, numer, mag_firma, magazyn, 1) == 0; };

    LONG n = fbw ? 0 : ProponujNumerZWolnych(typ, seria, nowa, mag_firma, magazyn);
    if (!tm.active()) return r.fail(1);
    h.restore_copy(false);
    if (n != 0) {
        if (!give_back() || UsunZWolnych(firma, typ, seria, nowa, n, mag_firma, magazyn) != 0) return r.fail(1);
    } else if (period_changed(r.tabela(), stara, nowa)) {
        if (!give_back()) return r.fail(1);
        h.restore_copy(false);
        n = ProponujNumerZPliku(typ);
        if (!tm.active()) return r.fail(1);
    } else if (nowa > stara) {
        if (LONG e = r.refetch_or_fail(); e != 0) return e;
        const LONG next = following_date(h, r.tabela(), numer);
        if (next < 0) {
            msg::GLOBALERRORS().SETERRORS();
            tm.rollback();
            msg::STANDARDWARNING(36, db::FERROR(), "WOL::ZmienDate");
            return r.fail(4);
        }
        if (next != 0 && next < nowa) {
            if (!give_back()) return r.fail(1);
            h.restore_copy(false);
            n = ProponujNumerZPliku(typ);
            if (!tm.active()) return r.fail(1);
        } else {
            n = numer;
        }
    } else {
        n = numer;
    }
    if (n == 0) return r.fail_1002(3, "WOL::ZmienDate", "Zaproponowany numer jest zerowy.");
    h.restore_copy(false);
    if (n != numer && !fbw && UsunZWolnych(firma, typ, seria, nowa, n, mag_firma, magazyn) != 0) return r.fail(1);
    if (LONG e = r.refetch_or_fail(); e != 0) return e;
    h.set_number(n);
    if (!h.write(false)) return r.write_failed();
    if (n == numer && !fbw) {
        // A free row that ends right below the header gets the header's new date as its end.
        h.remember_position();
        h.save_copy();
        if (NumerDoWolnych(firma, typ, seria, nowa, numer - 1, mag_firma, magazyn, 0) != 0) return r.fail(1);
        if (LONG e = r.refetch_or_fail(); e != 0) return e;
    }
    return r.commit();
}

LONG ZmienMagazyn(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG nowa_mag_firma,
                  LONG nowy_magazyn, LONG stara_mag_firma, LONG stary_magazyn) {
    Renumbering r("WOL::ZmienMagazyn");
    if (LONG e = 0; !r.begin(typ, e, true)) return e;
    if (!same_table(PobierzTabeleNaglowka(typ), "MagNag")) return r.fail_1002(7, "WOL:ZmienMagazyn", "Błędny typ.");
    HeaderTable& h = r.h();
    if (!firma_bez_wolnych() &&
        NumerDoWolnych(firma, typ, seria, data, numer, stara_mag_firma, stary_magazyn, 1) != 0)
        return r.fail(1);
    h.restore_copy(false);
    const LONG n = ProponujNumer(typ, seria, data, nowa_mag_firma, nowy_magazyn);
    if (!db::transactions().active()) return r.fail(1);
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
    const HeaderFields b = h.fields();
    if (same_table(r.tabela(), "TraNag") && Semafor(typ, b.seria) != 0) return r.fail(1);
    if (line_table(r.tabela()) && thread_flag() == 0) {
        const HeaderColumns& c = header_columns(r.tabela());
        std::string where;
        std::vector<db::Param> p;
        if (!c.magazyn.empty()) {
            where = std::string(c.magazyn) + "=? AND ";
            p.push_back(b.magazyn);
        }
        where += std::string(c.typ) + "=? AND " + std::string(c.rok) + "=? AND " + std::string(c.miesiac) +
                 "=? AND " + std::string(c.seria) + "=? AND " + std::string(c.numer) + "=?";
        p.insert(p.end(), {db::Param(b.typ), db::Param(b.rok), db::Param(b.miesiac), db::Param(b.seria),
                           db::Param(b.numer)});
        std::int32_t held = 0;
        db::EXECSQL_LONG("SELECT CASE WHEN EXISTS(SELECT " + std::string(c.numer) + " FROM YEB." +
                             std::string(c.table) + " WHERE " + where + ") THEN 1 ELSE 0 END",
                         held, p);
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
    if (same_table(r.tabela(), "TraNag") && Semafor(typ, h.fields().seria) != 0) return r.fail(1);
    if (!firma_bez_wolnych() && NumerDoWolnych(firma, typ, stara_seria, data, numer, mag_firma, magazyn, 1) != 0)
        return r.fail(1);
    h.restore_copy(false);
    const LONG n = ProponujNumer(typ, nowa_seria, data, mag_firma, magazyn);
    if (!db::transactions().active()) return r.fail(1);
    if (LONG e = r.refetch_or_fail(); e != 0) return e;
    h.set_number(n);
    if (!h.write(false)) return r.write_failed();
    return r.commit();
}

}  // namespace yeb::numbering::WOL2
