/*
 * Shows the open reservations of one item in a window, one row per reservation, beside the stock
 * of its warehouse. While the library loads, a server function is registered for both database
 * engines; the window's query calls it and joins the warehouses to get their codes. The fetched
 * rows are held in memory first and then formatted, each with the number of its source document
 * from an installable formatter. The total counts each allowed warehouse once. Every way out of
 * the window procedure goes through the frame's finish call.
 */
#include "procs/docdefs/stock_window.hpp"

#include <mutex>
#include <set>
#include <vector>

#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/num/decimal.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/list_settings.hpp"
#include "procs/config/number_pictures.hpp"
#include "procs/docdefs/warehouses.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {
namespace {

// Function-local: the number formatters install it while the library loads.
struct Formatter {
    // Guards f, since it can be replaced while another thread asks for it.
    std::mutex mu;
    DocumentNumberFormatter f;
};
Formatter& formatter() {
    static Formatter f;
    return f;
}

constexpr std::int32_t kStripe = 16316664;
constexpr std::int32_t kOwnReservation = 0xFF0000;

// Per reservation of the item with something left to take: its warehouse's stock up to the
// day, what the warehouse has left after every reservation there, the reservation's
// quantity and remainder, and whether it is the node's own (2) or another's (1).
constexpr const char* kRows = R"sql(
SELECT r.Rez_MagNumer AS Mar_MagNumer,
  coalesce((SELECT sum(z.TwZ_Ilosc) FROM YEB.TwrZasoby z WHERE z.TwZ_TwrNumer = r.Rez_TwrNumer
     AND z.TwZ_MagNumer = r.Rez_MagNumer AND z.TwZ_Data <= %DAY%), 0) AS mar_stan,
  coalesce((SELECT sum(z.TwZ_Ilosc) FROM YEB.TwrZasoby z WHERE z.TwZ_TwrNumer = r.Rez_TwrNumer
     AND z.TwZ_MagNumer = r.Rez_MagNumer AND z.TwZ_Data <= %DAY%), 0)
  - coalesce((SELECT sum(x.Rez_Ilosc - x.Rez_Zrealizowano) FROM YEB.Rezerwacje x
     WHERE x.Rez_TwrNumer = r.Rez_TwrNumer AND x.Rez_MagNumer = r.Rez_MagNumer
       AND x.Rez_Ilosc > x.Rez_Zrealizowano), 0) AS mar_Pozostalo,
  r.Rez_Ilosc AS Mar_Rezilosc, r.Rez_Ilosc - r.Rez_Zrealizowano AS Mar_Ilosc,
  r.Rez_GIDTyp AS mar_RezTyp, r.Rez_GIDNumer AS Mar_rezNumer, r.Rez_GIDNumer AS Mar_ID,
  CASE WHEN r.Rez_FrsID = %NODE% THEN 2 ELSE 1 END AS Mar_Wlasny
FROM YEB.Rezerwacje r
WHERE r.Rez_TwrNumer = %ITEM% AND r.Rez_Ilosc > r.Rez_Zrealizowano
ORDER BY r.Rez_MagNumer, r.Rez_GIDNumer)sql";

// Fills the shared query text with either positional parameters or named arguments, so both
// engines run the same SELECT. The inner loop replaces every occurrence, which %DAY% needs because
// it stands in the query twice. It ends only because no replacement value contains its own marker.
std::string rows_query(const std::string& item, const std::string& day, const std::string& node) {
    std::string s = kRows;
    for (auto [k, v] : {std::pair{"%ITEM%", item}, std::pair{"%DAY%", day}, std::pair{"%NODE%", node}})
        for (std::size_t p; (p = s.find(k)) != std::string::npos;) s.replace(p, std::string(k).size(), v);
    return s;
}

// The initialiser of this constant does the registration, so the function is defined during static
// initialisation, before the window can be opened.
const bool g_defined = [] {
    db::ServerFunction f;
    f.name = "DokStanRezerwacjiWszystkichDeb";
    f.arity = 14;
    f.columns = {"Mar_MagNumer", "mar_stan", "mar_Pozostalo", "Mar_Rezilosc", "Mar_Ilosc",
                 "mar_RezTyp",   "Mar_rezNumer", "Mar_ID",     "Mar_Wlasny"};
    // The numbers are argument positions: ?3, ?4 and ?5 match p_towar, p_data and p_frs below. The
    // query reads only these three; the other arguments just complete the signature of 14. Moving
    // an argument means changing both forms and the call in the window.
    f.sqlite_query = rows_query("?3", "?4", "?5");
    f.plpgsql =
        "CREATE OR REPLACE FUNCTION yeb.DokStanRezerwacjiWszystkichDeb(p_typ integer, p_firma integer, "
        "p_towar integer, p_data integer, p_frs integer, p_frsw integer, p_typdok integer, p_a integer, "
        "p_b integer, p_c integer, p_d integer, p_e integer, p_f integer, p_g integer) RETURNS TABLE("
        "Mar_MagNumer integer, mar_stan numeric, mar_Pozostalo numeric, Mar_Rezilosc numeric, Mar_Ilosc numeric, "
        "mar_RezTyp integer, Mar_rezNumer integer, Mar_ID integer, Mar_Wlasny integer) LANGUAGE sql STABLE AS $$" +
        rows_query("p_towar", "p_data", "p_frs") + "$$;";
    db::define_server_function(std::move(f));
    return true;
}();

