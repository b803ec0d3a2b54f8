/*
 * Builds and compares lists of warehouses for document definitions. append_node_warehouses turns a
 * document type and a node into entries, joining the definition's assignments with the company's
 * warehouses, and compare_warehouse_lists intersects two such lists. The exported procedures open
 * a procedure frame and then call these two helpers or search a list themselves; when the frame
 * does not open they return 0 and leave the caller's data alone. Results travel through the lists
 * passed in, so it matters which calls append and which replace.
 */
#include "procs/docdefs/warehouses.hpp"

#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/exports.hpp"

namespace yeb::docdefs {
namespace {

MozliweMagazynyQueue::Entry entry_of(const WarehouseEntry& w) {
    MozliweMagazynyQueue::Entry e;
    e.GGID = w.GID;
    e.SKOD = w.Kod;
    e.SNAZWA = w.Nazwa;
    e.LODDZIAL = w.Oddzial;
    e.LZABLOKOWANY = w.Zablokowany;
    return e;
}

}  // namespace

// Adds to `wynik` without clearing it and skips a warehouse it already holds, so calls for several
// definitions can be gathered in one list.
void append_node_warehouses(LONG typDokumentu, LONG frsId, MozliweMagazynyQueue& wynik, BYTE wlasny) {
    const LONG mapped = DokMapTypDokumentuMagazyny(typDokumentu);
    // Settled before the test for node 0: with mapped type 9473 and `wlasny` 0, a `frsId` of 0
    // reads node 1 and not the whole company.
    const LONG node = mapped == 9473 && wlasny == 0 ? 1 : frsId;
    const auto company = copy_warehouses();
    if (node == 0) {
        for (const auto& w : company)
            if (!wynik.holds(w.GID)) wynik.entries.push_back(entry_of(w));
        return;
    }
    const LONG kind = kind_undefined(mapped) ? 0 : mapped;
    for (const auto& a : copy_definition_warehouses()) {
        if (!a.assigned(node, kind)) continue;
        // An assignment carries only a warehouse number, so the rest of the entry comes from the
        // company's list. A number without a type 208 warehouse there adds nothing. The result
        // follows the order of the assignments.
        for (const auto& w : company)
            if (w.GID.GIDTyp == 208 && w.GID.GIDNumer == a.number && !wynik.holds(w.GID)) {
                wynik.entries.push_back(entry_of(w));
                break;
            }
    }
}

// Positions count from 1. For `lista` A, B, C, D and `dozwolone` A, C the result is 2 without
// `wspolne`, as the search stops at B; with it the result is 4, and `wspolne` becomes A, C.
LONG compare_warehouse_lists(const MozliweMagazynyQueue& lista, const MozliweMagazynyQueue& dozwolone,
                   MozliweMagazynyQueue* wspolne) {
    LONG position = 0;
    // Collected apart and moved at the end, so `wspolne` may be the same list as one of the
    // inputs.
    std::vector<MozliweMagazynyQueue::Entry> common;
    for (std::size_t i = 0; i < lista.entries.size(); ++i) {
        if (dozwolone.holds(lista.entries[i].GGID)) {
            common.push_back(lista.entries[i]);
            continue;
        }
        if (wspolne == nullptr) return static_cast<LONG>(i + 1);
        position = static_cast<LONG>(i + 1);
    }
    if (wspolne != nullptr) wspolne->entries = std::move(common);
    return position;
}

LONG DokMagazynyWezla(LONG typDokumentu, LONG frsId, MozliweMagazynyQueue& wynik,
                      std::optional<BYTE> wlasnyWezel) {
    frame::ProcedureFrame f("DokMagazynyWezla");
    if (!f) return 0;
    append_node_warehouses(typDokumentu, frsId, wynik, wlasnyWezel.value_or(0));
    return 0;
}

BYTE DokSprawdzMagazyn(MozliweMagazynyQueue& lista, std::optional<std::string> gid,
                       std::optional<std::string> kod) {
    frame::ProcedureFrame f("DokSprawdzMagazyn");
    if (!f) return 0;
    // The entry found is handed back in the list's buffer. Clearing it first means a miss leaves
    // an empty entry, not that of an earlier search.
    lista.buffer = {};
    for (const auto& e : lista.entries) {
        // A given `gid` decides alone, even when `kod` is given too. With neither, nothing
        // matches.
        const bool found = gid ? e.GGID == shared::TGID::from_string(*gid)
                               : kod && text::equal_clipped(e.SKOD, *kod);
        if (found) {
            lista.buffer = e;
            return 1;
        }
    }
    return 0;
}

LONG DokPorownajDostepneMagazyny(MozliweMagazynyQueue& lista, MozliweMagazynyQueue& dozwolone,
                                 MayBeAbsent<MozliweMagazynyQueue> wspolne) {
    frame::ProcedureFrame f("DokPorownajDostepneMagazyny");
    if (!f) return 0;
    return compare_warehouse_lists(lista, dozwolone, wspolne.p);
}

LONG DokPrawoDoKonwersjiPozycji(LONG frsIdZrodla, LONG typZrodla, LONG frsIdCelu, LONG typCelu,
                                std::string& magazyn, MayBeAbsent<MozliweMagazynyQueue> wynik,
                                std::optional<LONG>) {
    frame::ProcedureFrame f("DokPrawoDoKonwersjiPozycji");
    if (!f) return 0;
    MozliweMagazynyQueue source, common;
    append_node_warehouses(typZrodla, frsIdZrodla, source, 0);
    // A target type of 0 leaves `common` empty, so the answer is 0. `magazyn` and `wynik` are
    // changed only when the answer is 1.
    if (typCelu != 0) {
        MozliweMagazynyQueue target;
        append_node_warehouses(typCelu, frsIdCelu, target, 0);
        compare_warehouse_lists(source, target, &common);
    }
    if (common.entries.empty()) return 0;
    // The caller's text keeps its length: the 12 bytes, cut or blank-padded to it.
    const std::string g = common.entries.front().GGID.to_string();
    const std::size_t width = magazyn.size();
    magazyn = g.substr(0, width);
    if (magazyn.size() < width) magazyn.append(width - magazyn.size(), ' ');
    // Appended after what the caller's list holds, without the duplicate check made in
    // append_node_warehouses.
    if (wynik)
        for (const auto& e : common.entries) wynik->entries.push_back(e);
    return 1;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("DOKMAGAZYNYWEZLA@FLL20MOZLIWEMAGAZYNYQUEUEOUC", yeb::docdefs::DokMagazynyWezla)
YEB_PROC_EXPORT("DOKSPRAWDZMAGAZYN@F20MOZLIWEMAGAZYNYQUEUEOSBOSB", yeb::docdefs::DokSprawdzMagazyn)
YEB_PROC_EXPORT("DOKPOROWNAJDOSTEPNEMAGAZYNY@F20MOZLIWEMAGAZYNYQUEUE20MOZLIWEMAGAZYNYQUEUE20MOZLIWEMAGAZYNYQUEUE",
                yeb::docdefs::DokPorownajDostepneMagazyny)
YEB_PROC_EXPORT("DOKPRAWODOKONWERSJIPOZYCJI@FLLLLRSB20MOZLIWEMAGAZYNYQUEUEOL",
                yeb::docdefs::DokPrawoDoKonwersjiPozycji)
