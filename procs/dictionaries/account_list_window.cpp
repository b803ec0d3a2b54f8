/*
 * Shows the accounts in a list window and hands a chosen row back through the thread's account
 * record. The request text is decoded first, its period start is turned into a period id, and the
 * matching rows are read into memory before the window opens. The event loop works on that copy,
 * so the list's selection number is also the way back to the row. The request number and text must
 * be set before the call, and the record has to be read before other code moves that table.
 */
#include "procs/dictionaries/account_list_window.hpp"

#include <charconv>
#include <vector>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/ledger_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/dictionaries/lookups.hpp"

namespace yeb::dictionaries {

namespace {

constexpr const char* kProcedure = "KontaLista";
constexpr std::string_view kSelect = "SELECT:";
// "SELECT:" fills positions 0 to 6 and the mode digit sits at 7, so the account runs from 8 to 37
// and the period start from 38 to 42.
constexpr std::size_t kAccountAt = 8, kAccount = 30, kStartAt = kAccountAt + kAccount, kStart = 5;
constexpr int kByAccount = 1;

}  // namespace

AccountListRequest parse_account_list_request(std::string_view text) {
    AccountListRequest r;
    if (text.substr(0, kSelect.size()) != kSelect) return r;
    if (text.size() > kAccountAt) r.account = std::string(text::clip(text.substr(kAccountAt, kAccount)));
    // The start counts only when all five characters are present; a shorter text, or one that does
    // not begin with a number, leaves 0.
    if (text.size() >= kStartAt + kStart) {
        const auto s = text.substr(kStartAt, kStart);
        LONG v = 0;
        if (std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc()) r.period_start = v;
    }
    return r;
}

void KontaLista() {
    frame::ProcedureFrame pf(kProcedure);
    // Set before the frame check, so that a refused entry does not leave a 1 from an earlier
    // window, which callers read as a choice.
    rt::GLOBALRESPONSE() = 2;
    if (!pf) return;
    const AccountListRequest req = parse_account_list_request(rt::GLOBALTHREADS().request);
    ui::Window w("Plan kont", "YEB_PROC$KontaLista$WINDOW");
    ui::WindowFrame frame(w, kProcedure);
    if (!frame.start()) {
        frame.finish();
        return;
    }
    const bool choosing = frame.request() == 4;
    auto* t = db::open_table<dict::KontaRec>();
    if (t == nullptr) {
        frame.finish();
        return;
    }
    LONG period = 0;
    for (const auto& p : copy_periods())
        if (p.Od == req.period_start) period = p.Id;

    std::vector<dict::KontaRec> rows;
    {
        db::View<dict::KontaRec> v(*t, kByAccount);
        // Start 0 skips the filter and lists accounts of all periods. A start that matches no
        // period still filters, by id 0.
        const bool filtered = req.period_start == 0 || v.set_filter("KKS_OkresId = ?", {db::Value(std::int64_t{period})});
        if (!filtered || !v.open()) {
            msg::STANDARDWARNING(36, "Konta");
            frame.finish();
            return;
        }
        while (v.next()) rows.push_back(t->rec);
        if (db::ERRORCODE() != 0 && db::ERRORCODE() != db::kErrNoRecord) msg::STANDARDWARNING(35, "Konta");
    }
    std::vector<ui::ListRow> list_rows;
    int highlight = 0;
    for (const auto& r : rows) {
        list_rows.push_back(ui::ListRow{{std::string(text::clip(r.KKS_Konto)), r.KKS_Nazwa}, {}});
        // Relies on the rows coming in account order: with 200, 201-1 and 202, a typed 201
        // highlights row 2. An empty account highlights the first row.
        if (highlight == 0 && text::clip(r.KKS_Konto) >= std::string_view(req.account))
            highlight = static_cast<int>(list_rows.size());
    }
    auto& list = w.add(ui::ControlKind::List, "?List").with_columns({{"Konto", 1, 30}, {"Nazwa", 2, 40}});
    list.set_rows(std::move(list_rows));
    list.selected = highlight != 0 ? highlight : (rows.empty() ? 0 : 1);
    auto& choose = w.add(ui::ControlKind::Button, "?Wybierz", "Wybierz").as_default();
    choose.hidden = !choosing;
    choose.enabled = !rows.empty();
    w.add(ui::ControlKind::Button, "?Zamknij", "Zamknij okno");
    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            if (ev->kind != ui::EventKind::Accepted) continue;
            if (ui::same_name(ev->control, "?Zamknij")) {
                w.close();
            } else if (choosing && (ui::same_name(ev->control, "?Wybierz") || ui::same_name(ev->control, "?List"))) {
                // The selection counts from 1 and 0 means none, so it is checked before it indexes
                // the rows.
                const int n = w["?List"].selected;
                if (n < 1 || n > static_cast<int>(rows.size())) continue;
                t->rec = rows[n - 1];
                frame.set_response(1);
                w.close();
            }
        }
    }
    frame.finish();
}

}  // namespace yeb::dictionaries
