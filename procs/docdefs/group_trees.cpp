/*
 * Answers questions about group trees by following links in the database, one query per step.
 * can_insert searches downwards from the moved group for its intended parent, and the three
 * CanInsertGroup functions differ in the Link they hand it; the moved row must already be in the
 * thread's record buffer. MoznaUsunacLisc and SciezkaDoElementu read default-group links through
 * default_row, the first for a single link and the second climbing until a group number of 0.
 * GetKntOpiekun calls a server function that is registered while the program's static objects are
 * set up.
 */
#include "procs/docdefs/group_trees.hpp"

#include <deque>
#include <set>
#include <tuple>

#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/groups_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/window.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs {
namespace {

using shared::TGID;

// The columns of one group table, for the walk.
template <class R>
struct Link {
    // The member pointers read the record buffer and the strings further down build the SQL, so
    // both must describe the same table and columns.
    SHORT R::*typ;
    LONG R::*firma;
    LONG R::*numer;
    SHORT R::*lp;
    std::string R::*code;
    const char* table;   // "TwrGrupy"
    const char* prefix;  // "TwG"
    const char* code_column;
    // The name given to the procedure frame, which sets the three instances of can_insert apart.
    const char* procedure;
};

template <class R>
TGID gid_of(const R& r, const Link<R>& l) {
    return {r.*l.typ, r.*l.firma, r.*l.numer, r.*l.lp};
}

using Key3 = std::tuple<SHORT, LONG, LONG>;

// Searches the groups below the moved one breadth-first for the new parent. 1 comes back just when
// the whole subtree was read without meeting it. With A above B and B above D, moving A under D
// reads B, then finds D among B's children and gives 0.
template <class R>
LONG can_insert(const std::string& parent, const Link<R>& l) {
    frame::ProcedureFrame f(l.procedure);
    if (!f) return 0;
    db::Table<R>* t = db::open_table<R>();
    if (t == nullptr) return 0;
    const R moved = t->rec;  // the caller's row: it is the buffer again on every way out
    // Number 0 means that no group row is waiting in the buffer, so there is nothing to move.
    if (moved.*l.numer == 0) return 0;
    const TGID target = TGID::from_string(parent);
    const SHORT kind = moved.*l.typ;
    // A group cannot become its own parent. The walk would not notice this case, because it
    // compares children and never the starting group.
    if (gid_of(moved, l) == target) return 0;

    ui::Window w("Sprawdzanie możliwości wstawienia grupy");
    w.add(ui::ControlKind::Prompt, "?Prompt", "Analiza grupy:");
    w.add(ui::ControlKind::Entry, "?Sciezka").read_only = true;
    // The result stays 0 until the window opens, so a window that never delivers its opening event
    // refuses the move.
    LONG result = 0;
    w.open();
    // The walk runs inside the handler of the opening event, when the window can already show the
    // path. Other events are passed over.
    while (ui::Event* ev = w.next_event()) {
        if (ev->kind != ui::EventKind::OpenWindow) continue;
        result = 1;
        struct Entry {
            TGID gid;
            std::string path;
        };
        // A group met again (a cycle, or a subgroup shared by many parents) is not walked
        // again: the walk ends, and every group below the moved one is seen once.
        std::set<Key3> seen{{moved.*l.typ, moved.*l.firma, moved.*l.numer}};
        std::deque<Entry> queue{{gid_of(moved, l), std::string(text::clip(moved.*l.code)) + "\\"}};
        const std::string p = l.prefix;
        // Table and column names come from the constant Link and the values are bound. The fourth
        // condition keeps to rows of the moved group's own kind, so the elements filed in a group
        // are not walked.
        const std::string sql = std::string("SELECT ") + p + "_GIDTyp, " + p + "_GIDFirma, " + p +
                                "_GIDNumer, " + p + "_GIDLp, " + l.code_column + " FROM YEB." + l.table +
                                " WHERE " + p + "_GrOTyp = ? AND " + p + "_GrOFirma = ? AND " + p +
                                "_GrONumer = ? AND " + p + "_GIDTyp = ? ORDER BY " + l.code_column;
        db::Lease conn;
        // Ends when the queue is empty, leaving 1, or as soon as a child or an error has set the
        // result to 0.
        while (!queue.empty() && result == 1) {
            const Entry e = queue.front();
            queue.pop_front();
            w["?Sciezka"].text = std::string(text::clip(e.path)).substr(0, 100);
            if (auto* b = w.shown_on()) b->refresh(w);
            db::Statement* st = conn ? conn->prepare(sql) : nullptr;
            db::Param args[] = {e.gid.GIDTyp, e.gid.GIDFirma, e.gid.GIDNumer, kind};
            // A subtree that could not be read in full proves nothing, so a failed query refuses
            // the move after the warning.
            if (st == nullptr || !st->execute(args)) {
                msg::STANDARDWARNING(36, l.table);
                result = 0;
                break;
            }
            while (st->next_row()) {
                const TGID child{static_cast<SHORT>(st->get_int(0)), static_cast<LONG>(st->get_int(1)),
                                 static_cast<LONG>(st->get_int(2)), static_cast<SHORT>(st->get_int(3))};
                // This break leaves the row loop alone. The statement is still reset below, and
                // the outer loop then stops because the result is no longer 1.
                if (child == target) {
                    result = 0;
                    break;
                }
                // insert() reports true for a first meeting, so a group reached by two paths is
                // queued once, with the path found first.
                if (seen.insert({child.GIDTyp, child.GIDFirma, child.GIDNumer}).second)
                    queue.push_back({child, std::string(text::clip(e.path)) +
                                                std::string(text::clip(st->get_text(4))) + "\\"});
            }
            st->reset();
        }
        // Closing the window is what ends the event loop around the walk.
        w.close();
    }
    t->rec = moved;
    return result;
}

const Link<dict::TwrGrupyRec> kTwG{&dict::TwrGrupyRec::TwG_GIDTyp, &dict::TwrGrupyRec::TwG_GIDFirma,
                                   &dict::TwrGrupyRec::TwG_GIDNumer, &dict::TwrGrupyRec::TwG_GIDLp,
                                   &dict::TwrGrupyRec::TwG_Kod, "TwrGrupy", "TwG", "TwG_Kod",
                                   "CanInsertGroup:TwG"};
// This table and the next keep their code in an Akronim column, where the goods table has Kod; the
// walk sees no difference because it uses code_column.
const Link<dict::KntGrupyRec> kKnG{&dict::KntGrupyRec::KnG_GIDTyp, &dict::KntGrupyRec::KnG_GIDFirma,
                                   &dict::KntGrupyRec::KnG_GIDNumer, &dict::KntGrupyRec::KnG_GIDLp,
                                   &dict::KntGrupyRec::KnG_Akronim, "KntGrupy", "KnG", "KnG_Akronim",
                                   "CanInsertGroup:KnG"};
const Link<dict::SrtGrupyRec> kSrG{&dict::SrtGrupyRec::SrG_GIDTyp, &dict::SrtGrupyRec::SrG_GIDFirma,
                                   &dict::SrtGrupyRec::SrG_GIDNumer, &dict::SrtGrupyRec::SrG_GIDLp,
                                   &dict::SrtGrupyRec::SrG_Akronim, "SrtGrupy", "SrG", "SrG_Akronim",
                                   "CanInsertGroup:SrG"};

// A row of a default-group table: the element's default group and its code.
struct DefaultRow {
    TGID group;
    std::string code;
};

// Nullopt covers both a missing row and a failed statement. A caller that must tell them apart
// passes `failed`, which is set for the statement alone; it may be null.
std::optional<DefaultRow> default_row(bool goods, const TGID& g, bool* failed) {
    // Both queries return the group's four parts and then the code, so one piece of code reads
    // either table.
    const std::string sql =
        goods ? "SELECT TGD_GrOTyp, TGD_GrOFirma, TGD_GrONumer, TGD_GrOLp, TGD_Kod FROM YEB.TwrGrupyDom "
                "WHERE TGD_GIDTyp = ? AND TGD_GIDFirma = ? AND TGD_GIDNumer = ? AND TGD_GIDLp = ?"
              : "SELECT KGD_GrOTyp, KGD_GrOFirma, KGD_GrONumer, KGD_GrOLp, KGD_Akronim FROM YEB.KntGrupyDom "
                "WHERE KGD_GIDTyp = ? AND KGD_GIDFirma = ? AND KGD_GIDNumer = ? AND KGD_GIDLp = ?";
    db::Lease l;
    db::Statement* st = l ? l->prepare(sql) : nullptr;
    db::Param args[] = {g.GIDTyp, g.GIDFirma, g.GIDNumer, g.GIDLp};
    if (st == nullptr || !st->execute(args)) {
        if (failed) *failed = true;
        return std::nullopt;
    }
    std::optional<DefaultRow> r;
    if (st->next_row())
        r = DefaultRow{{static_cast<SHORT>(st->get_int(0)), static_cast<LONG>(st->get_int(1)),
                        static_cast<LONG>(st->get_int(2)), static_cast<SHORT>(st->get_int(3))},
                       std::string(text::clip(st->get_text(4)))};
    st->reset();
    return r;
}

// The constant exists to run its initializer, which registers the function before GetKntOpiekun
// can be called.
const bool g_caretaker_function = [] {
    // %1 is the contractor and %2 the day. An end date of 0 means open-ended, and among
    // overlapping periods the latest start wins, then the lowest KtO_Id. With one period from 100
    // open-ended and one from 150 to 200, day 160 picks the second and day 210 the first.
    const char* body =
        "SELECT coalesce((SELECT KtO_PrcNumer FROM YEB.KntOpiekun WHERE KtO_KntNumer = %1 "
        "AND KtO_DataOd <= %2 AND (KtO_DataDo = 0 OR KtO_DataDo >= %2) "
        "ORDER BY KtO_DataOd DESC, KtO_Id LIMIT 1), 0)";
    auto with = [&](const std::string& a, const std::string& b) {
        std::string s = body;
        // Searches from the start after each replacement, so the text put in must not contain the
        // placeholder itself or the loop would not end.
        for (std::size_t p; (p = s.find("%1")) != std::string::npos;) s.replace(p, 2, a);
        for (std::size_t p; (p = s.find("%2")) != std::string::npos;) s.replace(p, 2, b);
        return s;
    };
    db::ServerFunction f;
    f.name = "GetKntOpiekun";
    f.arity = 2;
    // Numbered parameters are needed because the day occurs twice in the body while the function
    // takes two arguments.
    f.sqlite_query = with("?1", "?2");
    f.plpgsql = "CREATE OR REPLACE FUNCTION yeb.GetKntOpiekun(p_knt integer, p_data integer) "
                "RETURNS integer LANGUAGE sql STABLE AS $$" + with("p_knt", "p_data") + "$$;";
    db::define_server_function(std::move(f));
    return true;
}();

}  // namespace

