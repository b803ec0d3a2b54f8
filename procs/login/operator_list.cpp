/*
 * Shows the operators who are not blocked and lets one be chosen, with the thread's operator card
 * buffer as the result. Rows are loaded into memory; moving the highlight copies the row's few
 * fields to the buffer, and closing or choosing reads the full card again by its GID. Typed
 * characters gather in a locator, which a timer, Enter or reaching its full length applies, either
 * as a jump to a row or as a filter on a fresh load. The request read at the start decides which
 * ways of choosing work.
 */
#include "procs/login/operator_list.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/list_classes.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

constexpr const char* kProcedure = "OpeLista";
constexpr std::size_t kLocatorMax = 30;
// With request 4 the button, Enter, a double click, Ctrl+1 and the row menu can all choose. With
// 103 only the button can.
constexpr int kChooseRequest = 4;
constexpr int kButtonOnlyRequest = 103;

// Both settings are shared by all threads, hence atomic. A window copies the range setting when it
// starts, so a change affects the next window, while the delay is read at each key.
std::atomic<bool> g_range_locator{false};
std::atomic<int> g_locator_delay{30};

using OpeTable = db::Table<dict::OpeKartyRec>;

class OperatorList {
public:
    OperatorList() : window_("Lista operatorów", "YEB_PROC$OPELISTA"), frame_(window_, kProcedure) {}
    void run();

private:
    bool load();
    void highlight_to_buffer();
    void reread_highlighted();
    void choose();
    void on_key(const ui::Event& ev);
    void on_header(const ui::Event& ev);
    void add_to_locator(const std::string& ch);
    void show_locator();
    void apply_locator();
    void row_menu();
    void sort_by(int column);
    void update_select_button();
    ui::Control& list() { return window_["?List"]; }

    ui::Window window_;
    ui::WindowFrame frame_;
    LONG request_ = 0;
    std::string locator_;
    bool locator_pending_ = false;
    bool range_ = false;
    bool stripes_ = false;
    LONG colour1_ = -1, colour2_ = -1;
    ui::SortHeader sort_;
    // Once set it stays set for the life of the window, even if rows come back.
    bool emptied_ = false;
};

OpeTable& cards() { return db::thread_table<dict::OpeKartyRec>(); }

void OperatorList::run() {
    frame::ProcedureFrame pf(kProcedure);
    // finish() is called on the early returns as well, so the frame is closed on every way out.
    if (!pf || !frame_.start()) {
        frame_.finish();
        return;
    }
    request_ = frame_.request();
    if (!db::open_tables<dict::OpeKartyRec, dict::StaKartyRec>()) {
        frame_.finish();
        return;
    }
    sprawdz_czy_sa_administratorzy();

    ui::Window& w = window_;
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?Tab1", "wg identyfikatora", "?CurrentTab");
    w.add(ui::ControlKind::List, "?List", "", "?Tab1")
        .with_columns({{"Identyfikator", 1, 13}, {"Nazwisko", 2, 30}});
    w.add(ui::ControlKind::Button, "?Select", "Wybierz").as_default();
    w.add(ui::ControlKind::Button, "?Cancel", "Anuluj");
    range_ = g_range_locator.load();

    const LONG op = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.OperatorGID.GIDNumer; });
    if (frame_.open()) {
        // The look is read for the open window: the list is found among its controls.
        stripes_ = neighbours().list_look(kProcedure, 2, op, list(), colour1_, colour2_) != 0;
        load();
        while (ui::Event* ev = frame_.accept()) {
            switch (ev->kind) {
            case ui::EventKind::NewSelection:
                if (ui::same_name(ev->control, "?List")) highlight_to_buffer();
                break;
            case ui::EventKind::Key:
                if (ui::same_name(ev->control, "?List")) on_key(*ev);
                break;
            case ui::EventKind::HeaderPressed:
                on_header(*ev);
                break;
            case ui::EventKind::Timer:
                // A timer event that arrives after the locator was already applied finds the flag
                // off and does nothing.
                if (locator_pending_) apply_locator();
                break;
            case ui::EventKind::Accepted:
                if (ui::same_name(ev->control, "?Select")) {
                    choose();
                } else if (ui::same_name(ev->control, "?List")) {
                    if (locator_pending_) apply_locator();
                    // A double click or Enter chooses only when a choice was asked for.
                    else if (request_ == kChooseRequest && list().highlighted() != nullptr) choose();
                } else if (ui::same_name(ev->control, "?Cancel")) {
                    w.close();
                }
                break;
            default:
                break;
            }
        }
        // Without a choice the buffer holds just the ident, name and GID copied from the row, so
        // the full card is read here; choose() has already done so for response 1.
        if (frame_.response() != 1) reread_highlighted();
    }
    frame_.finish();
}

