/*
 * Collects the numbering series a document kind may use at a node. Both exported calls go through
 * one helper that reads copies of the cached series and definition assignments, filters them by
 * the correction rule and appends to a list. The two-node call gathers into private lists first,
 * so the caller's list receives only the final selection. A refused procedure frame appends
 * nothing and still returns 0.
 */
#include "procs/docdefs/series.hpp"

#include <cstdlib>

#include "platform/frame/frame.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/document_kinds.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/exports.hpp"

namespace yeb::docdefs {
namespace {

shared::TGID series_gid(LONG number) { return shared::TGID{0, 0, number, 0}; }

void node_series(LONG typDokumentu, LONG frsId, T_G_SPR_QSERIE& wynik) {
    const LONG kind = std::abs(typDokumentu);
    // Bit 8 of the kind marks a correction: 2041 has it, 2033 does not. When the rule applies,
    // LKOREKTA 0 suits both, 1 only ordinary kinds and 2 only corrections.
    const bool rule = typDokumentu >= 0 && CZYDOKUMENTZKOREKTA(static_cast<SHORT>(kind)) != 0;
    const bool correction = (kind & 8) != 0;
    const LONG mapped = DokMapTypDokumentuSerie(
        DokMapTypDokumentu(static_cast<SHORT>(kind), std::nullopt, std::nullopt), 0, 0);
    auto passes = [&](const SeriesEntry& s) {
        return !rule || s.LKOREKTA == 0 || kind == 0 || (s.LKOREKTA == 1 && !correction) ||
               (s.LKOREKTA == 2 && correction);
    };
    // Node 0 has no assignments to consult, so the whole series cache is offered.
    if (frsId == 0) {
        for (const auto& s : copy_series())
            if (passes(s) && !wynik.holds(s.GGID)) wynik.entries.push_back(s);
        return;
    }
    const LONG looked_for = kind_undefined(mapped) ? 0 : mapped;
    for (const auto& a : copy_definition_series()) {
        if (!a.assigned(frsId, looked_for)) continue;
        const shared::TGID g = series_gid(a.number);
        if (wynik.holds(g)) continue;
        auto s = find_series(g);
        if (!s || !passes(*s)) continue;
        SeriesEntry e = *s;
        e.COPIS.clear();
        wynik.entries.push_back(std::move(e));
    }
}

}  // namespace

LONG DokSerieWezla(LONG typDokumentu, LONG frsId, T_G_SPR_QSERIE& wynik) {
    frame::ProcedureFrame f("DokSerieWezla");
    if (!f) return 0;
    node_series(typDokumentu, frsId, wynik);
    return 0;
}

LONG DokWczytajSerie(LONG typDokumentu, LONG frsId, LONG frsIdW, T_G_SPR_QSERIE& wynik) {
    frame::ProcedureFrame f("DokWczytajSerie");
    if (!f) return 0;
    T_G_SPR_QSERIE first;
    node_series(typDokumentu, frsId, first);
    // The lists are intersected only for two different non-zero nodes; otherwise the first node's
    // list alone decides.
    const bool two_nodes = frsId != 0 && frsIdW != 0 && frsIdW != frsId;
    T_G_SPR_QSERIE second;
    if (two_nodes) node_series(typDokumentu, frsIdW, second);
    for (const auto& s : first.entries)
        if (s.LODDZIAL == 0 && (!two_nodes || second.holds(s.GGID))) wynik.entries.push_back(s);
    return 0;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("DOKSERIEWEZLA@FLL14T_G_SPR_QSERIE", yeb::docdefs::DokSerieWezla)
YEB_PROC_EXPORT("DOKWCZYTAJSERIE@FLLL14T_G_SPR_QSERIE", yeb::docdefs::DokWczytajSerie)
