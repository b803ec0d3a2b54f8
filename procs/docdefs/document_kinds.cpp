/*
 * Classifies documents by their numeric kind and derives numbers, names and approval states from
 * it. The CZY predicates are mostly fixed lists, and the wider ones are built from the narrower,
 * so a kind added to one list can change the answer of several procedures. Two pieces of shared
 * state, the object kind names and the header buffer reader, each have their own mutex; both are
 * filled through setters before ZAMTYPDOK and CZYZATWIERDZONY can make use of them.
 */
#include "procs/docdefs/document_kinds.hpp"
#include "procs/exports.hpp"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "shared/tgid.hpp"

namespace yeb::docdefs {
namespace {

// Compares as int so that the lists can be written as plain literals.
bool in(SHORT kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), static_cast<int>(kind)) != kinds.end();
}
BYTE b(bool v) { return v ? 1 : 0; }

}  // namespace

BYTE CZYMAGAZYNOWY(SHORT k) { return b(in(k, {1089, 1093, 1601, 1602, 1605})); }
BYTE CZYIMPORTOWY(SHORT k) { return b(in(k, {3344, 3352})); }
BYTE CZYSAD(SHORT k) { return b(in(k, {3376, 3377, 3378, 3379, 3386, 3387})); }
BYTE CZYREKLAMACJE(SHORT k) { return b(in(k, {3584, 3585})); }
BYTE CZYINTRASTAT(SHORT k) { return b(in(k, {3840, 3848})); }
BYTE CZYTRANSPORTOWY(SHORT k) { return b(in(k, {337, 340})); }
BYTE CZYOFERTA(SHORT k) { return b(in(k, {640, 768})); }
BYTE CZYZAPYTANIE(SHORT k) { return b(in(k, {2688, 2816})); }
BYTE CZYLEASING(SHORT k) { return b(k == 2600); }
BYTE CZYSEKRETARIAT(SHORT k) { return b(in(k, {14451, 14452, 14453})); }
BYTE CZYZAMOWIENIE(SHORT k) {
    return b(in(k, {960, 1152, 1280, 8832, 8960, 9344, 9472, 10880, 11008}));
}
BYTE CZYZLECENIESR(SHORT k) { return b(in(k, {4345, 4346, 4347, 4348, 4349, 4350, 4351})); }
BYTE CZYZLECENIEZSR(SHORT k) { return b(in(k, {4700, 4701, 4702, 4703})); }
BYTE CZYZLECENIEPROD(SHORT k) { return b(in(k, {14343, 14345, 14346})); }
// Covers the SR, ZSR and production lists as well as its own kinds, so an addition to any of those
// counts here too.
BYTE CZYZLECENIE(SHORT k) {
    return b(in(k, {4192, 4208, 4240, 4345}) || CZYZLECENIESR(k) || CZYZLECENIEPROD(k) ||
             CZYZLECENIEZSR(k));
}
// Contains every order and commission kind. Since CZYHANDLOWY excludes whatever this accepts, a
// kind added to CZYZAMOWIENIE or CZYZLECENIE also stops being a trade kind.
BYTE CZYREZERWACJA(SHORT k) { return b(in(k, {2576, 2592}) || CZYZAMOWIENIE(k) || CZYZLECENIE(k)); }
BYTE CzyDokumentSrt(SHORT k) {
    return b(in(k, {2048, 2064, 2080, 2096, 2112, 2128, 2144, 2160, 2176, 2192, 2224, 2288, 2304,
                    2432, 2496, 2532, 2548, 2552, 2556, 6208}));
}
BYTE CZYDOKUMENTZKOREKTA(SHORT k) {
    return b(in(k, {1312, 1320, 1489, 1490, 1497, 1498, 1520, 1521, 1526, 1528, 1529, 1534,
                    1616, 1617, 1624, 1625, 1824, 1828, 1832, 1836, 2000, 2001, 2002, 2005,
                    2008, 2009, 2010, 2013, 2033, 2034, 2035, 2036, 2037, 2038, 2039, 2041,
                    2042, 2043, 2044, 2045, 2046, 2047, 3344, 3352, 3378, 3379, 3386, 3387,
                    9713, 9721, 10225, 10229, 10233, 10237}));
}

// Works by exclusion: a kind found in none of the lists counts as trade. 2033 gives 1 because
// nothing here names it, while 1601 gives 0 as a warehouse kind. A new kind that is not trade must
// therefore be added to one of these lists.
BYTE CZYHANDLOWY(SHORT k) {
    if (k == 0 || k == 999) return 0;
    if (CZYMAGAZYNOWY(k) || CZYIMPORTOWY(k) || CZYSAD(k) || CZYREZERWACJA(k) || CZYZAMOWIENIE(k) ||
        CZYZLECENIE(k) || CZYZLECENIESR(k) || CZYZLECENIEPROD(k) || CZYZLECENIEZSR(k) ||
        CZYREKLAMACJE(k) || CZYLEASING(k))
        return 0;
    if (in(k, {640, 768, 4176, 4180, 4595, 4710, 432, 4144, 4145, 4146, 2984, 14363, 14364, 14368,
               14383}))
        return 0;
    return 1;
}

