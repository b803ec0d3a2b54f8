#include "fiscal/vat_table.hpp"

#include <mutex>

#include "fiscal/fiscal.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/state.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"

namespace yeb::fis {
namespace {

std::mutex& source_mutex() {
    static std::mutex m;
    return m;
}

VatTableSource& source() {
    static VatTableSource s;
    return s;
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
        lookup = source();
    }
    StanBibliotekiFiskalnej& s = state();
    std::string key, shown;
    if (kind == 0) {
        key = text::upper(text::clip(name));
        shown = key;
    } else {
        key = std::string(name);
        shown = text::clip(s.NazwaWyswietlanaDrukarki).empty() ? key : s.NazwaWyswietlanaDrukarki;
    }
    // No table to read: the printer stays not configured.
    VatTableLookup found = lookup ? lookup(kind, text::clip(key)) : VatTableLookup{};
    if (!found.readable) return;
    if (!found.letters) deliver(5013, nullptr, shown);
    else s.TabelaVAT = text::string_value(*found.letters, 255);
    s.DrukarkaSkonfigurowana = 1;
}

}  // namespace yeb::fis