// The view over the cards that are not blocked, in ident order, narrowed by the range
// locator; false (standard warning 36) when it cannot be opened.
bool OperatorList::load() {
    ui::Control& l = list();
    // The GID is the row's third field, kept although only two columns are shown. It is copied
    // before set_rows replaces the rows, so the same operator can be highlighted afterwards.
    const std::string keep = l.highlighted() ? l.highlighted()->field(3) : std::string();
    OpeTable& t = cards();
    // The view reads each card into the same buffer the rest of the program uses, so the record is
    // put back after the loop, also when opening failed.
    const dict::OpeKartyRec saved = t.rec;
    std::vector<ui::ListRow> rows;
    bool ok = false;
    {
        db::View<dict::OpeKartyRec> v(t, 1);
        std::string filter = "(ope_zablokowane<=0)";
        std::vector<db::Value> params;
        // The locator is passed as a parameter with "%" added. The characters "_" and "%" typed in
        // it still act as wildcards: "A_C" becomes "A_C%" and finds both "ABC" and "AXCD".
        if (range_ && !locator_.empty()) {
            db::Lease c;
            filter += " AND " + (c ? c->dialect().like_ci("Ope_Ident", "?") : std::string("Ope_Ident LIKE ?"));
            params.emplace_back(locator_ + "%");
        }
        ok = v.set_filter(filter, params) && v.open();
        if (ok) {
            for (bool more = v.first(); more; more = v.next()) {
                rows.push_back(ui::ListRow{{t.rec.Ope_Ident, t.rec.Ope_Nazwisko, std::to_string(t.rec.Ope_GIDNumer)}, {}});
            }
        }
    }
    t.rec = saved;
    if (!ok) {
        msg::STANDARDWARNING(36, "OpeKarty");
        return false;
    }
    l.set_rows(std::move(rows));
    if (sort_.column() != 0) {
        // The new rows arrive in ident order, so the user's sorting is repeated. Column and
        // direction are read before reset() forgets them; one call sorts upwards and a second
        // turns it round.
        const bool desc = sort_.descending();
        const int col = sort_.column();
        sort_.reset();
        sort_by(col);
        if (desc) sort_by(col);
    }
    l.selected = 0;
    for (int i = 1; i <= l.row_count(); ++i)
        if (!keep.empty() && l.rows[i - 1].field(3) == keep) l.selected = i;
    // When the former operator is no longer in the list the first row is taken. An empty list
    // keeps selected at 0, and highlight_to_buffer then clears the buffer.
    if (l.selected == 0 && l.row_count() > 0) l.selected = 1;
    l.top = l.selected > 0 ? l.selected : 1;
    ui::stripe_rows(l, stripes_, colour1_, colour2_);
    highlight_to_buffer();
    update_select_button();
    return true;
}

// Available at the start for requests 4 and 103; once the list was empty, only for 4.
void OperatorList::update_select_button() {
    ui::Control& sel = window_["?Select"];
    // With request 103, a range locator that finds nothing disables the button for good: deleting
    // its characters brings the rows back but not the button. With request 4 it is enabled again.
    if (list().row_count() == 0) emptied_ = true;
    sel.enabled = list().row_count() > 0 &&
                  (request_ == kChooseRequest || (request_ == kButtonOnlyRequest && !emptied_));
}

void OperatorList::highlight_to_buffer() {
    OpeTable& t = cards();
    const ui::ListRow* r = list().highlighted();
    if (r == nullptr) {
        t.clear();
        return;
    }
    t.rec.Ope_Ident = r->field(1);
    t.rec.Ope_Nazwisko = r->field(2);
    t.rec.Ope_GIDNumer = static_cast<std::int32_t>(std::stol(r->field(3)));
}

void OperatorList::reread_highlighted() {
    OpeTable& t = cards();
    const ui::ListRow* r = list().highlighted();
    if (r == nullptr) {
        t.clear();
        return;
    }
    const std::int32_t gid = static_cast<std::int32_t>(std::stol(r->field(3)));
    if (db::open_table<dict::OpeKartyRec>() == nullptr) return;
    t.clear();
    t.rec.Ope_GIDNumer = gid;
    // The card may have been deleted since the list was loaded; an empty buffer is then left
    // instead of the bare GID.
    if (!t.get(0)) t.clear();
}

void OperatorList::choose() {
    // Tested here because the row menu and keys reach this without going through the button.
    if (!window_["?Select"].enabled || list().highlighted() == nullptr) return;
    reread_highlighted();
    frame_.set_response(1);
    window_.close();
}

