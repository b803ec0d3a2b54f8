/*
 * Shows the exchange rates of one currency in a window and, when opened for choosing, hands the
 * picked row back in the thread's WalElem buffer. The run reads the currency, settings and
 * pictures, builds the controls, loads the rows once and then serves events until the window
 * closes. Sorting reorders rows_ itself and redraws the list from it, so a list position always
 * leads to the row shown there. The caller must have the currency's header in the WalNag buffer
 * beforehand.
 */
#include "procs/dictionaries/rate_list_window.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/currencies_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/list_classes.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/config/number_pictures.hpp"
#include "procs/dictionaries/exchange_rates.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

namespace {

constexpr const char* kProcedure = "WaELista";
constexpr long kChooseRequest = 4;
constexpr long kButtonOnlyRequest = 103;
constexpr std::int32_t kMarkedColour = 255;

using WalElemTable = db::Table<dict::WalElemRec>;

class RateList {
public:
    RateList() : window_("Kurs", "YEB_PROC$yeb_p003:P38$WINDOW"), frame_(window_, kProcedure) {}
    void run();

private:
    bool load();
    void show_rows();
    void sort_by(int column);
    void choose();
    void row_menu();
    ui::Control& list() { return window_["?List"]; }
    std::string type_name(SHORT lp) const;

    ui::Window window_;
    ui::WindowFrame frame_;
    long request_ = 0;
    std::string symbol_, home_;
    SHORT marked_type_ = 0;
    std::string units_picture_, rate_picture_;
    std::vector<RateType> types_;
    std::vector<dict::WalElemRec> rows_;  // in the list's order
    int sort_column_ = 0;
    bool descending_ = false;
};

WalElemTable& rates() { return db::thread_table<dict::WalElemRec>(); }

// A type missing from the queue still gets a readable label, the general word "Kurs".
std::string RateList::type_name(SHORT lp) const {
    for (const auto& t : types_)
        if (t.Lp == lp) return t.Nazwa;
    return "Kurs";
}

void RateList::run() {
    frame::ProcedureFrame pf(kProcedure);
    if (!pf) {
        rt::GLOBALRESPONSE() = 2;
        return;
    }
    if (!frame_.start()) {
        // The frame is finished on the early ways out as well as after the event loop.
        frame_.finish();
        return;
    }
    request_ = frame_.request();
    if (db::open_table<dict::WalElemRec>() == nullptr) {
        frame_.finish();
        return;
    }
    // The currency is read from the calling thread's header buffer and kept in symbol_, so later
    // changes to that buffer affect neither the title nor the filter.
    symbol_ = std::string(text::clip(db::thread_table<dict::WalNagRec>().rec.WaN_Symbol));
    shared::Grupa_konfiguracji::read([&](const auto& g) {
        home_ = g.WalutaSystemowa.str();
        marked_type_ = g.TypKursu;
    });
    types_ = QueueKursy();
    units_picture_ = config::USTAWFORMAT("@n-7.0", 0);
    rate_picture_ = config::USTAWFORMAT("@n-10.2", 0);

    const bool choosing = request_ == kChooseRequest;
    window_.set_title((choosing ? "Wybierz kurs - " : "Kurs - ") + symbol_);
    window_.add(ui::ControlKind::List, "?List")
        .with_columns({{"Data", 1, 10}, {"Kurs", 2, 20}, {"", 3, 7, true}, {"", 4, 3}, {"", 5, 10, true}, {"", 6, 3}});
    // The button is visible for two requests but enabled for choosing alone: under
    // kButtonOnlyRequest it is shown, and show_rows keeps it disabled.
    window_.add(ui::ControlKind::Button, "?Wybierz", "Wybierz").as_default().hidden =
        !(request_ == kChooseRequest || request_ == kButtonOnlyRequest);
    window_.add(ui::ControlKind::Button, "?Zamknij", "Zamknij okno");

    if (frame_.open()) {
        // When loading fails the window has already been closed, so the event loop is skipped and
        // only the frame is finished.
        if (load()) {
            while (ui::Event* ev = frame_.accept()) {
                switch (ev->kind) {
                case ui::EventKind::Accepted:
                    if (ui::same_name(ev->control, "?Wybierz")) {
                        if (choosing) choose();
                    } else if (ui::same_name(ev->control, "?List")) {
                        if (choosing) choose();
                    } else if (ui::same_name(ev->control, "?Zamknij")) {
                        window_.close();
                    }
                    break;
                case ui::EventKind::HeaderPressed:
                    if (ui::same_name(ev->control, "?List")) sort_by(ev->code);
                    break;
                case ui::EventKind::Key:
                    if (ui::same_name(ev->control, "?List") && ev->code == ui::key::Menu) row_menu();
                    break;
                default:
                    break;
                }
            }
        }
    }
    frame_.finish();
}

// The currency's rows in key order; a read error other than the end of the rows ends
// the window with message 120, the driver's 22008 only ends the rows read.
bool RateList::load() {
    WalElemTable& t = rates();
    // The view reads through the thread's shared WalElem buffer, so the caller's record is set
    // aside and put back once the view is gone. Without this, merely opening the list would leave
    // another rate in the buffer.
    const dict::WalElemRec saved = t.rec;
    rows_.clear();
    bool failed = false;
    {
        db::View<dict::WalElemRec> v(t, 0);
        if (!v.set_filter("WaE_Symbol = ?", {symbol_}) || !v.open()) {
            failed = true;
        } else {
            while (v.next()) rows_.push_back(t.rec);
            failed = db::ERRORCODE() != db::kErrNoRecord && db::FILEERRORCODE() != "22008";
        }
    }
    t.rec = saved;
    if (failed) {
        msg::YEBERR(120, "WalElem", "BRW1:", "Next/Previous");
        window_.close();
        return false;
    }
    if (sort_column_ != 0) {
        const int c = sort_column_;
        sort_column_ = 0;
        sort_by(c);
        if (descending_) sort_by(c);
    } else {
        show_rows();
    }
    return true;
}

void RateList::show_rows() {
    std::vector<ui::ListRow> rows;
    rows.reserve(rows_.size());
    for (const auto& r : rows_) {
        ui::ListRow row;
        row.fields = {num::format_date(time::TSDATE(r.WaE_KursTS), "@D17"),
                      type_name(r.WaE_Lp),
                      num::format_number(static_cast<double>(r.WaE_KursM), units_picture_),
                      r.WaE_Symbol,
                      num::format_number(r.WaE_KursL, rate_picture_),
                      home_};
        // Rows of the rate type set in the configuration stand out by their text colour.
        if (r.WaE_Lp == marked_type_) row.colours.text = kMarkedColour;
        rows.push_back(std::move(row));
    }
    ui::Control& l = list();
    l.set_rows(std::move(rows));
    // Position 0 means no selection. The first display then selects the last row, which in key
    // order is the latest time of the last type; after a sort the selected position stays the
    // same, though another row may now be there.
    if (l.selected == 0 && l.row_count() > 0) l.selected = l.row_count();
    window_["?Wybierz"].enabled = request_ == kChooseRequest && l.row_count() > 0;
}

// The rows are read in key order, so a stable sort by one column keeps symbol, type and
// time order among equal values.
void RateList::sort_by(int column) {
    if (column < 1 || column > 6) return;
    // Pressing the same header again turns the order round, while a new column starts ascending:
    // column 5, 5, 2 gives ascending, descending, ascending.
    descending_ = column == sort_column_ ? !descending_ : false;
    sort_column_ = column;
    auto key_less = [column](const dict::WalElemRec& a, const dict::WalElemRec& b) {
        switch (column) {
        case 1: return time::TSDATE(a.WaE_KursTS) < time::TSDATE(b.WaE_KursTS);
        case 2: return a.WaE_Lp < b.WaE_Lp;
        case 3: return a.WaE_KursM < b.WaE_KursM;
        case 5: return a.WaE_KursL < b.WaE_KursL;
        // Columns 4 and 6 come here. The filter leaves rows of a single currency, so their symbols
        // compare equal and the stable sort keeps the present order.
        default: return text::compare_ci(a.WaE_Symbol, b.WaE_Symbol) < 0;
        }
    };
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
        // Descending order swaps the arguments instead of negating the result. A negated
        // comparison would call equal rows less than each other, which breaks the strict ordering
        // that stable_sort requires.
        return descending_ ? key_less(b, a) : key_less(a, b);
    });
    show_rows();
}