LONG CanInsertGroupTwG(std::string parent) { return can_insert(parent, kTwG); }
LONG CanInsertGroupKnG(std::string parent) { return can_insert(parent, kKnG); }
LONG CanInsertGroupSrG(std::string parent) { return can_insert(parent, kSrG); }

// Gives 1 when the link may go. An element in at most one group passes at once; with more links
// just its default group is protected. If it is in G1 and G2 with G2 as default, G1 gives 1 and G2
// gives 0. A failed count gives 0.
LONG MoznaUsunacLisc(std::string element, std::string group) {
    frame::ProcedureFrame f("MoznaUsunacLisc");
    if (!f) return 0;
    if (db::open_table<dict::KntGrupyRec>() == nullptr || db::open_table<dict::TwrGrupyRec>() == nullptr)
        return 0;
    const TGID e = TGID::from_string(element);
    // The sign separates groups (negative) from the goods or contractors themselves (positive);
    // both share one table pair.
    const bool goods = e.GIDTyp == 16 || e.GIDTyp == -16;
    const bool contractors = e.GIDTyp == 32 || e.GIDTyp == -32;
    std::int32_t links = 0;
    if (goods || contractors) {
        const std::string sql = goods ? "SELECT COUNT(*) FROM YEB.TwrGrupy WHERE TwG_GIDTyp = ? AND "
                                        "TwG_GIDFirma = ? AND TwG_GIDNumer = ?"
                                      : "SELECT COUNT(*) FROM YEB.KntGrupy WHERE KnG_GIDTyp = ? AND "
                                        "KnG_GIDFirma = ? AND KnG_GIDNumer = ?";
        if (db::GETSQL_LONG(sql, links, {e.GIDTyp, e.GIDFirma, e.GIDNumer}) == 0) return 0;
    }
    // Kinds that are neither goods nor contractors were not counted, so their 0 links let them
    // pass here.
    if (links <= 1) return 1;
    bool failed = false;
    auto row = default_row(goods, e, &failed);
    // Without a default-group row it cannot be ruled out that this link is the default one, so the
    // answer is no.
    if (!row) return 0;
    return row->group == TGID::from_string(group) ? 0 : 1;
}