// Bit 8 of the kind marks a correction: 2041 is 2033 + 8 and has it, 2033 does not. The bit is
// trusted only for trade, import and SAD kinds, since elsewhere it may be set without that
// meaning.
BYTE CZYKOREKTA(std::string gid, std::optional<std::string> gidPorownawczy) {
    const shared::TGID g = shared::TGID::from_string(gid);
    const SHORT k = g.GIDTyp;
    if (!CZYHANDLOWY(k) && !CZYIMPORTOWY(k) && !CZYSAD(k)) return 0;
    const bool correction = (static_cast<std::uint16_t>(k) & 8) != 0;
    if (!gidPorownawczy) return b(correction);
    const shared::TGID p = shared::TGID::from_string(*gidPorownawczy);
    // With a second document the first must also differ from it in kind or number, and the second
    // needs a nonzero number. Kind 2041 number 5 gives 1 against 2033 number 5, but 0 against
    // itself.
    return b(correction && p.GIDNumer != 0 && (p.GIDTyp != g.GIDTyp || p.GIDNumer != g.GIDNumer));
}

// Several kinds may share a number, often a kind and its correction: 2033 and 2041 both give 3. A
// kind without a row gives 0.
SHORT KONWERTUJTYPDOKUMENTU(SHORT k) {
    // {kind, number kind}
    static const std::map<int, SHORT> types = [] {
        static constexpr std::pair<int, SHORT> rows[] = {
        {1312, 1}, {1320, 1}, {1521, 1}, {1529, 1},
        {1489, 2}, {1490, 2}, {1497, 2}, {1498, 2},
        {1824, 3}, {1832, 3}, {2033, 3}, {2035, 3}, {2041, 3}, {2043, 3},
        {2001, 4}, {2009, 4},
        {1616, 5}, {1624, 5},
        {1617, 6}, {1625, 6},
        {1600, 7}, {1603, 7},
        {1601, 8}, {1605, 8},
        {1089, 9}, {1093, 9},
        {2034, 10}, {2042, 10},
        {2002, 14}, {2010, 14},
        {2000, 15}, {2008, 15},
        {3344, 16}, {3352, 16},
        {3376, 17},
        {3377, 18},
        {2003, 19}, {2004, 19},
        {1828, 20}, {1836, 20}, {2037, 20}, {2045, 20},
        {2005, 21}, {2013, 21},
        {2036, 22}, {2044, 22},
        {3378, 23}, {3386, 23},
        {3379, 24}, {3387, 24},
        {2039, 26}, {2047, 26},
        {1602, 27},
        {1520, 28}, {1528, 28},
        {1968, 29},
        {1604, 31},
        {3585, 32},
        {3584, 33},
        {1232, 36},
        };
        return std::map<int, SHORT>(std::begin(rows), std::end(rows));
    }();
    auto it = types.find(k);
    return it == types.end() ? SHORT{0} : it->second;
}

// Most rows add 8192, as 640 gives 8832, but 1088 gives 9473 and 3136 gives 11521, so the table
// cannot be replaced by that sum.
SHORT order_kind_of(SHORT k) {
    switch (k) {
        case 640: return 8832;
        case 768: return 8960;
        case 1152: return 9344;
        case 1280: return 9472;
        case 1088: return 9473;
        case 2688: return 10880;
        case 2816: return 11008;
        case 3200: return 11392;
        case 3328: return 11520;
        case 3136: return 11521;
        default: return 0;
    }
}

namespace {
std::shared_mutex g_kinds_mutex;
// The reference may be used only while g_kinds_mutex is held, shared for reading and exclusive for
// changes.
std::map<SHORT, std::string>& object_kinds() {
    static std::map<SHORT, std::string> m;
    return m;
}
std::mutex g_reader_mutex;
HeaderBufferReader& reader() {
    static HeaderBufferReader r;
    return r;
}
}  // namespace

void set_object_kind(SHORT kind, std::string name) {
    std::unique_lock l(g_kinds_mutex);
    object_kinds()[kind] = std::move(name);
}
// Returns a copy, so the name stays valid after the lock is released and the map is cleared.
std::optional<std::string> object_kind_name(SHORT kind) {
    std::shared_lock l(g_kinds_mutex);
    auto it = object_kinds().find(kind);
    if (it == object_kinds().end()) return std::nullopt;
    return it->second;
}
void clear_object_kinds() {
    std::unique_lock l(g_kinds_mutex);
    object_kinds().clear();
}

