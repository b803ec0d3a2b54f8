/*
 * Answers whether the current operator may run a procedure in a given mode. MaPrawo binds the
 * cache to operator and session, looks there first and otherwise reads the operator's prohibition
 * row, where no row means permission. Refusals go through the error manager, also when the answer
 * came from the cache. The mode is passed both ways: a request to change may come back as
 * permission to view.
 */
#include <map>
#include <mutex>
#include <tuple>

#include "platform/db/session.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/rt/procedures.hpp"
#include "procs/exports.hpp"
#include "procs/login/operators.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;

constexpr BYTE kModeBits = 16, kNoAdd = 1, kNoChange = 2, kNoDelete = 4, kNoView = 8;
// Stored in the cache in the place where a granted question keeps its mode.
constexpr LONG kRefused = -1;

// The answers of this operator in this session. An answer belongs to both: a session id
// alone would let a second operator whose session start failed (id 0 again) inherit the
// first one's answers.
class RightsCache {
public:
    // Binds the cache to the current operator and session; answers of any other are gone.
    void bind(const shared::TGID& op, LONG session) {
        // The same operator and session keep their entries; a change of either empties the cache
        // before anything is looked up.
        std::lock_guard l(mu_);
        if (bound_ && op == op_ && session == session_) return;
        entries_.clear();
        op_ = op;
        session_ = session;
        bound_ = true;
    }
    std::optional<LONG> find(LONG proc, LONG mode, BYTE attr) const {
        std::lock_guard l(mu_);
        auto it = entries_.find({proc, mode, attr});
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }
    void store(LONG proc, LONG mode, BYTE attr, LONG granted) {
        std::lock_guard l(mu_);
        entries_[{proc, mode, attr}] = granted;
    }
    void clear() {
        std::lock_guard l(mu_);
        entries_.clear();
        // Makes the next bind() take its full path, whoever the operator is.
        bound_ = false;
    }

private:
    mutable std::mutex mu_;
    bool bound_ = false;
    shared::TGID op_;
    LONG session_ = 0;
    std::map<std::tuple<LONG, LONG, BYTE>, LONG> entries_;
};

RightsCache& cache() {
    static RightsCache c;
    return c;
}

// The pending error of the error manager, reported as the caller asked: inside a
// transaction never shown (logged unless -1) and left pending; outside one shown only for 1.
void report_pending(LONG komunikaty) {
    auto& oge = msg::OGE();
    if (db::transactions().active()) {
        const auto p = oge.pending();
        if (!p) return;
        if (komunikaty != -1) msg::system_log().DOPISZ(oge.compose(p->number, p->args, p->state).entry.text, 4);
        oge.SET(static_cast<LONG>(p->number), p->args[0], p->args[1], p->args[2], p->args[3]);
        return;
    }
    if (komunikaty == 1) msg::YEBERR();
}

void report_refusal(LONG proc, LONG komunikaty) {
    auto& oge = msg::OGE();
    const std::optional<std::string> name = rt::registered_procedure(proc);
    if (!name) {
        oge.SET(1002, "MaPrawo", "Brak zarejestrowanej procedury o ID=" + std::to_string(proc));
        report_pending(komunikaty);
    }
    // Set for every refusal, with an empty name when the procedure is not registered.
    oge.SET(6022, name.value_or(std::string()));
    report_pending(komunikaty);
}

// A missing row grants and a failed read refuses, so the two must not be merged.
enum class Read { none, row, error };

Read read_prohibitions(const shared::TGID& op, LONG proc, dict::OpeZakazyRec& out) {
    auto& t = db::thread_table<dict::OpeZakazyRec>();
    // Cleared first, so that no field of an earlier record is left beside the five set here.
    t.clear();
    t.rec.Opz_OpeTyp = op.GIDTyp;
    t.rec.Opz_OpeFirma = op.GIDFirma;
    t.rec.Opz_OpeNumer = op.GIDNumer;
    t.rec.Opz_OpeLp = op.GIDLp;
    t.rec.Opz_ProcId = proc;
    if (t.get(0)) {
        out = t.rec;
        return Read::row;
    }
    // Both codes mean that there is no such row; any other one counts as a failed read.
    const auto code = db::ERRORCODE();
    return code == db::kErrNotFound || code == db::kErrNoRecord ? Read::none : Read::error;
}

}  // namespace

// While operator and session stay the same, cached answers are kept, so an edited prohibition row
// shows its effect only after this call.
void clear_rights_cache() { cache().clear(); }

// Without bit 16 the access field alone decides, whatever the mode. With it, each mode has its own
// bit. For example, bits 18 (16 + 2) with attr 0 and mode 2 refuse changing but grant viewing, so
// the mode becomes 6 and the result is true; bits 26 (16 + 8 + 2) refuse both. With attr 1 there
// is no such step down.
bool answer_of_prohibitions(const dict::OpeZakazyRec& row, BYTE attr, LONG& mode) {
    const LONG bits = attr == 1 ? row.Opz_ZakazyAtr : row.Opz_Zakazy;
    if ((bits & kModeBits) == 0) return row.Opz_Dostep != 0;
    switch (mode) {
        case 1: return (bits & kNoAdd) == 0;
        case 3: return (bits & kNoDelete) == 0;
        case 6: return (bits & kNoView) == 0;
        case 2:
            if ((bits & kNoChange) == 0) return true;
            if (attr == 0 && (bits & kNoView) == 0) {
                mode = 6;  // changing refused, viewing granted
                return true;
            }
            return false;
        default: return false;
    }
}

LONG MaPrawo(LONG procId, LONG& mode, LONG komunikaty, BYTE CzyAtr) {
    frame::ProcedureFrame f("MaPrawo");
    if (!f) return 0;
    if (db::open_table<dict::OpeZakazyRec>() == nullptr) return 0;
    // Both values come from one read, so they belong together.
    const auto [op, session] = Group::read([](const Group& g) { return std::pair(g.OperatorGID, g.SesjaId); });
    cache().bind(op, session);

    // Kept because the mode may be rewritten below, while the cache must be keyed by the question.
    // A 2 that was granted as 6 is stored under 2 with the value 6, and the next hit hands out 6
    // again.
    const LONG asked = mode;
    bool allowed = false;
    bool keep = true;  // a read error is not remembered: the next question reads again
    if (const std::optional<LONG> hit = cache().find(procId, asked, CzyAtr)) {
        allowed = *hit != kRefused;
        if (allowed) mode = *hit;
    } else {
        dict::OpeZakazyRec row;
        switch (read_prohibitions(op, procId, row)) {
            case Read::none: allowed = true; break;
            case Read::row: allowed = answer_of_prohibitions(row, CzyAtr, mode); break;
            case Read::error: allowed = false, keep = false; break;
        }
    }
    if (!allowed) report_refusal(procId, komunikaty);
    if (keep) cache().store(procId, asked, CzyAtr, allowed ? mode : kRefused);
    return allowed ? 1 : 0;
}

}  // namespace yeb::login

YEB_PROC_EXPORT("MAPRAWO@FLRLLUC", yeb::login::MaPrawo)
