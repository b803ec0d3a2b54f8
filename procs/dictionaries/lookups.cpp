/*
 * Answers questions from session lists and tables, and adds KntAtrybuty rows under the next free
 * number. The workstation, period and attribute lists share one mutex; readers search a copy,
 * while setters replace a whole list. DODAJKNTATRYBUTY takes its input from the table's record
 * buffer, reports through GLOBALRESPONSE and passes classes on to ADDBYCATRYBUT, which keeps the
 * attribute list sorted.
 */
#include "procs/dictionaries/lookups.hpp"

#include <algorithm>
#include <mutex>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/fixed_assets_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "shared/tgid.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

namespace {

// Not recursive, so copy_of must not be called by code that already holds it.
std::mutex& queues_mutex() {
    static std::mutex m;
    return m;
}
std::vector<StanowiskoEntry>& workstations() {
    static std::vector<StanowiskoEntry> q;
    return q;
}
std::vector<OkresEntry>& periods() {
    static std::vector<OkresEntry> q;
    return q;
}

// The returned copy is built before the guard is released. Callers can then search it, or show a
// message, without blocking other threads.
template <class T>
std::vector<T> copy_of(std::vector<T>& q) {
    std::lock_guard l(queues_mutex());
    return q;
}

// The period by its id, as the periods object fetches it into its buffer.
bool fetch_period(LONG id, OkresEntry& out) {
    // The comma expression assigns the entry to out and then returns true. When no id matches, out
    // is left untouched.
    for (const auto& p : copy_of(periods()))
        if (p.Id == id) return out = p, true;
    return false;
}

std::vector<KntAtrybutEntry>& attribute_classes() {
    static std::vector<KntAtrybutEntry> q;
    return q;
}

// The progress notice, shown while the books are looked at and hidden on every way out.
struct Progress {
    Progress() {
        msg::SHOWMESSAGE(6000, 1, {},
                         "Trwa sprawdzanie czy wykorzystano księgę na kartach środków trwałych lub ich "
                         "wzorcach...");
    }
    ~Progress() { msg::SHOWMESSAGE(6000, 0); }
};

// 1 a row uses the book, 0 none, -1 the view could not be opened.
template <class R>
LONG book_used(int key, const char* column, const std::string& book) {
    auto& t = db::thread_table<R>();
    db::View<R> v(t, key);
    if (!v.set_filter(std::string(column) + "=?", {db::Value(book)}) || !v.open()) return -1;
    return v.first() ? 1 : 0;
}

// kTries is the number of failed adds before the user is asked whether to go on.
constexpr int kKeyNazwy = 1, kKeyAtrybut = 2, kTries = 3;

LONG firma() { return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; }); }

}  // namespace

// An entry equal to one already present is dropped, so repeated calls are harmless. The search for
// the place relies on the list being sorted by Nazwa, and a new entry goes after those with the
// same name.
void ADDBYCATRYBUT(KntAtrybutEntry e) {
    std::lock_guard l(queues_mutex());
    auto& q = attribute_classes();
    if (std::find(q.begin(), q.end(), e) != q.end()) return;
    auto at = std::upper_bound(q.begin(), q.end(), e,
                               [](const KntAtrybutEntry& a, const KntAtrybutEntry& b) { return a.Nazwa < b.Nazwa; });
    q.insert(at, std::move(e));
}

std::vector<KntAtrybutEntry> copy_attribute_classes() { return copy_of(attribute_classes()); }

void clear_attribute_classes() {
    std::lock_guard l(queues_mutex());
    attribute_classes().clear();
}

LONG CZYKSIEGASRTWYKORZYSTANA(CString& book) {
    frame::ProcedureFrame f("CzyKsiegaSrtWykorzystana");
    if (!f) return 0;
    // Both tables are opened before the notice appears, so a failed open returns 0 without showing
    // it.
    if (db::open_table<dict::SrtKartyRec>() == nullptr || db::open_table<dict::SrtWzorceRec>() == nullptr) return 0;
    Progress progress;
    const std::string b(text::clip(book));
    const LONG cards = book_used<dict::SrtKartyRec>(1, "Srt_Ksiega", b);
    // A hit (1) or a view that failed to open (-1) settles the answer; the templates are looked at
    // only after a plain 0.
    if (cards != 0) return cards;
    return book_used<dict::SrtWzorceRec>(1, "SrW_Ksiega", b);
}

