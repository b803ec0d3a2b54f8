/*
 * Finds the VAT letters of the configured printer and the names of its payment forms. GetVatTable
 * looks the printer up by kind and name, through a replaceable source or else in Nazwy, and stores
 * the letters in the shared library state. vat_letter then reads single letters from that text,
 * while DFZWROCNAZWEFORMYPLT queries the database on each call, using the printer name held in the
 * same state.
 */
#include "fiscal/vat_table.hpp"

#include <mutex>

#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/state.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"

namespace yeb::fis {
namespace {

// A local static is built on first use, so the source can be set before this unit's own statics
// would have been initialised.
std::mutex& source_mutex() {
    static std::mutex m;
    return m;
}

VatTableSource& source() {
    static VatTableSource s;
    return s;
}

// The first Nazwy row of the printer in primary-key order, through the thread's view.
VatTableLookup read_from_nazwy(BYTE kind, std::string_view name) {
    auto& t = db::thread_table<dict::NazwyRec>();
    if (db::open_table<dict::NazwyRec>() == nullptr) return {};
    db::View<dict::NazwyRec> view(t, 0);
    if (!view.set_filter("Naz_GIDTyp = ? AND Naz_GIDNumer = ? AND Naz_Nazwa = ?",
                         {std::int64_t{kVatTableKind}, std::int64_t{kind == 0 ? 0 : 1}, std::string(name)}))
        return {};
    // From here the table counts as readable. A missing row leaves letters empty, which the caller
    // treats differently from a table it could not read.
    VatTableLookup found{true, std::nullopt};
    if (view.open() && view.first()) found.letters = t.rec.Naz_Opis;
    view.close();
    return found;
}

}  // namespace

void set_vat_table_source(VatTableSource s) {
    std::lock_guard lock(source_mutex());
    source() = std::move(s);
}

void GetVatTable(BYTE kind, std::string_view name) {
    frame::ProcedureFrame frame("GetVatTable");
    if (!frame) return;
    VatTableSource lookup;
    {
        std::lock_guard lock(source_mutex());
        // The source is copied under its mutex and called after release, so a slow lookup does not
        // block set_vat_table_source.
        lookup = source();
    }
    StanBibliotekiFiskalnej& s = state();
    std::string key, shown;
    if (kind == 0) {
        // Legacy printers are looked up in upper case; a driver-object name keeps its case.
        key = text::upper(text::clip(name));
        shown = key;
    } else {
        key = std::string(name);
        shown = text::clip(s.NazwaWyswietlanaDrukarki).empty() ? key : s.NazwaWyswietlanaDrukarki;
    }
    // A table that cannot be read leaves the printer not configured.
    VatTableLookup found = lookup ? lookup(kind, text::clip(key)) : read_from_nazwy(kind, text::clip(key));
    if (!found.readable) return;
    // Without a row the user gets message 5013 and TabelaVAT stays as it was, yet the printer
    // still counts as configured.
    if (!found.letters) deliver(5013, nullptr, shown);
    else s.TabelaVAT = text::string_value(*found.letters, 255);
    s.DrukarkaSkonfigurowana = 1;
}

std::string vat_letter(int index) {
    // In " K L" index 1 gives K and index 2 gives L.
    std::string letter = text::sub(state().TabelaVAT, static_cast<std::size_t>(2 * index), 1);
    return letter.empty() ? std::string(" ") : letter;
}

std::string DFZWROCNAZWEFORMYPLT(BYTE form) {
    std::string printer;
    {
        auto lock = lock_state();
        // The name is copied so that the lock is not held during the query.
        printer = std::string(text::clip(state().NazwaDrukarki));
    }
    std::string name;
    // A failing query leaves the name empty, which the payment reports.
    if (db::EXECSQL_STRING("SELECT NaR_WartoscS FROM YEB.NazRelacje JOIN YEB.Nazwy"
                           " ON NaR_NazTyp = Naz_GIDTyp AND NaR_NazLp = Naz_GIDLp"
                           " WHERE NaR_NazTyp = ? AND Naz_Nazwa = ? AND NaR_ObiTyp = ? AND NaR_ObiNumer = ?",
                           name, {kVatTableKind, printer, kPaymentFormKind, static_cast<LONG>(form)}) != 0)
        return {};
    return std::string(text::clip(text::cut(name, 40)));
}

}  // namespace yeb::fis

YEB_FIS_EXPORT("DFZWROCNAZWEFORMYPLT@FUC", yeb::fis::DFZWROCNAZWEFORMYPLT)