// `path` receives either the path or a message saying why there is none. It keeps its old value if
// the frame or a table fails, and is empty for a kind that is neither goods nor contractors.
void SciezkaDoElementu(std::string element, CString& path) {
    frame::ProcedureFrame f("SciezkaDoElementu");
    if (!f) return;
    if (db::open_table<dict::TwrGrupyDomRec>() == nullptr || db::open_table<dict::KntGrupyDomRec>() == nullptr)
        return;
    path.clear();
    const TGID e = TGID::from_string(element);
    const bool goods = e.GIDTyp == 16 || e.GIDTyp == -16;
    if (!goods && e.GIDTyp != 32 && e.GIDTyp != -32) return;
    const LONG company = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
    // The root of the company's tree is recognised by a group kind, the configured company and
    // number 0. It is answered before default_row is asked.
    if (e.GIDTyp < 0 && e.GIDFirma == company && e.GIDNumer == 0) {
        path = "Grupa główna";
        return;
    }
    auto row = default_row(goods, e, nullptr);
    if (!row) {
        path = "Brak grupy domyślnej";
        return;
    }
    std::string built = "\\" + row->code;
    std::set<Key3> seen;
    // Climbs one default group per turn and stops at number 0, the root.
    while (row->group.GIDNumer != 0) {
        const TGID g = row->group;
        // `row` is overwritten with the group's own row, which is why its identifier was copied to
        // `g` first.
        row = default_row(goods, g, nullptr);
        if (!row) {
            path = (goods ? "Niekompletne drzewo domyślne " : "Niekompletne drzewo domyslne ") + built;
            return;
        }
        if (g.GIDTyp > 0) {
            path = "Grupą domyślną jest towar lub kontrahent " + built;
            return;
        }
        // A group met twice means the default links form a ring, which would keep the loop going
        // for ever.
        if (!seen.insert({g.GIDTyp, g.GIDFirma, g.GIDNumer}).second) {
            path = "Zapętlenie grup domyślnych " + built;
            return;
        }
        // The code goes in front because the climb runs from the element to the root. Codes A1 and
        // then B give \B\A1, and the last step adds one more backslash: \\B\A1.
        built = "\\" + row->code + built;
    }
    path = "\\" + built;
}

