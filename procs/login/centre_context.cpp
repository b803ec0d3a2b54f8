/*
 * Switches the operator to another centre. API_ZmianaKontekstuOperatora gathers the operator's
 * centres with build_choice, which climbs the structure from each place where the operator is
 * attached, and then takes the centre named by the caller or lets the user pick one in a window.
 * Both ways end in apply_centre, which updates the configuration group, calls the installed
 * reloader and writes the session's row. After a choice in the window the other threads are sent
 * events. The reloader is shared between threads and guarded by its own mutex.
 */
#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/ui/window_frame.hpp"
#include "procs/exports.hpp"
#include "procs/login/operators.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;

constexpr const char* kApiName = "API_ZmianaKontekstuOperatora";
constexpr const char* kDesktop = "PulpitOperatora";
constexpr SHORT kCentreKindA = 1000, kCentreKindB = 1001;
// These results equal the numbers of the messages raised beside them, so change both together.
constexpr LONG kOneCentre = 6121, kNotOperatorsCentre = 1002, kOtherWindows = 8124;

std::mutex g_reload_mu;
std::function<void(LONG)> g_reload;

// One row of YEB.FrmStruktura. The parent is held as the GID of an object, not as a row id, so a
// step upwards needs a lookup by GID.
struct Node {
    LONG id = 0;
    SHORT kind = 0;
    shared::TGID up;
    LONG companion = 0;
    BYTE offline = 0;
    std::string name;
};

// read_node reads these columns by index, 0 to 8, so the order here and there must stay the same.
// Callers append their own WHERE.
const char* const kNodeSql =
    "SELECT FrS_Id, FrS_Typ, FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Powiazanie, "
    "FrS_TypOddzialu, FrS_Nazwa FROM YEB.FrmStruktura ";

Node read_node(db::Statement& st) {
    Node n;
    n.id = static_cast<LONG>(st.get_int(0));
    n.kind = static_cast<SHORT>(st.get_int(1));
    n.up = {static_cast<SHORT>(st.get_int(2)), static_cast<LONG>(st.get_int(3)), static_cast<LONG>(st.get_int(4)),
            static_cast<SHORT>(st.get_int(5))};
    n.companion = static_cast<LONG>(st.get_int(6));
    n.offline = static_cast<BYTE>(st.get_int(7));
    n.name = std::string(st.get_text(8));
    return n;
}

// The centre at or above the node whose object is `gid`. A missing row ends the walk
// without a centre, and so does a chain that comes back to a node it has passed.
std::optional<Node> centre_from(db::Connection& c, shared::TGID gid) {
    std::set<LONG> passed;
    for (;;) {
        // When an object has several rows, the one with the lowest FrS_Id is followed, which keeps
        // the result repeatable. GIDFirma takes no part in the match.
        db::Statement* st = c.prepare(std::string(kNodeSql) +
                                      "WHERE FrS_GIDTyp = ? AND FrS_GIDNumer = ? AND FrS_GIDLp = ? ORDER BY FrS_Id");
        db::Param p[] = {gid.GIDTyp, gid.GIDNumer, gid.GIDLp};
        if (st == nullptr || !st->execute(p) || !st->next_row()) {
            if (st) st->reset();
            return std::nullopt;
        }
        Node n = read_node(*st);
        st->reset();
        // Tested before the step upwards, so a starting node that is itself a centre is returned.
        if (n.kind == kCentreKindA || n.kind == kCentreKindB) return n;
        if (!passed.insert(n.id).second) return std::nullopt;
        gid = n.up;
    }
}

