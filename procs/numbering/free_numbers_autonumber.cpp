#include <utility>

#include "platform/db/session.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {

constexpr std::string_view kSessionClosed = "Aktualna sesja nie jest aktywna.";

// What a failed header write left, for the caller to read after the procedure.
struct SavedError {
    std::int32_t code = 0;
    std::string text;
    std::string driver_code;
    std::string driver_message;
};
thread_local SavedError t_saved;

struct Args {
    SHORT typ = 0;
    std::string seria;
    LONG data = 0, mag_firma = 0, magazyn = 0, firma = 0;
};

Args proposal_args(const HeaderKind& k, HeaderTable& h) {
    const HeaderFields b = h.fields();
    Args a{b.typ, b.seria, b.data, 0, 0, b.firma};
    if (k.per_warehouse()) {
        a.mag_firma = b.magazyn_firma;
        a.magazyn = b.magazyn;
    } else if (k.fixed_type != 0) {
        a.typ = k.fixed_type;
        a.firma = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
    }
    return a;
}

enum class Step { written, no_number, write_failed, session_closed };

}  // namespace

LONG Autonumeruj(SHORT typ, std::optional<SHORT> tryb) {
    frame::ProcedureFrame f("WOL::Autonumeruj");
    if (!f) return 0;
    // Nothing can be numbered without the pool and the header table (both reported).
    if (!open_wolne()) return 2;
    const std::string tabela = PobierzTabeleNaglowka(typ);
    HeaderTable* h = open_header_of(tabela);
    if (h == nullptr) return 2;
    const HeaderKind& k = *header_kind(tabela);
    const bool add = !tryb || *tryb == 1;
    auto& tm = db::transactions();
    const bool in_callers = tm.active();
    if (!tm.start("WOL::Autonumeruj")) return 6;

    // A database failure that ends the numbering: the caller finds it in the saved errors.
    const auto failed = [&] {
        t_saved = {db::ERRORCODE(), db::FERROR(), db::FILEERRORCODE(), db::FILEERROR()};
        msg::GLOBALERRORS().SETERRORS();
        tm.rollback();
        return -1;
    };
    bool in_database = add;  // the first numbering step may let the database choose
    for (;;) {
        // The numbering step, under the scope's lock until the outermost transaction ends:
        // no other connection is offered the same number meanwhile.
        if (k.prepares) h->prepare();
        h->save_copy();
        const Args a = proposal_args(k, *h);
        const Zakres z = wyznacz_zakres(a.typ, a.seria, a.data, a.magazyn);
        if (!lock_scopes({&z})) return failed();
        if (std::exchange(in_database, false)) {
            bool committed = false;
            const InDatabase r = add_numbered(a.typ, a.seria, a.data, a.magazyn, *h, committed);
            if (r == InDatabase::written) {
                // A header whose commit failed is not there, whatever its insert said.
                if (!committed) return failed();
                t_saved = {};
                return 0;
            }
            h->restore_copy(false);
            if (r != InDatabase::not_tried) {
                // The usual way from here, in a transaction of this procedure's own again
                // when the attempt ended it; a caller's transaction that is gone is told below.
                if (committed || (!tm.active() && !in_callers)) {
                    if (!tm.start("WOL::Autonumeruj")) return 6;
                }
                if (!lock_scopes({&z})) return failed();
            }
        }
        const LONG n = ProponujNumer(a.typ, a.seria, a.data, a.mag_firma, a.magazyn);
        Step step = Step::no_number;
        std::string driver_code;
        if (n != 0 && tm.active()) {
            h->restore_copy(false);
            h->set_number(n);
            h->save_copy();
            // The commit travels with the header's write: the scope's lock is let go one round
            // trip sooner, which is what numbers in one scope wait for.
            bool committed = false;
            if (tm.write_and_commit([&] { return h->write(add); }, committed)) {
                if (!committed) return failed();
                h->restore_copy(true);
                t_saved = {};
                step = Step::written;
            } else if (k.has_line() && db::FILEERROR() == kSessionClosed) {
                if (rt::QZAPIACTIVE != 0) {
                    step = Step::session_closed;
                } else {
                    tm.rollback();
                    msg::GLOBALERRORS().THROW(30218);
                    shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = 0; });
                    rt::notify(1, 280, 0);
                    return 1;
                }
            } else {
                t_saved = {db::ERRORCODE(), db::FERROR(), db::FILEERRORCODE(), db::FILEERROR()};
                msg::GLOBALERRORS().SETERRORS();
                driver_code = t_saved.driver_code;
                step = Step::write_failed;
            }
        }

        // The outcome.
        if (step == Step::written) return 0;
        if (step == Step::session_closed) {
            tm.rollback();
            return 236;
        }
        const bool retryable =
            driver_code.empty() || driver_code == db::kDuplicateKey || driver_code == db::kRaised;
        if (step == Step::write_failed && !retryable) {
            tm.rollback();
            return -1;
        }
        // The number was taken meanwhile (or the write was refused): the user may retry with
        // another one. A caller's transaction that is gone cannot be retried: numbering the
        // header alone would commit it without the caller's other writes.
        if (step == Step::no_number || (!tm.active() && in_callers)) {
            if (tm.active()) tm.rollback();
            return 2;
        }
        if (msg::STANDARDWARNING(25, tabela) != 16) {
            if (tm.active()) tm.rollback();
            return 2;
        }
        if (!tm.active() && !tm.start("WOL::Autonumeruj")) return 6;
        const Args r = proposal_args(k, *h);
        if (UsunZWolnych(r.firma, r.typ, r.seria, r.data, h->fields().numer, r.mag_firma, r.magazyn) != 0) return 2;
    }
}

}  // namespace yeb::numbering::WOL2
