/*
 * Runs the window that edits how one list looks to one operator. After the tables open, load fills
 * row_ from the stored settings, adding a row when the list has none, and run passes events to the
 * handlers until the window closes. Colour choices collect in row_ and changes of operators in
 * operators_ and removed_, while the other settings stay in the controls; accept and apply_to_all
 * write them out. Row reads and writes share the one record buffer behind table_, so whoever needs
 * its content must copy it before the next read.
 */
#include "procs/config/list_settings_window.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/konf.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/list_settings.hpp"
#include "procs/config/number_pictures.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::config {

namespace {

constexpr const char* kProcedure = "UstawieniaListy";
constexpr const char* kTitle = "Ustawienia wyglądu listy";
constexpr const char* kTable = "UstawieniaList";
constexpr const char* kReopen = "Zmiany zostaną wprowadzone po ponownym otwarciu okna.";
// The one answer of YEBERR taken as consent; on any other the handlers return without changing
// anything.
constexpr LONG kYes = 2;

using Rec = dict::UstawieniaListRec;

// Reads straight into a LONG and takes no plus sign, unlike its namesake behind USTAWLISTE: "+8"
// gives 0 here, as does a number too large for a LONG.
LONG leading_number(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    LONG v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// A copy of the card fields, so the list can be redrawn without reading the cards again. The
// number is what ties an operator to the settings rows.
struct Operator {
    std::string ident, surname;
    LONG number = 0;
};

class ListSettingsWindow {
public:
    ListSettingsWindow(std::string procedura, LONG list, LONG op)
        : w_(kTitle, "P8$WINDOW"), frame_(w_, kProcedure), procedure_(leading_number(procedura)), list_(list), op_(op) {
        const auto g = shared::Grupa_konfiguracji::read([](const auto& c) {
            return std::pair<LONG, bool>(c.OperatorGID.GIDNumer, c.OperatorAdministrator != 0);
        });
        // This operator need not be op_, whose look is edited: me_ decides the look of this
        // window's own operators list and fills that list when no other operator is found.
        me_ = g.first;
        admin_ = g.second;
    }

    // Each return path calls frame_.finish(), even the one where start() failed.
    void run() {
        if (!frame_.start()) {
            frame_.finish();
            return;
        }
        // Both tables must be open before load, which uses table_ without testing it; table_ is
        // assigned only once the cards have opened.
        if (db::open_table<dict::OpeKartyRec>() == nullptr || (table_ = db::open_table<Rec>()) == nullptr) {
            frame_.finish();
            return;
        }
        build();
        load();
        if (frame_.open()) {
            while (ui::Event* ev = frame_.accept()) {
                if (ev->kind == ui::EventKind::OpenWindow) {
                    // Waits for this event because USTAWLISTE looks for the control in the
                    // thread's innermost open window, which has to be this one.
                    style_operators();
                } else if (ev->kind == ui::EventKind::Posted && ev->code == kCompleteEvent) {
                    frame_.set_response(1);
                    w_.close();
                } else if (ev->kind == ui::EventKind::Key && ui::same_name(ev->control, "?BrowseOperatorzy") &&
                           ev->code == ui::key::Delete) {
                    detach();
                } else if (ev->kind == ui::EventKind::Key && ui::same_name(ev->control, "?BrowseOperatorzy") &&
                           ev->code == ui::key::Menu) {
                    menu();
                } else if (ev->kind == ui::EventKind::Accepted) {
                    accepted(ev->control);
                }
            }
        }
        // Stands outside the branch above, so a temporary row is also taken back when the window
        // failed to open.
        if (temporary_) erase_row(op_);
        frame_.finish();
    }

private:
    // The names given here are the keys by which the handlers find the controls again, so renaming
    // one means changing each place that uses it.
    void build() {
        using K = ui::ControlKind;
        const std::string spin = USTAWFORMAT("@n3", 0);
        w_.add(K::Sheet, "?CurrentTab");
        w_.add(K::Tab, "?Tab1", "Ogólne", "?CurrentTab");
        w_.add(K::Group, "?GROUPKolor", {}, "?Tab1");
        w_.add(K::Check, "?ULT:Aktywna", "Naprzemienne kolorowanie list", "?GROUPKolor");
        w_.add(K::Prompt, "?PROMPTKolor1", "Kolor 1:", "?GROUPKolor");
        w_.add(K::Prompt, "?PROMPTKolor2", "Kolor 2:", "?GROUPKolor");
        w_.add(K::Panel, "?PANELKolor1", {}, "?GROUPKolor");
        w_.add(K::Panel, "?PANELKolor2", {}, "?GROUPKolor");
        // The upper limit is the largest value that fits the byte in which settings_for stores the
        // height.
        w_.add(K::Spin, "?ULT:WysWierszy", {}, "?Tab1").with_picture(spin).with_range(1, 255);
        w_.add(K::Prompt, "?STRING1", "Wysokość wierszy :", "?Tab1");
        w_.add(K::Prompt, "?STRING2", "Czcionka :", "?Tab1");
        w_.add(K::Prompt, "?STRING3", "Rozmiar czcionki :", "?Tab1");
        w_.add(K::Spin, "?ULT:RozmiarCzcionki", {}, "?Tab1").with_picture(spin).with_range(1, 255);
        w_.add(K::List, "?FontsList", {}, "?Tab1").with_columns({{"Czcionka", 1, 30}});
        w_.add(K::Tab, "?TabOperatorzy", "Operatorzy", "?CurrentTab");
        // Shows two columns, but show_operators puts the operator number into each row as a third
        // field, which change reads back.
        w_.add(K::List, "?BrowseOperatorzy", {}, "?TabOperatorzy")
            .with_columns({{"Nazwa", 1, 8}, {"Opis", 2, 30}})
            .with_multi();
        w_.add(K::Button, "?DolaczOpe", "Dołącz operatora", "?TabOperatorzy");
        w_.add(K::Button, "?OdlaczOpe", "Odłącz operatora", "?TabOperatorzy");
        w_.add(K::Button, "?ZmienOpe", "Zmień", "?TabOperatorzy");
        w_.add(K::Button, "?AcceptButton", "Zatwierdź").as_default();
        w_.add(K::Button, "?KopiujUstawienia", "Zastosuj do wszystkich list");
        w_.add(K::Button, "?Close", "Zamknij okno");
    }

    // Overwrites the shared buffer: the record is cleared so that nothing of an earlier row
    // remains, then the three key fields are set. On success the buffer holds the row found.
    bool read_row(LONG proc, LONG list, LONG op) {
        table_->clear();
        table_->rec.ULT_Procedura = proc;
        table_->rec.ULT_IDKontrolki = list;
        table_->rec.ULT_IDOperatora = op;
        return table_->get(0);
    }

    // Tries the row of this list, then the operator's general row under (0, 0), then the built-in
    // look. In the last two cases the result is added to the table at once under this list's key.
    void load() {
        if (read_row(procedure_, list_, op_)) {
            row_ = table_->rec;
        } else {
            if (read_row(0, 0, op_)) {
                row_ = table_->rec;
                // Marks the copy of the general row for removal on leaving. Left behind, it would
                // hide later changes of the general row, because USTAWLISTE reads the list's own
                // row first.
                temporary_ = true;
            } else {
                row_ = Rec{};
                row_.ULT_Czcionka = w_.font_name;
                const double scale = rt::G_WSP_WSPSKALUJACYKONTROLKI.load();
                // Undoes the screen scaling and drops the fraction: size 10 at scale 1.25 is
                // stored as 8. A scale of 0 or less stores 0 instead of dividing.
                row_.ULT_RozmiarCzcionki = static_cast<std::uint8_t>(scale > 0 ? std::trunc(w_.font_size / scale) : 0);
                row_.ULT_WysWierszy = kDefaultRowHeight;
                row_.ULT_Kolor1 = -1;
                row_.ULT_Kolor2 = kDefaultSecondColour;
            }
            // The copied row still carries the key (0, 0, operator), so it must be keyed anew
            // before it is added.
            row_.ULT_Procedura = procedure_;
            row_.ULT_IDKontrolki = list_;
            row_.ULT_IDOperatora = op_;
            row_.ULT_Aktywna = 1;
            table_->rec = row_;
            if (!table_->add()) {
                msg::STANDARDWARNING(14, kTable);
                temporary_ = false;  // nothing was added that could be taken back
            }
        }
        w_["?ULT:Aktywna"].set_checked(row_.ULT_Aktywna != 0);
        w_["?ULT:WysWierszy"].set_number(row_.ULT_WysWierszy);
        w_["?ULT:RozmiarCzcionki"].set_number(row_.ULT_RozmiarCzcionki);
        show_colours();

        std::vector<ui::ListRow> fonts;
        // Rows count from 1, so the size just after a push is that row's number. 0 means the
        // stored font is not on offer; settings_for then keeps its name as long as no font is
        // chosen.
        int chosen = 0;
        for (const auto& f : ui::dialogs().font_list()) {
            fonts.push_back({{f}, {}});
            if (f == text::clip(row_.ULT_Czcionka)) chosen = static_cast<int>(fonts.size());
        }
        auto& fl = w_["?FontsList"];
        fl.set_rows(std::move(fonts));
        fl.selected = chosen;
        // This only closes the tab. attach, detach and accept test admin_ themselves.
        if (!admin_) w_["?TabOperatorzy"].enabled = false;
        load_operators();
    }

    // Reads the check box and not row_.ULT_Aktywna, which does not follow the box until the
    // settings are accepted.
    void show_colours() {
        w_["?PANELKolor1"].colours.background = row_.ULT_Kolor1;
        w_["?PANELKolor2"].colours.background = row_.ULT_Kolor2;
        const bool on = w_["?ULT:Aktywna"].checked();
        for (const char* c : {"?PANELKolor1", "?PANELKolor2", "?PROMPTKolor1", "?PROMPTKolor2"}) w_[c].enabled = on;
    }

    void load_operators() {
        auto* cards = db::open_table<dict::OpeKartyRec>();
        auto read = [&](const std::string& filter, std::vector<db::Value> p) {
            std::vector<Operator> out;
            // The view moves through the thread's shared card table, so its state is kept and put
            // back around the walk. A filter or view that fails gives an empty list.
            const auto saved = cards->save_state();
            db::View<dict::OpeKartyRec> v(*cards, 0);
            if (v.set_filter(filter, std::move(p)) && v.open() && v.first()) {
                do {
                    out.push_back({cards->rec.Ope_Ident, cards->rec.Ope_Nazwisko, cards->rec.Ope_GIDNumer});
                } while (v.next());
            }
            cards->restore_state(saved);
            return out;
        };
        if (cards == nullptr) return;
        operators_ = read("Ope_GIDNumer IN (SELECT ULT_IDOperatora FROM YEB.UstawieniaList "
                          "WHERE ULT_Procedura = ? AND ULT_IDKontrolki = ?)",
                          {std::int64_t{procedure_}, std::int64_t{list_}});
        // Covers the case where no card matches the stored rows, for instance because load could
        // not add one.
        if (operators_.empty()) operators_ = read("Ope_GIDNumer = ?", {std::int64_t{me_}});
        show_operators();
    }

    // Keeps the rows in the order of operators_, on which detach relies. Marks are row numbers and
    // would point at other operators after a rebuild, so they are cleared.
    void show_operators() {
        auto& l = w_["?BrowseOperatorzy"];
        std::vector<ui::ListRow> rows;
        for (const auto& o : operators_) rows.push_back({{o.ident, o.surname, std::to_string(o.number)}, {}});
        l.set_rows(std::move(rows));
        l.marks.clear();
        ui::stripe_rows(l, stripe_on_, stripe1_, stripe2_);
    }

    // Takes the look of the operators list from the same settings table this window edits. The
    // answer is kept in members so that show_operators can stripe new rows without another read.
    void style_operators() {
        auto& l = w_["?BrowseOperatorzy"];
        LONG c1 = -1, c2 = kDefaultSecondColour;
        stripe_on_ = USTAWLISTE(std::to_string(kListSettingsProcedure), kListSettingsOperatorsList, me_, l.index, c1, c2) != 0;
        stripe1_ = c1;
        stripe2_ = c2;
        ui::stripe_rows(l, stripe_on_, stripe1_, stripe2_);
    }

    // The window's settings into the buffer, keyed to (procedure, list, op).
    Rec settings_for(LONG proc, LONG list, LONG op) {
        // Starting from row_ carries over the colours, and the font name when no font is
        // highlighted.
        Rec r = row_;
        r.ULT_Procedura = proc;
        r.ULT_IDKontrolki = list;
        r.ULT_IDOperatora = op;
        r.ULT_Aktywna = w_["?ULT:Aktywna"].checked() ? 1 : 0;
        // Clamped before the narrowing cast: 300 is stored as 255, where a bare cast would give
        // 44.
        r.ULT_WysWierszy = static_cast<std::uint8_t>(std::clamp<long long>(w_["?ULT:WysWierszy"].number(), 0, 255));
        r.ULT_RozmiarCzcionki = static_cast<std::uint8_t>(std::clamp<long long>(w_["?ULT:RozmiarCzcionki"].number(), 0, 255));
        if (const ui::ListRow* f = w_["?FontsList"].highlighted()) r.ULT_Czcionka = text::cut(f->field(1), 100);
        return r;
    }

    // Adds the row or writes over it; false when the database refused.
    bool write_row(const Rec& r) {
        const bool exists = read_row(r.ULT_Procedura, r.ULT_IDKontrolki, r.ULT_IDOperatora);
        // Must follow read_row, which fills the buffer with the old row. That read also finds the
        // row that put then replaces.
        table_->rec = r;
        return exists ? table_->put() : table_->add();
    }

    // The read finds the row that erase then removes; an operator without a row for this list is
    // passed over.
    void erase_row(LONG op) {
        if (read_row(procedure_, list_, op)) table_->erase();
    }

    void accepted(const std::string& c) {
        if (ui::same_name(c, "?ULT:Aktywna")) {
            show_colours();
        } else if (ui::same_name(c, "?PANELKolor1") || ui::same_name(c, "?PANELKolor2")) {
            // Refers into row_, so a confirmed colour shows at once and a cancelled dialog changes
            // nothing. The database sees the colour only through accept or apply_to_all.
            std::int32_t& colour = ui::same_name(c, "?PANELKolor1") ? row_.ULT_Kolor1 : row_.ULT_Kolor2;
            ui::ColourRequest r;
            r.title = "Wybierz kolor";
            r.colour = colour;
            if (ui::dialogs().choose_colour(r)) colour = r.colour;
            show_colours();
        } else if (ui::same_name(c, "?DolaczOpe")) {
            attach();
        } else if (ui::same_name(c, "?OdlaczOpe")) {
            detach();
        } else if (ui::same_name(c, "?ZmienOpe")) {
            change();
        } else if (ui::same_name(c, "?AcceptButton")) {
            accept();
        } else if (ui::same_name(c, "?KopiujUstawienia")) {
            apply_to_all();
        } else if (ui::same_name(c, "?Close")) {
            w_.close();
        }
    }

    void menu() {
        // The answer counts the items from 1 in the order given; any other number does nothing.
        const int item = ui::dialogs().popup_menu({"Dołącz operatora", "Edycja", "Odłącz"});
        if (item == 1) attach();
        else if (item == 2) change();
        else if (item == 3) detach();
    }

    void attach() {
        if (!admin_) return;
        ext::OperatorPicker* picker = ext::operator_picker();
        if (picker == nullptr) return;
        ext::ZAZNACZONEQUEUE marked;
        // The request goes to the picker through a global value and not as an argument. It is set
        // back to 0 before any return, so that later code does not find it still set.
        rt::GLOBALREQUEST() = 4;
        picker(&marked);
        const LONG answer = rt::GLOBALRESPONSE();
        rt::GLOBALREQUEST() = 0;
        if (answer != 1) return;
        auto& card = db::thread_table<dict::OpeKartyRec>();
        for (const auto& m : marked.rows) {
            // The identifier takes up the first 12 characters of a marked row. Operators already
            // listed and numbers without a card are skipped below.
            const LONG number = shared::TGID::from_string(m.substr(0, 12)).GIDNumer;
            if (std::any_of(operators_.begin(), operators_.end(), [&](const Operator& o) { return o.number == number; }))
                continue;
            card.clear();
            card.rec.Ope_GIDNumer = number;
            if (!card.get(0)) continue;
            operators_.push_back({card.rec.Ope_Ident, card.rec.Ope_Nazwisko, number});
            // An operator detached and attached again must leave this list. For op_ it is
            // essential: accept writes that row first, then erases the removed ones, and does not
            // write it a second time.
            removed_.erase(std::remove(removed_.begin(), removed_.end(), number), removed_.end());
        }
        show_operators();
    }

    void detach() {
        if (!admin_) return;
        auto& l = w_["?BrowseOperatorzy"];
        std::set<int> rows = l.marks;
        // Marked rows take precedence; the highlighted row counts only when none is marked.
        if (rows.empty() && l.selected > 0) rows.insert(l.selected);
        if (rows.empty()) return;
        const char* question =
            l.marks.size() < 2 ? "Czy chcesz usunąć podświetlony rekord?" : "Czy chcesz usunąć zaznaczone rekordy?";
        if (msg::YEBERR(4102, question) != kYes) return;
        std::vector<Operator> kept;
        for (std::size_t i = 0; i < operators_.size(); ++i) {
            // Marks count from 1 and the vector from 0, so mark 2 removes operators_[1]. The rows
            // in the database stay until accept.
            if (rows.count(static_cast<int>(i) + 1) != 0) removed_.push_back(operators_[i].number);
            else kept.push_back(operators_[i]);
        }
        operators_ = std::move(kept);
        show_operators();
    }

    void change() {
        const ui::ListRow* h = w_["?BrowseOperatorzy"].highlighted();
        if (h == nullptr) return;
        auto& card = db::thread_table<dict::OpeKartyRec>();
        card.clear();
        card.rec.Ope_GIDNumer = leading_number(h->field(3));
        // Reads the card afresh and stops when the operator has gone since the list was filled.
        if (!card.get(0)) return;
        const Rec kept = table_->rec;  // the editor may use the settings buffer itself
        rt::GLOBALREQUEST() = 6;
        const LONG error = ext::call_operator_editor();
        rt::GLOBALREQUEST() = 0;
        table_->rec = kept;
        if (error != 0) msg::YEBERR(1020, std::to_string(error), ext::kEditorProcedure, ext::kKonfLibrary);
    }

    void accept() {
        const Rec own = settings_for(procedure_, list_, op_);
        // Written before anything else: on refusal the other operators are untouched and
        // temporary_ still stands, so closing the window takes the temporary row back.
        if (!write_row(own)) {
            msg::STANDARDWARNING(16, kTable);
            return;
        }
        row_ = own;
        // Other operators' rows are an administrator's to change.
        if (admin_) {
            for (LONG op : removed_) erase_row(op);
            removed_.clear();
            // The row of op_ is already written. A refusal for one operator brings a warning but
            // does not stop the rest.
            for (const auto& o : operators_)
                if (o.number != op_ && !write_row(settings_for(procedure_, list_, o.number)))
                    msg::STANDARDWARNING(16, kTable);
        }
        temporary_ = false;
        msg::YEBERR(2862, kReopen);
    }

    void apply_to_all() {
        if (msg::YEBERR(4102, "Czy chcesz zmienić ustawienia wyglądu dla wszystkich list?") != kYes) return;
        std::vector<LONG> ops;
        if (admin_)
            for (const auto& o : operators_) ops.push_back(o.number);
        // Without administrator rights, or with an empty list, the look goes to op_ alone.
        if (ops.empty()) ops.push_back(op_);
        auto& tm = db::transactions();
        bool ok = tm.start("UstawieniaListy");
        for (std::size_t i = 0; ok && i < ops.size(); ++i) {
            // Deleting the operator's rows is what makes the look general: a row kept for a single
            // list would still win over the (0, 0) row added next. The first failure ends the
            // loop.
            ok = db::EXECSQL("DELETE FROM YEB.UstawieniaList WHERE ULT_IDOperatora = ?", {ops[i]}) == 0;
            if (ok) {
                table_->rec = settings_for(0, 0, ops[i]);
                ok = table_->add();
            }
        }
        if (ok) ok = tm.commit();
        if (!ok) {
            // After a failed start or commit there may be no transaction left to roll back, hence
            // the test.
            if (tm.active()) tm.rollback();
            msg::STANDARDWARNING(14, kTable);
            return;  // every old row is still there; the window stays open
        }
        msg::YEBERR(2862, kReopen);
        temporary_ = false;
        w_.close();
    }

    // Must stay ahead of frame_, which is constructed from it.
    ui::Window w_;
    ui::WindowFrame frame_;
    LONG procedure_, list_, op_;
    LONG me_ = 0;
    bool admin_ = false;
    db::Table<Rec>* table_ = nullptr;
    Rec row_;
    bool temporary_ = false;
    std::vector<Operator> operators_;
    // Operators detached since the last accept, whose rows may still be in the database.
    std::vector<LONG> removed_;
    bool stripe_on_ = true;
    std::int32_t stripe1_ = -1, stripe2_ = kDefaultSecondColour;
};

}  // namespace

// Returns once the window has closed, since run holds the event loop.
void USTAWIENIALISTY(std::string procedura, LONG nrListy, LONG operatorId) {
    ListSettingsWindow w(std::move(procedura), nrListy, operatorId);
    w.run();
}

}  // namespace yeb::config

YEB_PROC_EXPORT("USTAWIENIALISTY@FSBLL", yeb::config::USTAWIENIALISTY)