// ZbudujListeCentrow: the operator's centres, once each; `current` gets the name of the
// module's centre when it is among them.
bool build_choice(std::vector<CentreChoice>& out, std::string& current) {
    // The outputs are emptied first and filled after the last false return, so operator_centres,
    // which ignores the result, returns an empty list on failure.
    out.clear();
    current.clear();
    if (!db::open_tables<dict::FrmStrukturaRec, dict::SesjeRec>()) return false;
    const Group g = Group::get();
    db::Lease l;
    if (!l) return false;
    // The parents are collected and the statement is reset before centre_from runs its own queries
    // on the same connection. Equal parents are kept once to spare a second walk.
    std::vector<shared::TGID> above;
    {
        db::Statement* st = l->prepare(std::string(kNodeSql) + "WHERE FrS_GIDTyp = ? AND FrS_GIDNumer = ? ORDER BY FrS_Id");
        db::Param p[] = {g.OperatorGID.GIDTyp, g.OperatorGID.GIDNumer};
        if (st == nullptr || !st->execute(p)) {
            if (st) st->reset();
            return false;
        }
        while (st->next_row()) {
            const shared::TGID up = read_node(*st).up;
            if (std::find(above.begin(), above.end(), up) == above.end()) above.push_back(up);
        }
        st->reset();
    }
    for (const shared::TGID& gid : above) {
        const std::optional<Node> c = centre_from(*l.get(), gid);
        // A centre whose FrS_TypOddzialu is not 0 is left out, as is a parent with no centre above
        // it.
        if (!c || c->offline != 0) continue;
        // Different parents can lead to one centre: two departments under centre 3 give a single
        // entry.
        if (std::any_of(out.begin(), out.end(), [&](const CentreChoice& e) { return e.id == c->id; })) continue;
        CentreChoice e;
        const auto cached = ext::find_centre(c->id);
        // The name from the loaded centres goes before the one in the row. It is cut before
        // `current` is set from it, because the window compares the two as whole texts.
        e.name = text::cut(cached ? cached->name : c->name, 255);
        e.id = c->id;
        e.companion = c->companion;
        if (e.id == g.CentrumId) current = e.name;
        out.push_back(std::move(e));
    }
    return true;
}

// Two entries besides the operator's desktop are tolerated: the desktop with two others gives
// false, with three others true.
bool other_windows_open() {
    std::size_t others = 0;
    for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE())
        if (text::compare_ci(text::clip(e.name), kDesktop) != 0) ++others;
    return others > 2;
}

// The window "Wybór centrum operatora"; true when a centre was chosen and applied.
bool choose_in_window(std::vector<CentreChoice>& list, const std::string& current, LONG& centre) {
    // Sorted before the rows are built, because row n of the list stands for list[n - 1]. The id
    // settles the order of equal names.
    std::sort(list.begin(), list.end(), [](const CentreChoice& a, const CentreChoice& b) {
        return std::tie(a.name, a.id) < std::tie(b.name, b.id);
    });
    ui::Window w("Wybór centrum operatora", "P1$kontroling");
    ui::WindowFrame frame(w, kApiName);
    if (!frame.start()) {
        frame.finish();
        return false;
    }
    w.add(ui::ControlKind::Sheet, "?CurrentTab");
    w.add(ui::ControlKind::Tab, "?Tab1", "Ogólne", "?CurrentTab");
    w.add(ui::ControlKind::Prompt, "?Prompt1", "Centrum:", "?Tab1");
    auto& combo = w.add(ui::ControlKind::DropList, "?cCentrum", "", "?Tab1").with_columns({ui::Column{"", 1, 255}});
    w.add(ui::ControlKind::Button, "?AcceptButton", "Zatwierdź").as_default();
    w.add(ui::ControlKind::Button, "?Cancel", "Anuluj");
    std::vector<ui::ListRow> rows;
    for (const auto& e : list) rows.push_back(ui::ListRow{{e.name}, {}});
    combo.set_rows(std::move(rows));
    combo.value = current;
    // Gives the row counted from 1, so that 0 can mean no match: the name at list[2] gives 3.
    auto find = [&](const std::string& name) -> int {
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].name == name) return static_cast<int>(k) + 1;
        return 0;
    };
    bool completed = false;
    if (frame.open()) {
        while (ui::Event* ev = frame.accept()) {
            ui::Control& c = w["?cCentrum"];
            switch (ev->kind) {
            case ui::EventKind::OpenWindow:
                if (list.empty()) c.value.clear();
                c.selected = c.value.empty() ? 0 : find(c.value);
                w.select("?cCentrum");
                break;
            case ui::EventKind::Accepted:
                if (ui::same_name(ev->control, "?cCentrum")) {
                    const int n = find(std::string(text::clip(c.value)));
                    // An unknown name is cleared and the field selected again. An empty one passes
                    // here and is stopped by the accept button.
                    if (n == 0 && !text::clip(c.value).empty()) {
                        c.value.clear();
                        w.select("?cCentrum");
                    } else if (n != 0) {
                        c.value = list[n - 1].name;
                        c.selected = n;
                    }
                } else if (ui::same_name(ev->control, "?AcceptButton")) {
                    const int n = find(std::string(text::clip(c.value)));
                    if (n == 0) {
                        w.select("?cCentrum");
                        break;
                    }
                    // The centre is switched here already; the Completed branch just sets the
                    // response, informs the other threads and closes the window.
                    apply_centre(list[n - 1], centre);
                    w.validate_all();
                } else if (ui::same_name(ev->control, "?Cancel")) {
                    frame.set_response(2);
                    w.close();
                }
                break;
            case ui::EventKind::Completed: {
                frame.set_response(1);
                completed = true;
                const LONG me = rt::thread_number();
                for (const auto& e : rt::OGLOBALTHREADS().GETTHREADSQUEUE()) {
                    // The own thread is passed over. The others get their events after the centre
                    // was applied, so a handler that reads the configuration group finds the new
                    // one.
                    if (e.thread == me) continue;
                    rt::post(e.thread, 523);
                    rt::post(e.thread, 1538);
                }
                w.close();
                break;
            }
            default: break;
            }
        }
    }
    frame.finish();
    return completed;
}

}  // namespace

