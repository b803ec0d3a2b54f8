#include "procs/docdefs/centres.hpp"

#include <charconv>

#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {
namespace {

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
    for (LONG steps = 0; static_cast<std::size_t>(steps) <= limit; ++steps) {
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

std::string DokCentraWspolne(std::optional<LONG> centre, std::optional<std::string> column) {
    LONG id = centre.value_or(0);
    if (id == 0)
        id = shared::Grupa_konfiguracji::read([](const auto& g) { return g.CentrumPowiazaneId; });
    frame::ProcedureFrame f("DokCentraWspolne");
    if (!f) return {};
    const std::string c = column ? std::string(text::clip(text::cut(*column, 50))) : std::string();
    const bool with_column = !c.empty();
    const std::string self = std::to_string(id);
    std::string out = with_column ? " " + c + "=" + self : " " + self;
    const std::size_t limit = with_column ? 10173 : 10228;
    for (const ext::Centre& e : ext::centres()) {
        if (steps_up(id, e.id) <= 0) continue;
        const std::string eid = std::to_string(e.id);
        out += with_column ? " OR " + c + "=" + eid : "," + eid;
        if (out.size() > limit) {
            const std::string sub = "select FRS_Id from YEB.FrsDrzewo(1,0," + self + ",0,0,0)";
            out = with_column ? c + " in (" + sub + ")" : sub;
            break;
        }
    }
    return std::string(text::clip(text::cut(out, 10240)));
}

LONG DokSprawdzDrzewo(std::string przodek, std::string wezel) {
    frame::ProcedureFrame f("DokSprawdzDrzewo");
    if (!f) return -1;
    return steps_up(to_long(przodek), to_long(wezel));
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("DOKCENTRUMBIEZACE@FOL", yeb::docdefs::DokCentrumBiezace)
YEB_PROC_EXPORT("DOKCENTRAWSPOLNE@FOLOSB", yeb::docdefs::DokCentraWspolne)
YEB_PROC_EXPORT("DOKSPRAWDZDRZEWO@FSBSB", yeb::docdefs::DokSprawdzDrzewo)