void OperatorList::on_key(const ui::Event& ev) {
    if (ev.code == ui::key::Char) {
        add_to_locator(ev.text);
    } else if (ev.code == ui::key::Backspace) {
        // An empty locator has no character to remove, and its count less one would wrap round.
        // Counting by characters keeps a Polish letter of two bytes whole.
        if (!locator_.empty()) {
            locator_ = text::cut(locator_, text::char_count(locator_) - 1);
        }
        show_locator();
        if (locator_.empty()) {
            // There is nothing more to wait for once the locator is empty; in range mode this
            // brings back the full list at once.
            apply_locator();
        } else {
            locator_pending_ = true;
            window_.set_timer(locator_delay());
        }
    } else if (ev.code == ui::key::Enter) {
        // The first Enter after typing finishes the search; choosing takes another one, so a row
        // not yet reached is not picked by mistake.
        if (locator_pending_) apply_locator();
        else if (request_ == kChooseRequest && list().highlighted() != nullptr) choose();
    } else if (ev.code == ui::key::Menu) {
        row_menu();
    } else if (ev.code > ui::key::CtrlDigit && ev.code <= ui::key::CtrlDigit + 9) {
        if (ev.code - ui::key::CtrlDigit == 1 && request_ == kChooseRequest) choose();
    }
}

void OperatorList::add_to_locator(const std::string& ch) {
    // Takes one printable character. The first byte is compared as unsigned, because the bytes of
    // a Polish letter could otherwise be negative and be refused as control characters.
    if (ch.empty() || text::char_count(ch) != 1 || static_cast<unsigned char>(ch[0]) < 0x20) return;
    if (text::char_count(locator_) >= kLocatorMax) return;
    locator_ += text::upper(ch);
    show_locator();
    // The 30th character applies the locator without waiting, since no more can follow.
    if (text::char_count(locator_) >= kLocatorMax) {
        apply_locator();
    } else {
        locator_pending_ = true;
        // Set again at each character, so the search waits for a pause in typing. The default of
        // 30 hundredths is 0.3 seconds.
        window_.set_timer(locator_delay());
    }
}

void OperatorList::show_locator() {
    list().columns[0].header = locator_.empty() ? std::string() : ">" + locator_ + "<";
}

void OperatorList::apply_locator() {
    locator_pending_ = false;
    // An interval of 0 stops the timer, so the same locator is not applied twice.
    window_.set_timer(0);
    if (range_) {
        load();
        return;
    }
    if (locator_.empty()) return;
    ui::Control& l = list();
    for (int i = 1; i <= l.row_count(); ++i) {
        // Finds the first row not below the locator, ignoring case. With ADAM, EWA and JAN in
        // ident order, "F" goes to JAN and "EW" to EWA; for "Z" no row qualifies and the highlight
        // stays.
        if (text::compare_ci(l.rows[i - 1].field(1), locator_) >= 0) {
            l.selected = i;
            l.top = i;
            highlight_to_buffer();
            return;
        }
    }
}

void OperatorList::on_header(const ui::Event& ev) {
    // This kind of header press offers the wildcards and the space, which join the locator as if
    // typed. Other presses sort by the column.
    if (ev.param == 1) {
        ui::PopupMenu m;
        m.add("_ Dowolny znak", "_");
        m.add("% Dowolny ciąg znaków", "%");
        m.add("Spacja", " ");
        const std::string chosen = m.ask();
        if (!chosen.empty()) add_to_locator(chosen);
        return;
    }
    sort_by(ev.code);
    // Stripes are set on rows, so after sorting they must be laid out again.
    ui::stripe_rows(list(), stripes_, colour1_, colour2_);
    highlight_to_buffer();
}

// In memory by the column (asked again: the other way); equal values stay in GID order.
void OperatorList::sort_by(int column) {
    ui::Control& l = list();
    const std::string keep = l.highlighted() ? l.highlighted()->field(3) : std::string();
    std::stable_sort(l.rows.begin(), l.rows.end(), [](const ui::ListRow& a, const ui::ListRow& b) {
        return std::stol(a.field(3)) < std::stol(b.field(3));
    });
    // The selection is a position, and the GID sort has moved the rows under it. It is found again
    // by GID before the column sort starts from it.
    for (int i = 1; i <= l.row_count(); ++i)
        if (!keep.empty() && l.rows[i - 1].field(3) == keep) l.selected = i;
    sort_.sort_rows(l, column);
}

void OperatorList::row_menu() {
    ui::PopupMenu m;
    m.add("Wybierz", "Wybierz");
    m.set_enabled("Wybierz", request_ == kChooseRequest && list().highlighted() != nullptr);
    if (m.ask() == "Wybierz") choose();
}

}  // namespace

void set_range_locator(bool on) { g_range_locator = on; }
bool range_locator() { return g_range_locator.load(); }
void set_locator_delay(int hundredths) { g_locator_delay = hundredths; }
int locator_delay() { return g_locator_delay.load(); }

// Takes no arguments and returns nothing: the request is read through the window frame, and the
// caller finds the answer in the response and the card buffer.
void OPELISTA() {
    OperatorList l;
    l.run();
}

}  // namespace yeb::login

YEB_PROC_EXPORT("OPELISTA@F", yeb::login::OPELISTA)
