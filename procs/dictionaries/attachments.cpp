/*
 * Stores an attachment as one table row with its bytes as a blob, then ties it to its object by a
 * row in a second table. The attachment row, its reference to itself, the bytes and their size go
 * in one transaction; the link and the history entry follow after the commit, so they refer to an
 * id that exists. Types are looked up in a process-wide list behind a lock, which has to be filled
 * first or the lookups find nothing.
 */
#include "procs/dictionaries/attachments.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "platform/db/blob.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/attachments_tables.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/history.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {
namespace {

struct Types {
    std::shared_mutex mu;
    std::vector<TypDanychBinarnych> q;
};
// Built on first use, so the list can be reached even while other static objects are still being
// set up.
Types& types() {
    static Types t;
    return t;
}

// The pointer leads into the caller's vector and holds only while that vector is alive and
// unchanged.
const TypDanychBinarnych* find_id(const std::vector<TypDanychBinarnych>& q, LONG id) {
    for (const auto& e : q)
        if (e.ID == id) return &e;
    return nullptr;
}

// Rolls the named transaction back and answers 0.
LONG fail(db::TransactionManager& tm) {
    tm.rollback();
    return 0;
}

}  // namespace

void set_binary_types(std::vector<TypDanychBinarnych> q) {
    std::unique_lock l(types().mu);
    types().q = std::move(q);
}

// Hands out a copy, so callers can walk the list without holding the lock while another thread
// replaces it.
std::vector<TypDanychBinarnych> copy_binary_types() {
    std::shared_lock l(types().mu);
    return types().q;
}

BYTE CZYSTANDARDOWYZALACZNIK(SHORT subposition) { return subposition == 0 ? 1 : 0; }

// Answers the first type in list order whose mask text contains the extension, whatever the letter
// case: "pdf" becomes "*.PDF" and is found in "*.ps|*.pdf". The extension comes without its dot; 0
// means no match.
LONG ZNAJDZTYPDLAROZSZERZENIA(std::string extension) {
    const std::string mask = "*." + text::upper(text::clip(extension));
    for (const auto& e : copy_binary_types()) {
        // These two predefined entries are passed over even when their masks would match.
        if (e.PREDEFINIOWANY == 85 || e.PREDEFINIOWANY == 155) continue;
        if (text::upper(e.PLIKI).find(mask) != std::string::npos) return e.ID;
    }
    return 0;
}