// The record buffer holds the request: KnX_GIDNumer 0 asks for a class, another value for an entry
// under the class with that number. GLOBALRESPONSE becomes 0 when the row already existed, 1 when
// it was added and 2 when it could not be.
void DODAJKNTATRYBUTY() {
    frame::ProcedureFrame f("DodajKntAtrybuty");
    if (!f) return;
    auto* t = db::open_table<dict::KntAtrybutyRec>();
    if (t == nullptr) return;
    auto& r = t->rec;
    const bool is_class = r.KnX_GIDNumer == 0;
    r.KnX_GIDTyp = kKntAtrybutTyp;
    r.KnX_GIDFirma = firma();
    r.KnX_Nazwa = text::clip(r.KnX_Nazwa);
    r.KnX_Klasa = is_class ? 0 : r.KnX_GIDNumer;
    // Reads and failed adds can change the buffer, so every attempt starts again from this copy.
    const dict::KntAtrybutyRec wanted = r;

    LONG response = 0;
    if (!t->get(is_class ? kKeyNazwy : kKeyAtrybut)) {
        // Failure is assumed until an add succeeds, so each break without one reports 2.
        response = 2;
        int tries = 0;
        for (;;) {
            // The highest number is asked for again on each try, because another session may have
            // taken the next one in the meantime.
            std::int32_t highest = 0;
            const bool asked =
                is_class ? db::EXECSQL_LONG("SELECT MAX(KnX_GIDNumer) FROM YEB.KntAtrybuty WHERE  KnX_GIDTyp=? "
                                            "AND KnX_GIDFirma=?",
                                            highest, {wanted.KnX_GIDTyp, wanted.KnX_GIDFirma}) == 0
                         : db::EXECSQL_LONG("SELECT MAX(KnX_GIDLp) FROM YEB.KntAtrybuty WHERE  KnX_GIDTyp=? "
                                            "AND KnX_GIDFirma=? AND KnX_GIDNumer=?",
                                            highest, {wanted.KnX_GIDTyp, wanted.KnX_GIDFirma, wanted.KnX_Klasa}) == 0;
            // A highest number of 7 gives 8. A failed query gives 0, which ends the loop without
            // an add.
            const std::int32_t number = asked ? highest + 1 : 0;
            if (number == 0) break;
            r = wanted;
            if (is_class) {
                r.KnX_GIDNumer = number;
                r.KnX_GIDLp = 0;
            } else {
                r.KnX_GIDNumer = wanted.KnX_Klasa;
                r.KnX_GIDLp = static_cast<std::int16_t>(number);
            }
            if (t->add()) {
                response = 1;
                break;
            }
            // Two failures are retried silently and the third brings up the warning. RETRY allows
            // three more tries, and another answer gives up.
            if (++tries < kTries) continue;
            if (msg::STANDARDWARNING(25, "KntAtrybuty") != msg::RETRY) break;
            tries = 0;
        }
        // The caller gets its request back in the buffer instead of the numbers of the last failed
        // attempt.
        if (response == 2) r = wanted;
    }
    // A class that already existed is passed on too, which fills a list that does not have it yet.
    if (is_class && response != 2) {
        const shared::TGID gid{r.KnX_GIDTyp, r.KnX_GIDFirma, r.KnX_GIDNumer, r.KnX_GIDLp};
        ADDBYCATRYBUT({text::cut(r.KnX_Nazwa, 20), r.KnX_Flaga, gid.to_string()});
    }
    rt::GLOBALRESPONSE() = response;
}

void set_workstations(std::vector<StanowiskoEntry> q) {
    std::lock_guard l(queues_mutex());
    workstations() = std::move(q);
}

void set_periods(std::vector<OkresEntry> q) {
    std::lock_guard l(queues_mutex());
    periods() = std::move(q);
}

std::vector<OkresEntry> copy_periods() { return copy_of(periods()); }

// Both codes are clipped before comparing, so padding does not matter. The first match wins, and
// an unknown code gives an empty text.
std::string PODAJSTANAZWA(std::string code) {
    const std::string_view wanted = text::clip(code);
    for (const auto& w : copy_of(workstations()))
        if (text::clip(w.Kod) == wanted) return w.Nazwa;
    return {};
}

// Mode 1 gives the first day of the period containing the date and mode 2 its last day. Another
// mode, or a date outside all periods, shows a message and returns 0.
LONG PobierzOO(LONG date, LONG mode) {
    if (mode != 1 && mode != 2) {
        msg::YEBERR(1002, "funkcja PobierzOO", std::to_string(mode));
        return 0;
    }
    for (const auto& p : copy_of(periods())) {
        // Both ends belong to the period: one from 100 to 130 covers day 100 as well as day 130.
        if (p.Od > date || p.Do < date) continue;
        OkresEntry buffer;
        // The period is read again by id from a fresh copy. If the list was replaced in between
        // and the id is gone, the search simply goes on.
        if (fetch_period(p.Id, buffer)) return mode == 1 ? buffer.Od : buffer.Do;
    }
    msg::YEBERR(8006, num::format_date(date, "@D17"));
    return 0;
}

// These two pass fixed modes, so the wrong-mode message cannot come up through them.
LONG POBIERZPOCZATEKOO(LONG date) { return PobierzOO(date, 1); }
LONG POBIERZKONIECOO(LONG date) { return PobierzOO(date, 2); }

BYTE CZYFIRMATALVO() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; }) == kFirmaTalvo ? 1 : 0;
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("PODAJSTANAZWA@FSB", yeb::dictionaries::PODAJSTANAZWA)
YEB_PROC_EXPORT("POBIERZPOCZATEKOO@FL", yeb::dictionaries::POBIERZPOCZATEKOO)
YEB_PROC_EXPORT("POBIERZKONIECOO@FL", yeb::dictionaries::POBIERZKONIECOO)
YEB_PROC_EXPORT("CZYFIRMATALVO@F", yeb::dictionaries::CZYFIRMATALVO)
YEB_PROC_EXPORT("CZYKSIEGASRTWYKORZYSTANA@FRSC", yeb::dictionaries::CZYKSIEGASRTWYKORZYSTANA)
YEB_PROC_EXPORT("DODAJKNTATRYBUTY@F", yeb::dictionaries::DODAJKNTATRYBUTY)
