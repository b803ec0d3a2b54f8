/*
 * Places centres in the company tree and packs the centre data of a document. The tree work rests
 * on steps_up, which follows parent links in the centres cache: DokSprawdzDrzewo returns its
 * count, and DokCentraWspolne runs it for the cached centres to pick those below the given one.
 * DOKWYPELNIJGRUPEFRS stands apart and copies fields from the thread's record buffers, so the
 * document's header must already be loaded there when it is called.
 */
#include "procs/docdefs/centres.hpp"

#include <cctype>
#include <charconv>

#include "platform/db/session.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/production_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/docdefs/kind_lists.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {
namespace {

// Leading blanks are removed because from_chars does not skip them. Reading stops at the first
// character that is not a digit, so " 12 " and "12a" give 12, while empty text, "abc" or a number
// too large for LONG give 0.
LONG to_long(std::string_view s) {
    s = text::clip(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    LONG v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

LONG steps_up(LONG ancestor, LONG node) {
    auto c = ext::find_centre(node);
    if (!c) return -1;
    // Parent links that loop would never reach the top: no walk is longer than the cache.
    const std::size_t limit = ext::centres().size();
    // With 3 cached centres a walk without a loop looks at 3 nodes at most, so passing this limit
    // proves a cycle, and the answer is -1.
    for (LONG steps = 0; static_cast<std::size_t>(steps) <= limit; ++steps) {
        // Equality is tested before the end of the chain, so a top centre, whose parent is 0, can
        // still be found. With 30 under 20 and 20 under 10, the walk from 30 to 10 gives 2.
        if (c->id == ancestor) return steps;
        if (c->id == 0 || c->parent == 0) return -1;
        c = ext::find_centre(c->parent);
        if (!c) return -1;
    }
    return -1;
}

}  // namespace

std::string DokCentrumBiezace(std::optional<LONG> centre) {
    LONG id = centre.value_or(0);
    if (id == 0) id = shared::Grupa_konfiguracji::read([](const auto& g) { return g.CentrumId; });
    frame::ProcedureFrame f("DokCentrumBiezace");
    return text::pad(std::to_string(id), 255);
}

// A column name as the caller's SQL may hold it: letters, digits and underscores, with one
// qualifying dot at most. Anything else would change what the caller's statement does.
bool column_name(std::string_view c) {
    int dots = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(c[i]);
        // Only the first dot passes, and not at either end: "a.b" is accepted, while ".a" and
        // "a.b.c" fall through to the next test and fail. An empty name is accepted and means no
        // column.
        if (ch == '.' && i > 0 && i + 1 < c.size() && ++dots == 1) continue;
        if (!(std::isalpha(ch) || ch == '_' || (i > 0 && std::isdigit(ch)))) return false;
    }
    return true;
}

std::string DokCentraWspolne(std::optional<LONG> centre, std::optional<std::string> column) {
    LONG id = centre.value_or(0);
    if (id == 0)
        id = shared::Grupa_konfiguracji::read([](const auto& g) { return g.CentrumPowiazaneId; });
    frame::ProcedureFrame f("DokCentraWspolne");
    if (!f) return {};
    const std::string c = column ? std::string(text::clip(text::cut(*column, 50))) : std::string();
    if (!column_name(c)) return {};
    const bool with_column = !c.empty();
    const std::string self = std::to_string(id);
    // For centre 5 with 7 and 9 below it, column X gives " X=5 OR X=7 OR X=9", and no column gives
    // " 5,7,9". The leading blank stays, as the final clip trims only the end.
    std::string out = with_column ? " " + c + "=" + self : " " + self;
    // The limits leave room for one more item within 10240. With a column that is 4 for " OR ", 50
    // for the name, 1 for "=" and 11 for the longest 32-bit id: 10173 + 66 = 10239. Without one it
    // is 10228 + 12 = 10240.
    const std::size_t limit = with_column ? 10173 : 10228;
    for (const ext::Centre& e : ext::centres()) {
        // Skips the centre itself (0), which is already in the text, and centres that are not
        // below it (-1). An id missing from the cache therefore yields just itself.
        if (steps_up(id, e.id) <= 0) continue;
        const std::string eid = std::to_string(e.id);
        out += with_column ? " OR " + c + "=" + eid : "," + eid;
        if (out.size() > limit) {
            // A list that grows too long is dropped whole and replaced by a query for the same
            // subtree, so the text is not cut in the middle of a condition.
            const std::string sub = "select FRS_Id from YEB.FrsDrzewo(1,0," + self + ",0,0,0)";
            out = with_column ? c + " in (" + sub + ")" : sub;
            break;
        }
    }
    return std::string(text::clip(text::cut(out, 10240)));
}

namespace {

// Writes the low byte first: 0x01020304 becomes 04 03 02 01. The string must already reach at + n.
void put_le(std::string& out, std::size_t at, std::uint32_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string DOKWYPELNIJGRUPEFRS(SHORT kind, std::optional<SHORT> source) {
    frame::ProcedureFrame f("DokWypelnijGrupeFrs");
    std::string out(32, '\0');
    if (!f) return out;
    const LONG centre = shared::Grupa_konfiguracji::read([](const auto& g) { return g.CentrumId; });
    // A kind in none of the lists below keeps these values: the operator's own centre and kind 0.
    LONG node = centre, typ = 0;
    if (kind_in(kind, {1312, 1320, 1489, 1490, 1497, 1498, 1520, 1521, 1528, 1529, 1600, 1603, 1604, 1616, 1617,
                  1624, 1625, 1824, 1828, 1832, 1836, 2000, 2001, 2002, 2003, 2004, 2005, 2008, 2009, 2010,
                  2013, 2033, 2034, 2035, 2036, 2037, 2039, 2041, 2042, 2043, 2044, 2045, 2047})) {
        node = db::thread_table<dict::TraNagRec>().rec.TrN_FrsID, typ = kind;
    } else if (kind_in(kind, {1089, 1093, 1601, 1602, 1605})) {
        node = db::thread_table<dict::MagNagRec>().rec.MaN_FrsID, typ = kind;
    } else if (kind_in(kind, {960, 8832, 8960, 9344, 9472, 9473})) {
        const auto& h = db::thread_table<dict::ZamNagRec>().rec;
        node = h.ZaN_FrsID;
        // For orders and reservations the requested kind only selects the buffer; the kind stored
        // is mapped from the record's own fields.
        typ = DokMapTypDokumentu(h.ZaN_GIDTyp, h.ZaN_ZamTyp, h.ZaN_Rodzaj);
    } else if (kind_in(kind, {2576, 2592})) {
        const auto& r = db::thread_table<dict::RezerwacjeRec>().rec;
        node = r.Rez_FrsID;
        typ = DokMapTypDokumentu(r.Rez_GIDTyp, r.Rez_ZrdTyp, r.Rez_Rodzaj);
    } else if (kind_in(kind, {4192, 4208, 4240})) {
        node = db::thread_table<dict::ZlcNagRec>().rec.ZcN_FrsID, typ = kind;
    } else if (kind_in(kind, {4345, 4346})) {
        node = db::thread_table<dict::ZlcRemNagRec>().rec.ZrN_FrsID, typ = kind;
    }
    put_le(out, 0, static_cast<std::uint32_t>(centre), 4);
    put_le(out, 4, static_cast<std::uint32_t>(node), 4);
    put_le(out, 8, static_cast<std::uint32_t>(typ), 4);
    if (source) {
        if (*source == 2576 || *source == 2592) {
            const auto& r = db::thread_table<dict::RezerwacjeRec>().rec;
            const shared::TGID g{r.Rez_GIDTyp, r.Rez_GIDFirma, r.Rez_GIDNumer, r.Rez_GIDLp};
            // Bytes 12 to 23 hold the reservation's identifier. It replaces 12 bytes with 12,
            // which keeps the block at 32; without a source, bytes 12 to 31 stay zero.
            out.replace(12, 12, g.to_string());
        } else if (kind_in(kind, {4192, 4208, 4240})) {
            const auto& z = db::thread_table<dict::ZlcNagRec>().rec;
            put_le(out, 24, static_cast<std::uint32_t>(z.ZcN_FrsID), 4);
            put_le(out, 28, static_cast<std::uint32_t>(z.ZcN_GIDTyp), 4);
        } else if (kind >= 4345 && kind <= 4351) {
            const auto& z = db::thread_table<dict::ZlcRemNagRec>().rec;
            put_le(out, 24, static_cast<std::uint32_t>(z.ZrN_FrsID), 4);
            put_le(out, 28, static_cast<std::uint32_t>(z.ZrN_GIDTyp), 4);
        }
    }
    return out;
}

LONG DokSprawdzDrzewo(std::string przodek, std::string wezel) {
    frame::ProcedureFrame f("DokSprawdzDrzewo");
    if (!f) return -1;
    // Text that does not start with a number is looked up as centre 0.
    return steps_up(to_long(przodek), to_long(wezel));
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("DOKCENTRUMBIEZACE@FOL", yeb::docdefs::DokCentrumBiezace)
YEB_PROC_EXPORT("DOKCENTRAWSPOLNE@FOLOSB", yeb::docdefs::DokCentraWspolne)
YEB_PROC_EXPORT("DOKSPRAWDZDRZEWO@FSBSB", yeb::docdefs::DokSprawdzDrzewo)
YEB_PROC_EXPORT("DOKWYPELNIJGRUPEFRS@FSOS", yeb::docdefs::DOKWYPELNIJGRUPEFRS)