// One fetched reservation. With a stock of 100 and open remainders of 30 and 20 in a warehouse,
// both of its rows carry stock 100 and left 50, while remaining is 30 on one and 20 on the other.
struct Row {
    std::string code;
    num::Decimal stock, left, reserved, remaining;
    SHORT kind = 0;
    LONG number = 0, id = 0, own = 0;
};

// Gives the text of the document a reservation came from, or an empty text when the table cannot
// be opened or no reservation matches number, kind and company.
std::string document_text(SHORT kind, LONG number) {
    auto* t = db::open_table<dict::RezerwacjeRec>();
    if (t == nullptr) return {};
    // The table's record buffer is shared with other users of the table, so its state is saved
    // here and put back before any return that follows.
    const auto saved = t->save_state();
    t->rec = {};
    t->rec.Rez_GIDNumer = number;
    // The key lookup goes by number alone, so kind and company are compared afterwards.
    const bool found = t->get(0) && t->rec.Rez_GIDTyp == kind &&
                       t->rec.Rez_GIDFirma == shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
    // Copied out before the restore, which overwrites the record these fields are read from.
    const shared::TGID source{t->rec.Rez_ZrdTyp, t->rec.Rez_ZrdFirma, t->rec.Rez_ZrdNumer, t->rec.Rez_ZrdLp};
    t->restore_state(saved);
    if (!found) return {};
    const DocumentNumberFormatter f = document_number_formatter();
    std::string text;
    // Without an installed formatter the answer is 2, the same as for a kind the formatter does
    // not know. The last line then tells a manual reservation (2576 or 2592) from an unknown kind.
    const LONG rc = f ? f(source, text) : 2;
    if (rc == 0) return text::cut(text, 30);
    if (rc == 1) return "Brak dokumentu";
    return source.GIDTyp == 2576 || source.GIDTyp == 2592 ? "Rezerwacja ręczna" : "Nieznany typ dokum.";
}

}  // namespace

void set_document_number_formatter(DocumentNumberFormatter f) {
    std::lock_guard l(formatter().mu);
    formatter().f = std::move(f);
}

// Returns a copy, so the caller runs the formatter after the lock is released and a replacement
// meanwhile does not disturb it.
DocumentNumberFormatter document_number_formatter() {
    std::lock_guard l(formatter().mu);
    return formatter().f;
}

