/*
 * Locks one series' row in Serie for the caller by selecting it inside a transaction; nothing is
 * written. The caller needs a transaction of its own already open: the commit here then ends just
 * a nested level and the lock stays.
 */
#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "procs/numbering/free_numbers_internal.hpp"

namespace yeb::numbering::WOL2 {

LONG Semafor(SHORT, std::string seria) {
    frame::ProcedureFrame f("WOL::Semafor");
    if (!f) return 0;
    if (detail::open_header_of("TraNag") == nullptr) return 1;
    if (!db::transactions().start("WOL::Semafor")) {
        msg::STANDARDWARNING(34, "Wolne");
        return 6;
    }
    // The row lock lasts until the outermost transaction ends (SQLite: the write
    // transaction already holds the database).
    std::string suffix;
    {
        // The inner block ends this lease before the query below runs.
        db::Lease c;
        if (c) suffix = c->dialect().row_lock_suffix();
    }
    std::int32_t id = 0;
    if (db::EXECSQL_LONG("SELECT Ser_GIDNumer FROM YEB.Serie WHERE Ser_Nazwa=?" + suffix,
                         id, {text::clip(seria)}) != 0) {
        msg::GLOBALERRORS().SETERRORS();
        db::transactions().rollback();
        return 1;
    }
    // Without a caller's transaction this is the outermost commit, which frees the row.
    db::transactions().commit();
    return 0;
}

}  // namespace yeb::numbering::WOL2