void RateList::choose() {
    const int n = list().selected;
    // Positions count from 1, so row n is rows_[n - 1]; an empty list or no selection gives 0 and
    // nothing is chosen.
    if (n < 1 || n > static_cast<int>(rows_.size())) return;
    WalElemTable& t = rates();
    t.clear();
    t.rec.WaE_Symbol = rows_[n - 1].WaE_Symbol;
    t.rec.WaE_Lp = rows_[n - 1].WaE_Lp;
    t.rec.WaE_KursTS = rows_[n - 1].WaE_KursTS;
    // Symbol, type and time form the key by which the row is read afresh, so the caller gets its
    // current values. If it can no longer be read, for instance because it was deleted meanwhile,
    // the copy from loading is handed over instead.
    if (!t.get(0)) t.rec = rows_[n - 1];
    frame_.set_response(1);
    window_.close();
}

void RateList::row_menu() {
    ui::PopupMenu m;
    m.add("Wybierz", "Wybierz");
    // The menu follows the same rule as the button, choosing requests only, and also needs a
    // highlighted row.
    m.set_enabled("Wybierz", request_ == kChooseRequest && list().highlighted() != nullptr);
    m.add("Zamknij okno", "Zamknij");
    const std::string item = m.ask();
    if (item == "Wybierz") choose();
    else if (item == "Zamknij") window_.close();
}

}  // namespace

// The window object lives for this one call, so sort order and selection start afresh at each
// opening.
void WAELISTA() {
    RateList w;
    w.run();
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("WAELISTA@F", yeb::dictionaries::WAELISTA)
