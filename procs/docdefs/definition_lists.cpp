/*
 * Appends contractor kinds, BST components and SAD amounts to queues the caller owns, without
 * clearing them first. Kinds and amounts come from copies of the definition caches, which must be
 * loaded beforehand; the components, and the kinds for a contact template, are queried from the
 * database instead. Each procedure opens a frame and gives up when that fails. The answer is 0 on
 * success and failure alike, so a caller learns the outcome only from what was added.
 */
#include "procs/docdefs/definition_lists.hpp"

#include <algorithm>

#include "platform/db/session.hpp"
#include "platform/dictionary/docdefs_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/docdefs/definition_caches.hpp"
#include "procs/docdefs/definitions.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/exports.hpp"

namespace yeb::docdefs {
namespace {

// The limit is applied before clipping. For CSTRING targets callers pass one less than the
// declared size, such as 5 for CSTRING(6), leaving room for the terminator.
std::string cut(std::string_view s, std::size_t n) { return std::string(text::clip(s.substr(0, n))); }

template <class Q>
bool holds_id(const Q& q, LONG id) {
    return std::any_of(q.entries.begin(), q.entries.end(), [&](const auto& e) { return e.LID == id; });
}

// An amount qualifies when one of its node records is for frsId and lists the kind. Ids already in
// wynik are skipped, including those it held before the call, and so is an amount that has no
// definition.
void node_sad_amounts(LONG typDokumentu, LONG frsId, DomyslneKwotySAD& wynik) {
    const LONG mapped = DokMapTypDokumentuKwotySAD(typDokumentu);
    // Kinds without a definition of their own share the amounts assigned to kind 0.
    const LONG kind = kind_undefined(mapped) ? 0 : mapped;
    for (const auto& a : copy_sad_assignments()) {
        const bool assigned = std::any_of(a.nodes.begin(), a.nodes.end(), [&](const auto& n) {
            return n.node == frsId && std::find(n.kinds.begin(), n.kinds.end(), kind) != n.kinds.end();
        });
        if (!assigned || holds_id(wynik, a.amount)) continue;
        if (auto d = find_sad_amount(a.amount)) wynik.entries.push_back({d->id, d->code, d->name, d->currency});
    }
}

}  // namespace

LONG DokWczytajRodzajeKnt(LONG typDokumentu, LONG wzorzec, MozliweRodzajeKntQueue& wynik) {
    frame::ProcedureFrame f("DokWczytajRodzajeKnt");
    if (!f) return 0;
    // A template takes its kinds from the dictionary tables, active ones only, and returns without
    // consulting the caches, even when no row matches. Kind 4181 with wzorzec 0 or less takes the
    // cache path below.
    if (typDokumentu == 4181 && wzorzec > 0) {
        db::Lease l;
        db::Statement* st =
            l ? l->prepare("SELECT SLW_ID, SLW_WartoscS FROM YEB.SlownikiStruktura INNER JOIN YEB.Slowniki "
                           "ON SLS_Id = SLW_SLSId INNER JOIN YEB.CRMWzorceRodzajeKnt ON SLW_ID = CWR_RodzajId "
                           "WHERE SLS_Predefiniowany = 14 AND SLW_Aktywny = 1 AND CWR_CWWId = ? "
                           "ORDER BY SLW_WartoscS")
              : nullptr;
        db::Param p[] = {wzorzec};
        if (st == nullptr || !st->execute(p)) return 0;
        while (st->next_row())
            wynik.entries.push_back({static_cast<LONG>(st->get_int(0)), cut(st->get_text(1), 255)});
        st->reset();
        return 0;
    }
    const LONG kind = DokMapTypDokumentuRodzajeKontrahentow(typDokumentu);
    // Names are copied once, ahead of the loop, and joined by id; an assigned kind that has no
    // name is left out.
    const auto names = copy_contractor_kinds();
    for (const auto& a : copy_contractor_kind_assignments()) {
        if (std::find(a.kinds.begin(), a.kinds.end(), kind) == a.kinds.end()) continue;
        if (std::any_of(wynik.entries.begin(), wynik.entries.end(), [&](const auto& e) { return e.id == a.id; }))
            continue;
        auto n = std::find_if(names.begin(), names.end(), [&](const auto& k) { return k.id == a.id; });
        if (n != names.end()) wynik.entries.push_back({a.id, cut(n->name, 255)});
    }
    return 0;
}

LONG DokWczytajSkladnikiBST(LONG frsId, SkladnikiBSTQueue& wynik) {
    frame::ProcedureFrame f("DokWczytajSkladnikiBST");
    if (!f) return 0;
    if (!db::open_tables<dict::BstSkladnikiRec, dict::DokDefinicjeRec, dict::DokRelacjeRec>()) return 0;
    db::Lease l;
    db::Statement* st =
        l ? l->prepare("SELECT BsS_Id, BsS_Kod, BsS_Nazwa, BsS_Opis, BsS_Flaga FROM YEB.DokDefinicje "
                       "INNER JOIN YEB.DokRelacje ON Dor_DokId = Dok_Id "
                       "INNER JOIN YEB.BstSkladniki ON BsS_Id = Dor_MsNumer "
                       "WHERE Dok_FrsId = ? AND Dok_GIDTyp = 14448 AND Dor_MsTyp = 14402 "
                       "ORDER BY Dok_Id, Dor_MsTyp, Dor_MsNumer")
          : nullptr;
    db::Param p[] = {frsId};
    if (st == nullptr || !st->execute(p)) return 0;
    // Rows are appended without a duplicate check, so a component related twice appears twice.
    while (st->next_row())
        wynik.entries.push_back({static_cast<LONG>(st->get_int(0)), cut(st->get_text(1), 5),
                                 cut(st->get_text(2), 255), cut(st->get_text(3), 2048),
                                 static_cast<BYTE>(st->get_int(4))});
    st->reset();
    return 0;
}

LONG DokDomyslneKwotySADWezla(LONG typDokumentu, LONG frsId, DomyslneKwotySAD& wynik) {
    frame::ProcedureFrame f("DokDomyslneKwotySADWezla");
    if (!f) return 0;
    node_sad_amounts(typDokumentu, frsId, wynik);
    return 0;
}

LONG DokWczytajDomyslneKwotySAD(LONG typDokumentu, LONG frsId, DomyslneKwotySAD& wynik) {
    frame::ProcedureFrame f("DokWczytajDomyslneKwotySAD");
    if (!f) return 0;
    // Collecting into a separate list limits the duplicate check to this node's amounts: if the
    // caller already holds id 5 and the node has it too, 5 is appended again, whereas
    // DokDomyslneKwotySADWezla would skip it.
    DomyslneKwotySAD node;
    node_sad_amounts(typDokumentu, frsId, node);
    wynik.entries.insert(wynik.entries.end(), node.entries.begin(), node.entries.end());
    return 0;
}

}  // namespace yeb::docdefs

// After @F each L stands for a LONG, and a queue is written as the length of its yeb_export_name
// and the name itself, here 22.
YEB_PROC_EXPORT("DOKWCZYTAJRODZAJEKNT@FLL22MOZLIWERODZAJEKNTQUEUE", yeb::docdefs::DokWczytajRodzajeKnt)
YEB_PROC_EXPORT("DOKWCZYTAJSKLADNIKIBST@FL17SKLADNIKIBSTQUEUE", yeb::docdefs::DokWczytajSkladnikiBST)
YEB_PROC_EXPORT("DOKDOMYSLNEKWOTYSADWEZLA@FLL16DOMYSLNEKWOTYSAD", yeb::docdefs::DokDomyslneKwotySADWezla)
YEB_PROC_EXPORT("DOKWCZYTAJDOMYSLNEKWOTYSAD@FLL16DOMYSLNEKWOTYSAD", yeb::docdefs::DokWczytajDomyslneKwotySAD)