void DokTwrStanyRez(const std::string& towar, const std::string& opis, LONG data, LONG frsId, LONG frsIdW,
                    LONG typDokumentu, LONG dalej1, LONG dalej2) {
    ui::Window w("Stany rezerwacji wszystkich");
    ui::WindowFrame frame(w, "DokTwrStanyRez");
    if (!frame.start()) {
        frame.finish();
        return;
    }
    if (!db::open_tables<dict::RezerwacjeRec, dict::TwrKartyRec>()) {
        frame.finish();
        return;
    }
    const shared::TGID item = shared::TGID::from_string(towar);
    const LONG day = data != 0 ? data : time::TODAY();
    MozliweMagazynyQueue allowed;
    // The allowed warehouses only decide what enters the total; the list itself shows reservations
    // in the other warehouses too.
    DokWczytajMagazyny(typDokumentu, frsId, frsIdW, allowed, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    w.set_title(w.title() + " [" + opis + "]");
    const std::string qty = config::USTAWFORMAT("@n16.4", 0), total = config::USTAWFORMAT("@n-20.4", 0);
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?Tab1", "Ogólne", "?CurrentTab");
    w.add(ui::ControlKind::List, "?BrowseQueue", "", "?Tab1")
        // The model has no column groups: "Magazyn" and "Rezerwacje" over two columns each
        // are left to the order of the columns.
        .with_columns({{"Magazyn", 1, 8},
                       {"Stan", 2, 16, true},
                       {"Pozostało", 3, 16, true},
                       {"Stan", 4, 16, true},
                       {"Pozostało", 5, 16, true},
                       {"Dokument", 6, 30},
                       {"ID", 7, 7, true}});
    w.add(ui::ControlKind::Entry, "?lStanTowaru", "", "?Tab1").with_picture(total).read_only = true;
    w.add(ui::ControlKind::Prompt, "?lRezWszystkie:Prompt", "Rezerwacje na wszystkich:", "?Tab1");
    w.add(ui::ControlKind::Entry, "?lRezWszystkie", "", "?Tab1").with_picture(total).read_only = true;
    w.add(ui::ControlKind::Entry, "?lStanDostepny", "", "?Tab1").with_picture(total).read_only = true;
    w.add(ui::ControlKind::Button, "?Cancel", "Anuluj");

    std::vector<Row> rows;
    {
        // The arguments are joined by position and must come to 14: the item's three, day, two
        // nodes, document kind, dalej1 and dalej2, then five constants. The join drops
        // reservations whose warehouse has no row in yeb.magazyny.
        const std::string sql =
            "Select mag_kod,mar_stan,mar_Pozostalo,Mar_Rezilosc,Mar_Ilosc, mar_RezTyp,Mar_rezNumer,Mar_ID,Mar_Wlasny "
            "from yeb.magazyny, YEB.DokStanRezerwacjiWszystkichDeb(" +
            std::to_string(item.GIDTyp) + "," + std::to_string(item.GIDFirma) + "," + std::to_string(item.GIDNumer) +
            "," + std::to_string(day) + "," + std::to_string(frsId) + "," + std::to_string(frsIdW) + "," +
            std::to_string(typDokumentu) + "," + std::to_string(dalej1) + "," + std::to_string(dalej2) +
            ",0,0,0,5,1 ) where Mar_MagNumer = Mag_GIDNumer order by Mar_MagNumer, Mar_ID";
        // The lease lives only in this block, so it is given back before the document texts are
        // looked up. If the lease, the preparation or the execution fails, the window still opens,
        // with an empty list and a zero total.
        db::Lease l;
        db::Statement* st = l ? l->prepare(sql) : nullptr;
        if (st != nullptr && st->execute({})) {
            while (st->next_row()) {
                Row r;
                r.code = std::string(text::clip(st->get_text(0)));
                // Quantities are read as whole units of four decimal places, so 12.5 arrives as
                // 125000 and no binary fraction is involved.
                r.stock = num::Decimal::from_units(st->get_scaled(1, 4), 4);
                r.left = num::Decimal::from_units(st->get_scaled(2, 4), 4);
                r.reserved = num::Decimal::from_units(st->get_scaled(3, 4), 4);
                r.remaining = num::Decimal::from_units(st->get_scaled(4, 4), 4);
                r.kind = static_cast<SHORT>(st->get_int(5));
                r.number = static_cast<LONG>(st->get_int(6));
                r.id = static_cast<LONG>(st->get_int(7));
                r.own = static_cast<LONG>(st->get_int(8));
                rows.push_back(std::move(r));
            }
            st->reset();
        }
    }
    LONG colour1 = -1, colour2 = kStripe;
    const LONG op = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
    const bool stripes =
        config::USTAWLISTE("DokTwrStanyRez", 4, op, w["?BrowseQueue"].index, colour1, colour2) != 0;
    std::vector<ui::ListRow> shown;
    num::Decimal reserved_here;
    std::set<std::string> counted;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        ui::ListRow row;
        row.fields = {r.code, num::format_number(r.stock, qty), num::format_number(r.left, qty),
                      num::format_number(r.reserved, qty), num::format_number(r.remaining, qty),
                      document_text(r.kind, r.number), std::to_string(r.id)};
        if (r.own == 2) row.colours.text = kOwnReservation;
        // The second, fourth and further even rows get the stripe; a negative colour from the
        // settings falls back to the default one.
        if (stripes && i % 2 == 1) row.colours.background = colour2 >= 0 ? colour2 : kStripe;
        shown.push_back(std::move(row));
        // The first row of each allowed warehouse counts what is reserved there.
        if (DokSprawdzMagazyn(allowed, std::nullopt, r.code) != 0 && counted.insert(r.code).second)
            reserved_here = reserved_here + (r.stock - r.left);
    }
    w["?BrowseQueue"].set_rows(std::move(shown));
    w["?lRezWszystkie"].value = num::format_number(reserved_here, total);
    if (frame.open()) {
        while (ui::Event* ev = frame.accept())
            if (ev->kind == ui::EventKind::Accepted && ui::same_name(ev->control, "?Cancel")) w.close();
    }
    frame.finish();
}

}  // namespace yeb::docdefs
