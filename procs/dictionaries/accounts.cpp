/*
 * Builds the fixed-width request text for the account list, runs the list and reads the chosen
 * account from the record it leaves behind. One entry point opens the list at once; the other
 * looks the typed account up first and opens the list only when that account will not do. Both go
 * through run_list, which passes its input and result in the thread's global request, response and
 * request text. While the list runs, the contractor table's state is held and then put back.
 */
#include "procs/dictionaries/accounts.hpp"

#include <mutex>

#include "platform/db/session.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/ledger_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "procs/dictionaries/account_list_window.hpp"
#include "procs/dictionaries/lookups.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

namespace {

constexpr LONG kChoose = 4;
constexpr std::size_t kAccount = 30, kRequestText = 260;

std::mutex g_list_mu;
std::function<void()> g_list;

// Cuts as well as pads, so each field has exactly n characters and the fields after it keep their
// offsets.
std::string padded(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, std::min(n, s.size())));
    out.resize(n, ' ');
    return out;
}

// The contractor's record and position, given back on leaving: the account list may
// move them.
class KeepContractor {
public:
    // A null table turns both the saving and the restoring into no-ops.
    explicit KeepContractor(db::Table<dict::KntKartyRec>* t) : t_(t) {
        if (t_ != nullptr) state_ = t_->save_state();
    }
    ~KeepContractor() {
        if (t_ != nullptr) t_->restore_state(state_);
    }
    KeepContractor(const KeepContractor&) = delete;
    KeepContractor& operator=(const KeepContractor&) = delete;

private:
    db::Table<dict::KntKartyRec>* t_;
    db::Table<dict::KntKartyRec>::State state_;
};

LONG current_period_start() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.OkresOdData; });
}

// GLOBALREQUEST 4, the request, the list; true when an account was chosen.
bool run_list(const std::string& request) {
    rt::GLOBALREQUEST() = kChoose;
    // Cleared first, so that a 1 left by an earlier window cannot pass for a choice made in this
    // one.
    rt::GLOBALRESPONSE() = 0;
    rt::GLOBALTHREADS().request = request;
    KKSLISTA_CALL();
    return rt::GLOBALRESPONSE() == 1;
}

std::string chosen_account() {
    return std::string(text::clip(db::thread_table<dict::KontaRec>().rec.KKS_Konto));
}

}  // namespace

std::string account_list_request(SHORT mode, std::string_view account, LONG period_start, std::string_view flag,
                                 std::string_view prefix_and_number, std::string_view extra) {
    // Mode 2, account 201 and start 73000 give "SELECT:2", then 201 with 27 spaces, then "73000".
    // The fixed fields take 7+1+30+5+1+13 = 57 characters, which leaves 203 for the extra text
    // before the cut.
    std::string s = "SELECT:" + num::format_number(static_cast<double>(mode), "@n1") + padded(account, kAccount) +
                    num::format_number(static_cast<double>(period_start), "@n05") + padded(flag, 1) +
                    padded(prefix_and_number, 13) + std::string(extra);
    if (s.size() > kRequestText) s.resize(kRequestText);
    return s;
}

void set_account_list(std::function<void()> list) {
    std::lock_guard l(g_list_mu);
    g_list = std::move(list);
}

void KKSLISTA_CALL() {
    // The list is copied under the lock and run outside it: the window may stay open for long, and
    // a list that calls set_account_list would otherwise block on its own thread's lock.
    std::function<void()> list;
    {
        std::lock_guard l(g_list_mu);
        list = g_list;
    }
    if (list) list();
    else KontaLista();
}

void WYBIERZKONTO(CString& account, std::optional<SHORT> mode, std::optional<LONG> date,
                  std::optional<std::string> extra, std::optional<BYTE> flag, CString* prefix, LONG* number) {
    frame::ProcedureFrame f("WybierzKonto");
    if (!f) return;
    auto& contractors = db::thread_table<dict::KntKartyRec>();
    // The table is not opened just for this; when it is closed there is no state to keep.
    KeepContractor keep(contractors.is_open() ? &contractors : nullptr);
    LONG start = 0;
    // An omitted date leaves start 0, which the built-in list takes as no period filter. An
    // explicit 0 means the current period.
    if (date) start = *date == 0 ? current_period_start() : POBIERZPOCZATEKOO(*date);
    // Three characters of prefix and ten of number fill the 13-character field of the request.
    const std::string tail = padded(prefix != nullptr ? std::string_view(*prefix) : std::string_view(), 3) +
                             num::format_number(static_cast<double>(number != nullptr ? *number : 0), "@n10");
    const std::string request =
        account_list_request(mode.value_or(0), text::clip(account), start,
                             num::format_number(static_cast<double>(flag.value_or(0)), "@n1"), tail,
                             extra.value_or(std::string()));
    // Without a choice the caller's account stays as it was.
    if (run_list(request)) account = CString(chosen_account());
}

SHORT SPRAWDZKONTO(CString& account, std::optional<SHORT> mode, std::optional<LONG> date,
                   std::optional<std::string> extra) {
    frame::ProcedureFrame f("SprawdzKonto");
    if (!f) return kKontoPrzyjete;
    const std::string wanted = text::cut(text::clip(account), kAccount);
    if (wanted.empty()) return kKontoPrzyjete;
    auto* contractors = db::open_table<dict::KntKartyRec>();
    if (contractors == nullptr) return kKontoPrzyjete;
    KeepContractor keep(contractors);
    auto* konta = db::open_table<dict::KontaRec>();
    if (konta == nullptr) return kKontoPrzyjete;

    // Here an omitted date means the current period, unlike in WYBIERZKONTO, and a given 0 goes to
    // POBIERZPOCZATEKOO like other dates.
    const LONG start = date ? POBIERZPOCZATEKOO(*date) : current_period_start();
    LONG period = 0;
    for (const auto& p : copy_periods())
        if (p.Od == start) {
            period = p.Id;
            break;
        }
    // The lookup needs account and period together, as the same account can exist in several
    // periods. When no period starts on that day the id stays 0.
    konta->clear();
    konta->rec.KKS_Konto = wanted;
    konta->rec.KKS_OkresId = period;
    // Stays true when the account is not found, so a missing account leads to the list.
    bool list = true;
    if (konta->get(1)) {
        const auto& r = konta->rec;
        // After this message the list still opens, because the flag is left true.
        if (r.KKS_Rodzaj == 1) msg::YEBERR(8491, wanted);
        else if (mode == 1) list = false;
        else if (mode == 2 && r.KKS_Analityka == 0 && r.KKS_Ksiegowe != 0) list = true;
        else list = r.KKS_Ksiegowe == 0;
    }
    if (!list) return kKontoPrzyjete;
    const std::string request =
        account_list_request(mode.value_or(0), wanted, start, "0", std::string(13, ' '), extra.value_or(std::string()));
    if (!run_list(request)) return kKontoListaAnulowana;
    account = CString(chosen_account());
    return kKontoPrzyjete;
}

void USTAWLIMITZWRACANYCHWIERSZY(LONG) {}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("WYBIERZKONTO@FRSCOSOLOSBOUCPSCPL", yeb::dictionaries::WYBIERZKONTO)
YEB_PROC_EXPORT("SPRAWDZKONTO@FRSCOSOLOSB", yeb::dictionaries::SPRAWDZKONTO)
YEB_PROC_EXPORT("USTAWLIMITZWRACANYCHWIERSZY@FL", yeb::dictionaries::USTAWLIMITZWRACANYCHWIERSZY)
