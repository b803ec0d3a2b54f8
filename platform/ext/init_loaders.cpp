/*
 * Reads company settings, the list of centres and the operator's own centre from the database
 * after a log-in. WCZYTAJKONFIGURACJE drives it: it copies the installed target, reads the
 * variables, walks up the structure from the operator's rows to a centre, reloads the centre list
 * and hands the result to target.apply. The target and the centre list are shared state under
 * g_mu, which is held only to copy, search or replace them, not during database work.
 * set_configuration_target has to come first, since without an apply function nothing is loaded.
 */
#include "platform/ext/init_loaders.hpp"

#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/db/sql.hpp"
#include "platform/db/session.hpp"
#include "platform/rt/thread.hpp"

namespace yeb::ext {
namespace {

std::mutex g_mu;
ConfigurationTarget g_target;
std::vector<Centre> g_centres;  // g_adm_qCentra

constexpr SHORT kCentreKindA = 1000, kCentreKindB = 1001;

struct Node {
    LONG id = 0;
    SHORT kind = 0;
    SHORT up_type = 0;
    LONG up_number = 0;
    SHORT up_lp = 0;
    BYTE offline = 0;
    LONG companion = 0;
};

const char* const kNodeColumns =
    "SELECT FrS_Id, FrS_Typ, FrS_GrOTyp, FrS_GrONumer, FrS_GrOLp, FrS_TypOddzialu, "
    "FrS_Powiazanie FROM YEB.FrmStruktura ";

// Reads by position, so the order here must match kNodeColumns; a column added there in the middle
// shifts each one after it.
Node read_node(db::Statement& st) {
    Node n;
    n.id = static_cast<LONG>(st.get_int(0));
    n.kind = static_cast<SHORT>(st.get_int(1));
    n.up_type = static_cast<SHORT>(st.get_int(2));
    n.up_number = static_cast<LONG>(st.get_int(3));
    n.up_lp = static_cast<SHORT>(st.get_int(4));
    n.offline = static_cast<BYTE>(st.get_int(5));
    n.companion = static_cast<LONG>(st.get_int(6));
    return n;
}

// The centre above an attachment: the walk up the structure ends at a centre or at a
// missing row; a chain that comes back to a node it passed ends without a centre.
std::optional<Node> centre_above(db::Connection& c, Node n) {
    // Ids already visited. With rows 7 -> 4 -> 7 the second insert of 7 fails and the walk stops
    // instead of looping forever.
    std::set<LONG> seen;
    for (;;) {
        if (n.kind == kCentreKindA || n.kind == kCentreKindB) return n;
        if (!seen.insert(n.id).second) return std::nullopt;
        db::Statement* st = c.prepare(std::string(kNodeColumns) +
                                      "WHERE FrS_GIDTyp = ? AND FrS_GIDNumer = ? AND FrS_GIDLp = ? "
                                      "ORDER BY FrS_Id");
        // A node names its parent by object type, number and position, not by FrS_Id, so each step
        // looks up the row whose own GID equals these three. If several rows match, the lowest
        // FrS_Id wins.
        db::Param p[] = {n.up_type, n.up_number, n.up_lp};
        if (st == nullptr || !st->execute(p) || !st->next_row()) {
            if (st) st->reset();
            return std::nullopt;
        }
        n = read_node(*st);
        // The row is copied into n before the reset, and the statement is released before the next
        // turn prepares the same text again.
        st->reset();
    }
}

}  // namespace

void set_configuration_target(ConfigurationTarget t) {
    std::lock_guard lock(g_mu);
    g_target = std::move(t);
}

std::optional<std::string> company_variable(SHORT number) {
    auto v = db::query_value(
        "SELECT Kon_Wartosc FROM YEB.Konfig WHERE Kon_Numer = ? ORDER BY Kon_Lp", {number});
    // A row holding NULL counts as missing, so callers fall back to their default through
    // value_or.
    if (!v || std::holds_alternative<std::monostate>(*v)) return std::nullopt;
    return db::value_text(*v);
}

LONG WCZYTAJCENTRA() {
    db::Lease l;
    if (!l) return 0;
    db::Statement* st = l->prepare(
        "SELECT FrS_Id, FrS_Nazwa, FrS_TypOddzialu, FrS_Powiazanie, FrS_GrOTyp, FrS_GrONumer, "
        "FrS_GrOLp, FrS_PieczatkaId, FrS_LokalizacjaId FROM YEB.FrmStruktura WHERE FrS_Typ IN (1000, 1001) "
        "ORDER BY FrS_Id");
    // Failing here returns before g_centres is touched, so the previous list remains in use.
    if (st == nullptr || !st->execute({})) return 0;
    struct Raw {
        Centre c;
        SHORT up_type;
        LONG up_number;
        SHORT up_lp;
    };
    // All centres are read and the first statement reset before the parent lookups start on the
    // same connection; the up_ fields carry each parent's GID from one pass to the other.
    std::vector<Raw> raw;
    while (st->next_row()) {
        Raw r;
        r.c.id = static_cast<LONG>(st->get_int(0));
        r.c.name = std::string(st->get_text(1));
        r.c.offline_type = static_cast<BYTE>(st->get_int(2));
        r.c.companion = static_cast<LONG>(st->get_int(3));
        r.up_type = static_cast<SHORT>(st->get_int(4));
        r.up_number = static_cast<LONG>(st->get_int(5));
        r.up_lp = static_cast<SHORT>(st->get_int(6));
        r.c.stamp = static_cast<LONG>(st->get_int(7));
        r.c.location = static_cast<LONG>(st->get_int(8));
        raw.push_back(std::move(r));
    }
    st->reset();
    // The parent is the node whose object is the GID above (its id, when there is one).
    db::Statement* up = l->prepare(
        "SELECT FrS_Id FROM YEB.FrmStruktura WHERE FrS_GIDTyp = ? AND FrS_GIDNumer = ? AND "
        "FrS_GIDLp = ? ORDER BY FrS_Id");
    std::vector<Centre> out;
    for (auto& r : raw) {
        db::Param p[] = {r.up_type, r.up_number, r.up_lp};
        // A centre whose parent row is not found keeps parent = 0 and stays in the list.
        if (up != nullptr && up->execute(p) && up->next_row())
            r.c.parent = static_cast<LONG>(up->get_int(0));
        if (up) up->reset();
        out.push_back(std::move(r.c));
    }
    // The finished list replaces the old one in a single step, so find_centre and centres() see
    // either the old list or the new one, not a half-filled mix.
    std::lock_guard lock(g_mu);
    g_centres = std::move(out);
    return 1;
}

std::optional<Centre> find_centre(LONG id) {
    std::lock_guard lock(g_mu);
    for (const auto& c : g_centres)
        if (c.id == id) return c;
    return std::nullopt;
}

std::vector<Centre> centres() {
    std::lock_guard lock(g_mu);
    return g_centres;
}

void WCZYTAJKONFIGURACJE() {
    ConfigurationTarget target;
    {
        // Copied under the lock and used outside it: the callbacks may then call find_centre or
        // centres(), which take g_mu themselves.
        std::lock_guard lock(g_mu);
        target = g_target;
    }
    if (!target.apply) return;
    db::Lease l;
    if (!l) return;
    // The table must answer: a database without it is not one the module can work in.
    if (!db::query_value("SELECT COUNT(*) FROM YEB.Konfig")) return;
    LoadedConfiguration cfg;
    // A company that never wrote these variables works by their defaults: a blank scheme
    // would format every document number empty.
    cfg.numbering_scheme = company_variable(992).value_or("1/3/5");
    // The default 7 applies only when the variable is missing; stored text that does not start
    // with a number becomes 0 through atol.
    cfg.deadlock_retries = static_cast<LONG>(std::atol(company_variable(218).value_or("7").c_str()));
    cfg.discount_versioning =
        static_cast<BYTE>(std::atoi(company_variable(2117).value_or("0").c_str()));

    SHORT type = 0;
    LONG number = 0;
    if (target.operator_gid) target.operator_gid(type, number);
    // Number 0 means no operator is known; the centre fields then stay 0 while the rest of the
    // configuration is still applied.
    if (number != 0) {
        db::Statement* st = l->prepare(std::string(kNodeColumns) +
                                       "WHERE FrS_GIDTyp = ? AND FrS_GIDNumer = ? ORDER BY FrS_Id");
        // An operator can be attached at several places. The rows are collected first, then tried
        // in FrS_Id order, and the first one that leads up to a centre decides.
        std::vector<Node> attachments;
        db::Param p[] = {type, number};
        if (st != nullptr && st->execute(p))
            while (st->next_row()) attachments.push_back(read_node(*st));
        if (st) st->reset();
        for (const auto& a : attachments) {
            Node start = a;
            start.kind = 0;  // the attachment itself is the operator, never a centre
            if (auto c = centre_above(*l.get(), start)) {
                cfg.centre = c->id;
                cfg.centre_companion = c->companion;
                break;
            }
        }
    }
    // Runs before apply, so a target that looks up cfg.centre finds the reloaded list. Its result
    // is not checked: if the reload fails, the configuration is applied with the earlier list
    // still cached.
    WCZYTAJCENTRA();
    target.apply(cfg);
    rt::GLOBALRESPONSE() = 1;
}

LONG LISTAMAGAZYNOW() { return 1; }

}  // namespace yeb::ext
