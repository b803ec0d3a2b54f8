/*
 * Turns a document kind code into the kind that stands for it, or into 0, by fixed tables. The
 * source-driven rules come first and, when they match, their answer is final; otherwise variant
 * kinds collapse onto a base kind. The general map and the series map take a source and sub-kind
 * from the caller, while the per-aspect maps run the base map with a fixed source and then fold or
 * reject its result. The one piece of shared state is a mutex-guarded set of defined kinds, which
 * the attribute map consults, so it has to be filled before that map can answer anything but 0.
 */
#include "procs/docdefs/kind_maps.hpp"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "platform/frame/frame.hpp"
#include "procs/exports.hpp"

namespace yeb::docdefs {
namespace {

bool in(LONG k, std::initializer_list<LONG> kinds) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// Rules 1 to 3 (orders and reservations by their source); nullopt when the kind is none
// of those.
std::optional<LONG> map_by_source(LONG kind, LONG zrodlo, LONG podtyp) {
    if (kind == 960) {
        switch (zrodlo) {
            case 640: return 8832;
            case 768: return 8960;
            case 1152: return 9344;
            // Source 1280 is the one case here that looks at the sub-kind: 8 gives 9473, anything
            // else 9472.
            case 1280: return podtyp == 8 ? 9473 : 9472;
            case 2688: return 10880;
            case 2816: return 11008;
            case 3200: return 11392;
            case 3328: return 11520;
            case 3136: return 11521;
            default: return 9472;
        }
    }
    if (kind == 2576) {
        if (zrodlo == 960 || zrodlo == 2576) return (podtyp == 5 || podtyp == 6) ? 9473 : 9472;
        if (in(zrodlo, {14343, 14345, 14346})) return 14343;
        // Any other source is itself the answer, so source 1152 gives 1152 and an omitted source,
        // read as 0, gives 0.
        return zrodlo;
    }
    if (kind == 2592) {
        if (zrodlo == 960 || zrodlo == 2592) return 9344;
        if (in(zrodlo, {14343, 14345, 14346})) return 14343;
        return zrodlo;
    }
    return std::nullopt;
}

// Omitted values read as 0, except that an omitted source still counts as a source for the
// variants without one.
LONG base_map(LONG kind, std::optional<LONG> zrodlo, std::optional<LONG> podtyp) {
    const LONG sub = podtyp.value_or(0);
    if (auto m = map_by_source(kind, zrodlo.value_or(0), sub)) return *m;
    // True for an explicit 0 but not for an omitted source: kind 1521 gives 9713 with source 0 and
    // 1521 with none. The -1 passed by aspect_base also counts as a source.
    const bool no_source = zrodlo && *zrodlo == 0;
    switch (kind) {
        case 1521: return no_source ? 9713 : sub == 12 ? 1526 : 1521;
        case 1529: return no_source ? 9721 : sub == 12 ? 1534 : 1521;
        case 2033: return no_source ? 10225 : sub == 13 ? 2038 : 2033;
        case 2041: return no_source ? 10233 : sub == 13 ? 2046 : 2033;
        case 2037: return no_source ? 10229 : 2037;
        case 2045: return no_source ? 10237 : 2037;
        case 2035: return 10225;
        case 2043: return 10233;
        default: break;
    }
    // The mask clears the bit worth 8, which each listed kind has set: 1320 becomes 1312 and 1534
    // becomes 1526. A kind added here without that bit would come back unchanged.
    if (in(kind, {1320, 1497, 1498, 1528, 1534, 1624, 1625, 1832, 1836, 2008, 2009, 2010, 2013,
                  2042, 2044, 2046, 2047}))
        return kind & 0xFFF7;
    if (in(kind, {3378, 3386, 3387})) return 3379;
    if (kind == 3352) return 3344;
    return kind;
}

// The base map for an aspect: a source that is not 0, no sub-kind.
LONG aspect_base(LONG kind) { return base_map(kind, -1, -1); }

// Meant for a result of the base map: 2035 arrives as 10225 and leaves as 2033.
LONG fold_variants(LONG k) {
    if (in(k, {1526, 1534, 9713, 9721})) return 1521;
    if (in(k, {2038, 2046, 10225, 10233})) return 2033;
    if (in(k, {10229, 10237})) return 2037;
    return k;
}

std::mutex g_defined_mutex;
// The reference is to the live set, so hold g_defined_mutex for as long as it is used.
std::set<LONG>& defined_kinds() {
    static std::set<LONG> s;
    return s;
}

// Runs the map inside a procedure frame that lives until the result is computed. If the frame does
// not open, the map is skipped and the result is 0, which a caller cannot tell from a map's own 0.
template <class F>
LONG framed(const char* name, F&& f) {
    frame::ProcedureFrame fr(name);
    if (!fr) return 0;
    return f();
}

}  // namespace

// Replaces the whole set rather than adding to it.
void set_defined_kinds(std::set<LONG> kinds) {
    std::lock_guard l(g_defined_mutex);
    defined_kinds() = std::move(kinds);
}

// The copy is made before the lock is released, so the caller may walk it while another thread
// replaces the set.
std::set<LONG> defined_kinds_copy() {
    std::lock_guard l(g_defined_mutex);
    return defined_kinds();
}

bool kind_is_defined(LONG kind) {
    std::lock_guard l(g_defined_mutex);
    return defined_kinds().contains(kind);
}

LONG DokMapTypDokumentu(SHORT GIDTyp, std::optional<LONG> zrodlo, std::optional<LONG> podtyp) {
    return framed("DokMapTypDokumentu", [&] { return base_map(GIDTyp, zrodlo, podtyp); });
}

// Unlike the base map, keeps 1529, 2041 and 2045 apart from 1521, 2033 and 2037: 1534 gives 1529
// here, not 1526. An explicit source of 0 makes no difference outside the source rules.
LONG DokMapTypDokumentuSerie(LONG GIDTyp, std::optional<LONG> zrodlo, std::optional<LONG> podtyp) {
    return framed("DokMapTypDokumentuSerie", [&]() -> LONG {
        const LONG k = GIDTyp;
        if (auto m = map_by_source(k, zrodlo.value_or(0), podtyp.value_or(0))) return *m;
        if (in(k, {2033, 2038, 10225})) return 2033;
        if (in(k, {2041, 2046, 10233})) return 2041;
        if (in(k, {1521, 1526, 9713})) return 1521;
        if (in(k, {1529, 1534, 9721})) return 1529;
        if (in(k, {2037, 10229})) return 2037;
        if (in(k, {2045, 10237})) return 2045;
        if (k == 2035) return 10225;
        if (k == 2043) return 10233;
        if (k == 3378) return 3379;
        return k;
    });
}

LONG DokMapTypDokumentuRodzajeKontrahentow(LONG kind) {
    return framed("DokMapTypDokumentuRodzajeKontrahentow",
                  [&] { return fold_variants(aspect_base(kind)); });
}

LONG DokMapTypDokumentuKwotySAD(LONG kind) {
    return framed("DokMapTypDokumentuKwotySAD", [&] { return fold_variants(aspect_base(kind)); });
}

LONG DokMapTypDokumentuZmienne(LONG kind) {
    return framed("DokMapTypDokumentuZmienne", [&] { return fold_variants(aspect_base(kind)); });
}

LONG DokMapTypDokumentuPrawa(LONG kind) {
    return framed("DokMapTypDokumentuPrawa", [&] {
        const LONG k = fold_variants(aspect_base(kind));
        return in(k, {3378, 3386, 3387}) ? 3379 : k;
    });
}

LONG DokMapTypDokumentuMagazyny(LONG kind) {
    return framed("DokMapTypDokumentuMagazyny", [&]() -> LONG {
        // The list is matched against the mapped kind, so 1320 is rejected as 1312 and 2035 as
        // 10225, while 2041 becomes 2033 and passes.
        const LONG k = aspect_base(kind);
        if (in(k, {1312, 1320, 1526, 1534, 9713, 9721, 1824, 1832, 2038, 2046, 10225, 10233, 1828,
                   1836, 10229, 10237, 10880, 11008, 14340, 14343, 14347}))
            return 0;
        return k;
    });
}

LONG DokMapTypDokumentuAtrybuty(LONG kind) {
    return framed("DokMapTypDokumentuAtrybuty", [&]() -> LONG {
        const LONG k = aspect_base(kind);
        {
            // The mapped kind must be defined, not the one passed in: 1529 is looked up as 1521.
            // With an empty set every kind gives 0. The mutex is not recursive, so kind_is_defined
            // must not be called inside this block.
            std::lock_guard l(g_defined_mutex);
            if (!defined_kinds().contains(k)) return 0;
        }
        if (in(k, {1320, 1497, 1498, 1528, 1529, 1624, 1625, 1832, 1836, 2003, 2004, 2008, 2009,
                   2010, 2013, 2035, 2041, 2042, 2043, 2044, 2045, 2047, 3352, 3378, 3386, 3387,
                   4336}))
            return 0;
        return k;
    });
}

}  // namespace yeb::docdefs

// The letters after @ follow the parameter list, S for SHORT, L for LONG and OL for an optional
// LONG, so a changed signature needs a changed name.
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTU@FSOLOL", yeb::docdefs::DokMapTypDokumentu)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTUSERIE@FLOLOL", yeb::docdefs::DokMapTypDokumentuSerie)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTURODZAJEKONTRAHENTOW@FL",
                yeb::docdefs::DokMapTypDokumentuRodzajeKontrahentow)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTUKWOTYSAD@FL", yeb::docdefs::DokMapTypDokumentuKwotySAD)
YEB_PROC_EXPORT("DOKMAPTYPDOKUMENTUATRYBUTY@FL", yeb::docdefs::DokMapTypDokumentuAtrybuty)
