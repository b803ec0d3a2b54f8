/*
 * Resolves which node's definition applies to a kind and moves settings between the definition
 * cache and the calling thread's configuration block. DokWczytajZmienne is used in pairs: one call
 * saves the block and lays a definition over it, a later call with the same saved group puts it
 * back. DokOdczytajZmienna reads one setting straight from the cache and leaves the block alone.
 */
#include "procs/docdefs/definitions.hpp"

#include <algorithm>
#include <set>

#include "platform/ext/global_queues.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {

bool kind_without_definition(LONG k) {
    static const std::set<LONG> kinds = {1832, 2003, 1836, 1529, 3378, 2044, 2041, 1528, 3386,
                                         3387, 3352, 2045, 2004, 4336, 2009, 2008, 2013, 1624,
                                         2047, 2043, 2035, 1497, 1625, 2010, 1498, 2042, 1320};
    return kinds.contains(k);
}

bool kind_undefined(LONG k) { return !kind_is_defined(k) || kind_without_definition(k); }

// Climbs from frsId until a definition with Dziedziczy 0 is found. If node 7 and its parent 3
// inherit and node 1 above them has its own, the answer is 1; if node 1 inherits too, the climb
// ends there and the answer is 7. A parent with no entry for the kind also ends it.
LONG DokWezelRzeczywistyDok(LONG frsId, SHORT GIDTyp) {
    frame::ProcedureFrame f("DokWezelRzeczywistyDok");
    if (!f) return 0;
    if (auto own = find_definition(GIDTyp, frsId); own && own->Dziedziczy == 0) return frsId;
    auto node = ext::find_centre(frsId);
    // Parent links that come back to a node already passed are a broken chain: the node
    // asked about stays the answer, as for a chain that ends without an own definition.
    std::set<LONG> seen{frsId};
    while (node && node->id != 1) {
        auto parent = ext::find_centre(node->parent);
        if (!parent || !seen.insert(parent->id).second) break;
        auto def = find_definition(GIDTyp, parent->id);
        if (!def) break;
        if (def->Dziedziczy == 0) return parent->id;
        node = parent;
    }
    return frsId;
}

void DokWezelRzeczywistyMag() {
    frame::ProcedureFrame f("DokWezelRzeczywistyMag");
    if (!f) return;
    msg::YEBERR(100, "DokWezelRzeczywistyMag");
}

LONG DokWczytajZmienne(LONG typDokumentu, LONG frsId, LONG, GrupaDefinicjiDokumentow& zapamietane,
                       MozliweMagazynyQueue&, std::optional<LONG>) {
    frame::ProcedureFrame f("DokWczytajZmienne");
    if (!f) return 0;
    auto& block = shared::Grupa_KonfiguracjiThread::current().Definicja;
    LONG kind = DokMapTypDokumentuZmienne(typDokumentu);
    // The restore call is recognised by the mapped kind, not by typDokumentu as passed.
    if (kind == -1 && frsId == -1) {
        block = zapamietane.bytes;
        return 0;
    }
    // Must come before any overlay, or the caller's settings could not be restored.
    zapamietane.bytes = block;
    if (kind_undefined(kind)) {
        kind = 0;
        if (auto base = find_definition(0, 0)) block = base->Ustawienia;
    }
    // Also runs for an undefined kind, now as kind 0, so the node's own kind 0 settings replace
    // those of node 0. Without an entry the block keeps what it holds at this point.
    if (auto def = find_definition(kind, frsId)) block = def->Ustawienia;
    return 0;
}

std::string DokOdczytajZmienna(LONG typDokumentu, LONG frsId, LONG, std::string nazwa,
                               std::optional<Untyped> domyslna) {
    frame::ProcedureFrame f("DokOdczytajZmienna");
    if (!f) return {};
    const LONG kind = DokMapTypDokumentuZmienne(typDokumentu);
    const std::string name = text::upper(text::clip(nazwa));
    const std::string fallback = domyslna ? std::string(*domyslna) : std::string();
    // An undefined kind is refused here only when both it and the node are nonzero; otherwise the
    // lookup still runs.
    if (kind_undefined(kind) && kind != 0 && frsId != 0) return fallback;
    auto def = find_definition(kind, frsId);
    if (!def) return fallback;
    const std::string label = "G_ADM_QDEFINICJEDOKUMENTOW:" + name;
    for (const auto& field : settings_fields())
        if (setting_label(field) == label) return setting_text(def->Ustawienia, field);
    return fallback;
}

// Frees the queues through their registered global names; a name that yields no queue is passed
// over.
void ZwolnijKolejkiDefinicjiDok() {
    for (const char* q : {"OG_ADM_QRODZAJEKNTDOKUMENTOW", "OG_SPR_QMAGAZYNYPRODUKCJI",
                          "OG_ADM_QSERIEDOKUMENTOW", "OG_ADM_QMAGAZYNYDOKUMENTOW",
                          "OG_ADM_QDEFINICJEDOKUMENTOW"})
        if (auto* g = ext::global_queue(q)) g->free();
}

}  // namespace yeb::docdefs

// O marks the parameter after it as optional, so OL is an optional LONG.
YEB_PROC_EXPORT("DOKWEZELRZECZYWISTYDOK@FLS", yeb::docdefs::DokWezelRzeczywistyDok)
YEB_PROC_EXPORT("DOKWEZELRZECZYWISTYMAG@F", yeb::docdefs::DokWezelRzeczywistyMag)
YEB_PROC_EXPORT("DOKWCZYTAJZMIENNE@FLLL24GRUPADEFINICJIDOKUMENTOW20MOZLIWEMAGAZYNYQUEUEOL",
                yeb::docdefs::DokWczytajZmienne)
YEB_PROC_EXPORT("DOKODCZYTAJZMIENNA@FLLLSBOU", yeb::docdefs::DokOdczytajZmienna)
YEB_PROC_EXPORT("ZWOLNIJKOLEJKIDEFINICJIDOK@F", yeb::docdefs::ZwolnijKolejkiDefinicjiDok)
