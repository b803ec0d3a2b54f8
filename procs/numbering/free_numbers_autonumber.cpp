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

Args proposal_args(const std::string& tabela, HeaderTable& h) {
    const HeaderFields b = h.fields();
    Args a{b.typ, b.seria, b.data, 0, 0, b.firma};
    if (same_table(tabela, "MagNag")) {
        a.mag_firma = b.magazyn_firma;
        a.magazyn = b.magazyn;
    } else if (same_table(tabela, "UmlNag") || same_table(tabela, "ImtNag")) {
        a.typ = same_table(tabela, "UmlNag") ? 2600 : 2650;
        a.firma = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
    }
    return a;
}

enum class Step { written, failed, session_closed };

}  // namespace

LONG Autonumeruj(SHORT typ, std::optional<SHORT> tryb) {
    frame::ProcedureFrame f("WOL::Autonumeruj");
    if (!f || !open_wolne()) return 0;
    const std::string tabela = PobierzTabeleNaglowka(typ);
    HeaderTable* h = header_table(tabela);
    if (h == nullptr || !open_header(*h)) return 0;
    const bool add = !tryb || *tryb == 1;
    const bool line_table = same_table(tabela, "TraNag") || same_table(tabela, "MagNag") ||
                            same_table(tabela, "ImpNag") || same_table(tabela, "SadNag");
    auto& tm = db::transactions();
    if (!tm.start("WOL::Autonumeruj")) return 6;

    LONG result = 1;
    for (;;) {
        // The numbering step.
        if (same_table(tabela, "SadNag") || same_table(tabela, "ImpNag")) h->prepare();
        h->save_copy();
        const Args a = proposal_args(tabela, *h);
        const LONG n = ProponujNumer(a.typ, a.seria, a.data, a.mag_firma, a.magazyn);
        Step step = Step::failed;
        std::string driver_code;
        if (n != 0 && tm.active()) {
            h->restore_copy(false);
            h->set_number(n);
            h->save_copy();
            if (h->write(add)) {
                h->restore_copy(true);
                t_saved = {};
                step = Step::written;
            } else if (line_table && db::FILEERROR() == kSessionClosed) {
                if (rt::QZAPIACTIVE != 0) {
                    result = 236;
                    step = Step::session_closed;
                } else {
                    tm.rollback();
                    msg::GLOBALERRORS().THROW(30218);
                    shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = 0; });
                    rt::notify(1, 280, 0);
                    return result;
                }
            } else {
                t_saved = {db::ERRORCODE(), db::FERROR(), db::FILEERRORCODE(), db::FILEERROR()};
                msg::GLOBALERRORS().SETERRORS();
                driver_code = t_saved.driver_code;
            }
        }

        // The outcome.
        if (step == Step::written) {
            tm.commit();
            return 0;
        }
        if (step == Step::session_closed) {
            tm.rollback();
            return 236;
        }
        result = (driver_code.empty() || driver_code == db::kDuplicateKey || driver_code == db::kRaised) ? 2 : -1;
        if (result == -1 || tm.active()) {
            tm.rollback();
            return result;
        }
        if (msg::STANDARDWARNING(25, tabela) != 16) return 2;
        const Args r = proposal_args(tabela, *h);
        if (UsunZWolnych(r.firma, r.typ, r.seria, r.data, h->fields().numer, r.mag_firma, r.magazyn) != 0) return 2;
        // A retry needs a transaction of its own: the one it had is gone.
        if (!tm.start("WOL::Autonumeruj")) return 6;
    }
}

}  // namespace yeb::numbering::WOL2