void set_centre_reloader(std::function<void(LONG centre)> reload) {
    // An empty function removes the reloader, and apply_centre then skips the call.
    std::lock_guard l(g_reload_mu);
    g_reload = std::move(reload);
}

// The order matters: the centres are loaded and the group is updated before the reloader runs, so
// it sees the new CentrumId. The session's row comes last, and trouble there does not take the
// switch back.
void apply_centre(const CentreChoice& e, LONG& centre) {
    ext::WCZYTAJCENTRA();
    centre = e.id;
    Group::update([&](Group& g) {
        g.CentrumId = e.id;
        g.CentrumPowiazaneId = e.companion;
    });
    // Copied under the lock and called outside it, so a reloader may install another one without
    // deadlock and a slow one does not block other threads.
    std::function<void(LONG)> reload;
    {
        std::lock_guard l(g_reload_mu);
        reload = g_reload;
    }
    if (reload) reload(e.id);

    const LONG session = Group::read([](const Group& g) { return g.SesjaId; });
    auto& t = db::thread_table<dict::SesjeRec>();
    if (db::open_table<dict::SesjeRec>() == nullptr) return;
    t.clear();
    t.rec.SES_SesjaID = session;
    // A session without a readable row is left alone; a failed write is what gets reported.
    if (!t.get(0)) return;
    t.rec.SES_CentrumId = e.id;
    if (!t.put()) msg::YEBERR(7007, "Sesje", db::FERROR() + " " + db::FILEERROR());
}

std::vector<CentreChoice> operator_centres() {
    std::vector<CentreChoice> list;
    std::string current;
    build_choice(list, current);
    return list;
}

// `result` is written just for a refusal and otherwise keeps the caller's value, so set it to 0
// beforehand. GLOBALRESPONSE becomes 1 after a choice in the window and is 2 in the other cases,
// also when a named centre was applied.
void API_ZmianaKontekstuOperatora(LONG& centre, LONG& result) {
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    LONG response = 2;
    std::vector<CentreChoice> list;
    std::string current;
    if (build_choice(list, current)) {
        // With one centre there is nothing to change to, so this answer comes even when the caller
        // names that centre. An empty list ends without a message.
        if (list.size() == 1) {
            msg::YEBERR(6121);
            result = kOneCentre;
        } else if (!list.empty()) {
            if (centre != 0) {
                auto it = std::find_if(list.begin(), list.end(), [&](const CentreChoice& e) { return e.id == centre; });
                if (it != list.end()) {
                    apply_centre(*it, centre);
                } else {
                    msg::OGE().THROW(1002, "ZmianaKontekstuOperatora", "Operator nie jest wpięty do wskazanego centrum.");
                    result = kNotOperatorsCentre;
                }
            } else if (other_windows_open()) {
                msg::YEBERR(8124);
                result = kOtherWindows;
            } else if (rt::G_OTWARTEOKNOYEBERR.load() == 0) {
                // Reached while G_OTWARTEOKNOYEBERR is 0; otherwise the call ends without a window
                // or a message.
                frame::ProcedureFrame f(kApiName);
                if (f && choose_in_window(list, current, centre)) response = 1;
            }
        }
    }
    rt::GLOBALRESPONSE() = response;
    // No path above returns early, so the thread's record, which ZmianaKontekstuOperatora renames
    // to kApiName, is removed each time.
    rt::OGLOBALTHREADS().DELETERECORD(kApiName, 0);
}

void ZmianaKontekstuOperatora() {
    rt::OGLOBALTHREADS().CHANGEGTRECORD("ZmianaKontekstuOperatora", kApiName);
    // Centre 0 names none, which leads to the window.
    LONG centre = 0, result = 0;
    API_ZmianaKontekstuOperatora(centre, result);
}

}  // namespace yeb::login

YEB_PROC_EXPORT("API_ZMIANAKONTEKSTUOPERATORA@FRLRL", yeb::login::API_ZmianaKontekstuOperatora)
YEB_PROC_EXPORT("ZMIANAKONTEKSTUOPERATORA@F", yeb::login::ZmianaKontekstuOperatora)