// 0 stands for no caretaker as well as for a frame or table that failed. `acronym` may be null,
// and an omitted day means today.
LONG GetKntOpiekun(LONG contractor, std::optional<LONG> day, CString* acronym) {
    frame::ProcedureFrame f("GetKntOpiekun");
    if (!f) return 0;
    if (db::open_table<dict::KntOpiekunRec>() == nullptr || db::open_table<dict::PrcKartyRec>() == nullptr ||
        db::open_table<dict::RejonyRec>() == nullptr)
        return 0;
    std::int32_t caretaker = 0;
    db::EXECSQL_LONG("select YEB.GetKntOpiekun(?, ?)", caretaker, {contractor, day.value_or(time::TODAY())});
    if (acronym != nullptr) {
        std::string a;
        // The employee is looked up just for a real number. Otherwise the empty text is still
        // assigned, so no earlier acronym remains with the caller.
        if (caretaker != 0)
            db::EXECSQL_STRING("select Prc_Akronim from YEB.PrcKarty where Prc_GIdNumer = ?", a, {caretaker});
        *acronym = CString(std::string(text::clip(a)));
    }
    return caretaker;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("CANINSERTGROUP:TWG@FSB", yeb::docdefs::CanInsertGroupTwG)
YEB_PROC_EXPORT("CANINSERTGROUP:KNG@FSB", yeb::docdefs::CanInsertGroupKnG)
YEB_PROC_EXPORT("CANINSERTGROUP:SRG@FSB", yeb::docdefs::CanInsertGroupSrG)
YEB_PROC_EXPORT("MOZNAUSUNACLISC@FSBSB", yeb::docdefs::MoznaUsunacLisc)
YEB_PROC_EXPORT("SCIEZKADOELEMENTU@FSBRSC", yeb::docdefs::SciezkaDoElementu)
YEB_PROC_EXPORT("GETKNTOPIEKUN@FLOLPSC", yeb::docdefs::GetKntOpiekun)