LONG DANEBINARNEWSTAW(SHORT kind, LONG number, LONG line, SHORT subposition, std::optional<std::string> name,
                      std::optional<LONG> type, std::optional<std::string> extension, CString* data,
                      std::optional<LONG> length, std::optional<SHORT> storage, std::optional<BYTE> archival,
                      std::optional<BYTE> system, std::optional<std::string> code, std::optional<LONG> procedure,
                      std::optional<LONG> quenta) {
    auto& dao = db::thread_table<dict::DaneObiektyRec>();
    auto& dab = db::thread_table<dict::DaneBinarneRec>();
    // Opened before the transaction starts, so a failure here leaves nothing to roll back.
    if (!db::open_tables<dict::DaneObiektyRec, dict::DaneBinarneRec>()) return 0;

    auto& tm = db::transactions();
    if (!tm.start("DaneBinarneWstaw")) return 0;

    const auto [session, operator_no, company] = shared::Grupa_konfiguracji::read(
        [](const auto& g) { return std::tuple{g.SesjaId, g.OperatorGID.GIDNumer, g.FirmaId}; });

    // The record belongs to the thread and is reused between calls; without clearing, fields not
    // set below would carry over from the previous one.
    dab.clear();
    auto& r = dab.rec;
    r.DAB_VendrixTypDanych = (type && (*type == 85 || *type == -85)) ? 1 : 0;
    r.DAB_Archiwalny = archival.value_or(0);
    r.DAB_Nazwa = text::cstring_value(text::clip(name.value_or("")), 100);
    // The name doubles as the code unless the caller passes a code of its own.
    r.DAB_Kod = text::cstring_value(text::clip(name.value_or("")), 100);
    if (code) r.DAB_Kod = text::cstring_value(text::clip(*code), 100);
    // One copy serves the whole call, so the pointers found in it stay valid even if the shared
    // list is replaced meanwhile.
    const std::vector<TypDanychBinarnych> q = copy_binary_types();
    LONG t = type.value_or(0);
    // A negative type names a predefined entry rather than an id: -5 looks for PREDEFINIOWANY 5
    // and stores that entry's ID and default group. With no such entry both become 0. A type of 0
    // or more is stored as given, without a lookup.
    if (t < 0) {
        const TypDanychBinarnych* found = nullptr;
        for (const auto& e : q)
            if (e.PREDEFINIOWANY == -t) {
                found = &e;
                break;
            }
        t = found ? found->ID : 0;
        r.DAB_DBGId = found ? found->GRUPADOMYSLNA : 0;
    }
    r.DAB_TypId = t;
    r.DAB_Rozszerzenie = text::cstring_value(extension.value_or(""), 32);
    r.DAB_Systemowa = system.value_or(0);
    r.DAB_ProcID = procedure.value_or(0);

    const LONG now = time::TIMESTAMP();
    r.DAB_Rozmiar = 0;
    r.DAB_Usuwac = 0;
    r.DAB_CzasModyfikacji = now;
    r.DAB_OpeNumer = operator_no;
    r.DAB_Tlumaczenie = -time::CLOCK();  // until the id is known
    r.DAB_Jezyk = 0;
    r.DAB_Aktywny = session;
    r.DAB_CzasArchiwizacji = kCurrentVersion;
    r.DAB_Quenta = static_cast<std::uint8_t>(quenta.value_or(1));
    r.DAB_CzasDodania = now;
    r.DAB_OpeNumerD = operator_no;
    if (!dab.add_identity() || r.DAB_ID == 0) return fail(tm);
    const LONG id = r.DAB_ID;
    r.DAB_CzasArchiwizacji = kCurrentVersion;

    // The row has to point to its own id, which is known only after the insert, so a second
    // statement replaces the temporary value.
    if (db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_Tlumaczenie = DAB_ID WHERE DAB_ID = ?", {id}) != 0)
        return fail(tm);

    if (data != nullptr) {
        // A length past the buffer is cut to the buffer: nothing beyond it is read.
        const std::size_t have = data->size();
        // Without a length the data ends at its first zero byte, so binary content needs an
        // explicit one. A negative length stores 0 bytes; cast without the max it would turn huge
        // and then be cut to the whole buffer.
        std::size_t len = length ? static_cast<std::size_t>(std::max<LONG>(*length, 0))
                                 : std::strlen(data->c_str());
        if (len > have) len = have;
        const TypDanychBinarnych* te = find_id(q, t);
        const SHORT kind_of_storage = storage ? *storage : (te ? te->PAKOWAC : SHORT{-1});
        (void)kind_of_storage;  // one storage form here: the bytes as they are
        std::istringstream in(std::string(data->data(), len));
        db::Position pos;
        // The blob goes to the row just added, addressed by id and version together, because
        // versions of an attachment share the id.
        pos.key = {db::Value(std::int64_t{id}), db::Value(std::int64_t{kCurrentVersion})};
        if (!db::write_blob(dict::DaneBinarneRec::def(), "DAB_Dane", pos, in, len)) {
            msg::GLOBALERRORS().SETERRORS();
            return fail(tm);
        }
        // Records the length after cutting, so the size agrees with the bytes handed to the blob
        // writer.
        if (db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_Rozmiar = ? WHERE DAB_ID = ? AND DAB_CzasArchiwizacji = ?",
                        {static_cast<std::int64_t>(len), id, kCurrentVersion}) != 0)
            return fail(tm);
    }
    if (!tm.commit()) return fail(tm);

    // The in-edit marker of the new row is cleared now that it is committed.
    db::EXECSQL("UPDATE YEB.DaneBinarne SET DAB_Aktywny = 0 WHERE DAB_ID = ? AND DAB_CzasArchiwizacji = ?",
                {id, kCurrentVersion});
    // The updates above went past the record in memory, so the row is fetched again by its id and
    // version.
    dab.clear();
    dab.rec.DAB_ID = id;
    dab.rec.DAB_CzasArchiwizacji = kCurrentVersion;
    dab.get(0);

    const std::uint8_t sys = system.value_or(0);
    dao.clear();
    auto& d = dao.rec;
    d.DAO_DABId = id;
    d.DAO_ObiTyp = kind;
    d.DAO_ObiNumer = number;
    d.DAO_ObiLp = static_cast<std::int16_t>(line);
    d.DAO_ObiSubLp = subposition;
    d.DAO_Przelacznik1 = 1;
    d.DAO_Przelacznik2 = 1;
    d.DAO_Systemowa = sys;
    // The link goes to the end of the object's list: with positions 1, 2 and 5 taken it gets 6,
    // and the first one gets 1. A failed query also gives 1.
    std::int32_t position = 0;
    if (db::GETSQL_LONG("SELECT COALESCE(MAX(DAO_Pozycja),0)+1 FROM YEB.DaneObiekty WHERE DAO_ObiNumer = ? AND "
                        "DAO_ObiTyp = ?",
                        position, {number, kind}) == 0)
        position = 1;
    d.DAO_Pozycja = position;
    // Kind 0 keeps the attachment without a link. History is written only for a link that was
    // added with subposition 0; whichever way this goes, the id is returned, since the attachment
    // is already committed.
    if (kind != 0 && dao.add() && CZYSTANDARDOWYZALACZNIK(subposition) == 1) {
        const shared::TGID g{kind, company, number, static_cast<SHORT>(line)};
        ZAPISZHISTORIEOPERACJI(18, g.to_string());
    }
    return id;
}

LONG DANEBINARNEWSTAWC(SHORT kind, LONG number, LONG type, std::string name, std::string extension,
                       std::string data) {
    // Our text is UTF-8: the length passed is the data's byte length, so nothing is cut.
    CString buffer(data);
    const LONG len = static_cast<LONG>(buffer.size());
    // Passing the length keeps the store from measuring the data up to a zero byte, and the
    // explicit 0 at the end replaces the default of 1.
    return DANEBINARNEWSTAW(kind, number, 0, 0, std::move(name), type, std::move(extension), &buffer, len,
                            std::nullopt, BYTE{0}, BYTE{0}, std::nullopt, LONG{0}, LONG{0});
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("DANEBINARNEWSTAW@FSLLSOSBOLOSBPSCOLOSOUCOUCOSBOLOL",
                yeb::dictionaries::DANEBINARNEWSTAW)
YEB_PROC_EXPORT_PLAIN("DANEBINARNEWSTAWC", "SLLSBSBSB", yeb::dictionaries::DANEBINARNEWSTAWC)
YEB_PROC_EXPORT("ZNAJDZTYPDLAROZSZERZENIA@FSB", yeb::dictionaries::ZNAJDZTYPDLAROZSZERZENIA)
YEB_PROC_EXPORT("CZYSTANDARDOWYZALACZNIK@FS", yeb::dictionaries::CZYSTANDARDOWYZALACZNIK)