// Gives the placeholder both for a kind without an order kind and for an order kind whose name has
// not been set.
std::string ZAMTYPDOK(SHORT k) {
    const SHORT order = order_kind_of(k);
    if (order == 0) return "---";
    return object_kind_name(order).value_or("---");
}

void set_header_buffer_reader(HeaderBufferReader r) {
    std::lock_guard l(g_reader_mutex);
    reader() = std::move(r);
}

// Answers 0, 1 or 2. State 3 gives 1 for kind 1600 and 2 for other kinds; state 4 gives 2 for all,
// and state 2 gives 0.
BYTE CZYZATWIERDZONY(std::optional<SHORT> kind, std::optional<BYTE> stan) {
    HeaderBufferReader r;
    {
        // The reader is copied under the lock and called after it is released, so its functions
        // may take their time, or set a new reader, without blocking on this mutex.
        std::lock_guard l(g_reader_mutex);
        r = reader();
    }
    // An argument that is given wins over the buffer; a reader function that is not set counts as
    // 0.
    const SHORT k = kind ? *kind : (r.trade_kind ? r.trade_kind() : SHORT{0});
    BYTE s = 0;
    if (stan) s = *stan;
    else if (CZYMAGAZYNOWY(k)) s = r.warehouse_state ? r.warehouse_state() : BYTE{0};
    else s = r.trade_state ? r.trade_state() : BYTE{0};
    if (k == 1600) return s == 3 ? 1 : s > 3 ? 2 : 0;
    return s > 2 ? 2 : 0;
}

}  // namespace yeb::docdefs

// S is a SHORT, SB a string and UC a BYTE, so FOSOUC is an optional SHORT followed by an optional
// BYTE.
YEB_PROC_EXPORT("CZYMAGAZYNOWY@FS", yeb::docdefs::CZYMAGAZYNOWY)
YEB_PROC_EXPORT("CZYIMPORTOWY@FS", yeb::docdefs::CZYIMPORTOWY)
YEB_PROC_EXPORT("CZYSAD@FS", yeb::docdefs::CZYSAD)
YEB_PROC_EXPORT("CZYREKLAMACJE@FS", yeb::docdefs::CZYREKLAMACJE)
YEB_PROC_EXPORT("CZYINTRASTAT@FS", yeb::docdefs::CZYINTRASTAT)
YEB_PROC_EXPORT("CZYTRANSPORTOWY@FS", yeb::docdefs::CZYTRANSPORTOWY)
YEB_PROC_EXPORT("CZYOFERTA@FS", yeb::docdefs::CZYOFERTA)
YEB_PROC_EXPORT("CZYZAPYTANIE@FS", yeb::docdefs::CZYZAPYTANIE)
YEB_PROC_EXPORT("CZYLEASING@FS", yeb::docdefs::CZYLEASING)
YEB_PROC_EXPORT("CZYSEKRETARIAT@FS", yeb::docdefs::CZYSEKRETARIAT)
YEB_PROC_EXPORT("CZYZAMOWIENIE@FS", yeb::docdefs::CZYZAMOWIENIE)
YEB_PROC_EXPORT("CZYZLECENIESR@FS", yeb::docdefs::CZYZLECENIESR)
YEB_PROC_EXPORT("CZYZLECENIEZSR@FS", yeb::docdefs::CZYZLECENIEZSR)
YEB_PROC_EXPORT("CZYZLECENIEPROD@FS", yeb::docdefs::CZYZLECENIEPROD)
YEB_PROC_EXPORT("CZYZLECENIE@FS", yeb::docdefs::CZYZLECENIE)
YEB_PROC_EXPORT("CZYREZERWACJA@FS", yeb::docdefs::CZYREZERWACJA)
YEB_PROC_EXPORT("CZYDOKUMENTZKOREKTA@FS", yeb::docdefs::CZYDOKUMENTZKOREKTA)
YEB_PROC_EXPORT("CZYHANDLOWY@FS", yeb::docdefs::CZYHANDLOWY)
YEB_PROC_EXPORT("CZYKOREKTA@FSBOSB", yeb::docdefs::CZYKOREKTA)
YEB_PROC_EXPORT("KONWERTUJTYPDOKUMENTU@FS", yeb::docdefs::KONWERTUJTYPDOKUMENTU)
YEB_PROC_EXPORT("ZAMTYPDOK@FS", yeb::docdefs::ZAMTYPDOK)
YEB_PROC_EXPORT("CZYZATWIERDZONY@FOSOUC", yeb::docdefs::CZYZATWIERDZONY)
