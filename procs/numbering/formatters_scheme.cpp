// The numbering scheme applied to a number block.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "platform/ui/window_hooks.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering {

namespace {

enum class Layout { Full, Short, Typed, Transfer };

bool in(int v, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

Layout layout_of(std::optional<SHORT> kind) {
    if (!kind) return Layout::Full;
    const int k = std::abs(static_cast<int>(*kind));
    if (k == 880) return Layout::Transfer;
    if (k == 14451 || k == 14452 || k == 14453) return Layout::Typed;
    if ((k >= 2978 && k <= 2982) || (k >= 4176 && k <= 4180) ||
        in(k, {337, 340, 435, 4192, 4208, 4240, 4345, 4346, 4592, 4595, 4608, 4700, 4710, 4800, 14340,
               14343, 14347, 14349, 14350, 14360, 14362, 14363, 14364, 14366, 14368, 14370, 14375, 14383}))
        return Layout::Short;
    return Layout::Full;
}

std::size_t layout_size(Layout l) {
    switch (l) {
        case Layout::Full: return 16;
        case Layout::Short:
        case Layout::Typed: return 15;
        case Layout::Transfer: return 13;
    }
    return 16;
}

struct Reader {
    std::string b;
    std::uint32_t u(std::size_t at, std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        return v;
    }
    SHORT s16(std::size_t at) const { return static_cast<SHORT>(static_cast<std::uint16_t>(u(at, 2))); }
    LONG s32(std::size_t at) const { return static_cast<LONG>(u(at, 4)); }
    BYTE u8(std::size_t at) const { return static_cast<BYTE>(b[at]); }
    std::string cstr(std::size_t at, std::size_t width) const {
        std::string s;
        for (std::size_t i = 0; i < width - 1 && b[at + i] != '\0'; ++i) s += b[at + i];
        return s;
    }
};

std::string digits(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}

// One character (code point) per element of the scheme, blank-padded to 7.
std::vector<std::string> scheme_chars(std::string_view scheme) {
    // Split as pad counted: a stray byte is one element, never merged into its neighbour.
    const std::string s = text::pad(scheme, 7);
    std::vector<std::string> out;
    for (auto c : text::chars(s)) out.emplace_back(c);
    return out;
}

std::string element(const std::string& code, const NumberParts& p) {
    const std::string year = std::to_string(p.Rok);
    if (code == "1") return text::cut(std::to_string(p.Numer), 8);
    if (code == "2") return digits(p.Numer, 8);
    if (code == "3") return text::sub(year, 3, 2);
    if (code == "4") return text::cut(year, 4);
    if (code == "5") return text::cut(p.Seria, 5);
    if (code == "6") return p.Miesiac == 0 ? std::string() : std::to_string(p.Miesiac);
    if (code == "7") return p.Miesiac == 0 ? std::string() : digits(p.Miesiac, 2);
    return {};
}

void drop_last_char(std::string& s) {
    if (!s.empty()) s.erase(text::boundary_before(s, s.size() - 1));
}

std::string fixed_abbreviation(int k, std::optional<SHORT> status, SHORT block_typ) {
    switch (k) {
        case 640: return "OZ";
        case 768: return "OS";
        case 1152: return "ZZ";
        case 1280: return status && *status == 8 ? "ZW" : "ZS";
        case 2688: return "ZOZ";
        case 2816: return "ZOS";
        case 3200: return "PZZ";
        case 3328: return "PZS";
        case 4192: return "ZK";
        case 4208: return "ZD";
        case 4240: return "ZLS";
        case 4345: return block_typ == 4240 ? "ZLS" : "ZSE";
        case 4346: return "ZRE";
        case 337: return "WYS";
        case 340: return "PC";
        case 14340: return "TP";
        case 14366: return "NAR";
        case 14343: return "ZP";
        case 14368: return "NZP";
        case 14383: return "PKJ";
        case 14347: return "PLZ";
        case 435: return "RK";
        case 14350: return "HPR";
        case 14349: return "KPR";
        case 4592: return "PRJ";
        case 4176: return "KM";
        case 4177: return "WK";
        case 4178: return "CDZ";
        case 4179: return "CED";
        case 4700: return "ZSR";
        case 999: return "KBN";
        case 4608: return "KBN";
        case 2978: return "LPE";
        case 2980: return "LPI";
        case 2979: return "LPU";
        case 2981: return "LPZ";
        case 4180: return "WH";
        case 2982: return "UMW";
        case 14453: return "DPD";
        case 14451: return "DWD";
        case 14452: return "DWW";
        case 4800: return "UM";
        case 4710: return "PLP";
        case 14360: return "PP";
        case 14370: return "KTP";
        case 14362: return "POG";
        case 14375: return "KLK";
        case 4595: return "BDT";
        case 880: return "PAP";
        default: return {};
    }
}

std::string marker(int kind, SHORT status, SHORT block_typ) {
    const auto tr = [](const char* m) { return ui::translator().translate_text(m); };
    if (in(kind, {1520, 1521, 1528, 1529, 2033, 2037, 2041, 2045}) && status <= 0) {
        if (in(kind, {1529, 2041, 2045})) {
            for (const auto& h : trade_header_buffers())
                if (h && h->gidTyp == kind && h->link1Typ == kind && h->link1Numer == 0) return tr("(Z)");
        }
        return tr(status == 0 ? "(S)" : "(s)");
    }
    if (block_typ == 12 || block_typ == 13) return tr("(A)");
    if (block_typ == 34 || block_typ == 35) return tr("(ZD)");
    if (in(kind, {1600, 1603, 1604})) {
        const auto bufs = trade_header_buffers();
        for (int i = 0; i < 2; ++i)
            if (bufs[i] && bufs[i]->gidTyp == kind && bufs[i]->marker != 0) return tr("(K)");
    }
    if (in(kind, {1093, 1605}) && status != 0) return tr("(W)");
    return {};
}

}  // namespace

NumberParts read_number_block(std::string_view blok, std::optional<SHORT> kind) {
    const Layout l = layout_of(kind);
    const std::size_t n = layout_size(l);
    Reader r{std::string(blok.substr(0, std::min(blok.size(), n)))};
    r.b.resize(n, ' ');
    NumberParts p;
    switch (l) {
        case Layout::Full:
            p.Typ = r.s16(0), p.Rok = r.s16(2), p.Miesiac = r.u8(4), p.Seria = r.cstr(5, 6);
            p.Numer = r.s32(11), p.Lp = r.u8(15);
            break;
        case Layout::Short:
            p.Rok = r.s16(0), p.Miesiac = r.u8(2), p.Seria = r.cstr(3, 6), p.Numer = r.s32(9);
            if (std::abs(static_cast<int>(*kind)) == 4345) p.Typ = r.s16(13);
            break;
        case Layout::Typed:
            p.Typ = r.s16(0), p.Rok = r.s16(2), p.Miesiac = r.u8(4), p.Seria = r.cstr(5, 6);
            p.Numer = r.s32(11);
            break;
        case Layout::Transfer:
            p.Seria = r.cstr(0, 6), p.Rok = r.s16(6), p.Miesiac = r.u8(8), p.Numer = r.s32(9);
            break;
    }
    return p;
}

std::string full_number_block(const NumberParts& p) {
    std::string b(16, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, static_cast<std::uint16_t>(p.Typ), 2);
    put(2, static_cast<std::uint16_t>(p.Rok), 2);
    put(4, p.Miesiac, 1);
    const std::string s = p.Seria.substr(0, std::min<std::size_t>(p.Seria.size(), 5));
    std::copy(s.begin(), s.end(), b.begin() + 5);
    put(11, static_cast<std::uint32_t>(p.Numer), 4);
    put(15, p.Lp, 1);
    return b;
}

std::string format_by_scheme(const NumberParts& p, std::string_view scheme, bool month_after_series) {
    const auto sc = scheme_chars(scheme);
    std::size_t len = 7;
    while (len > 0 && sc[len - 1] == " ") --len;
    const bool full = len == 7;
    const auto sep = [&](std::size_t pos) { return std::string(text::clip(sc[pos - 1])); };

    std::string out;
    std::string before;
    for (std::size_t i = 1; i <= 7 && i <= len; i += 2) {
        before = out;
        const std::string e(text::clip(element(sc[i - 1], p)));
        out += e;
        if ((i == 1 || i == 3) && !e.empty()) out += sep(i + 1);
        if (i == 5 && full && !e.empty()) out += sep(6);
        if (i == 5 && !full && month_after_series && p.Miesiac != 0) out += sep(4) + digits(p.Miesiac, 2);
    }
    if (len > 0 && out == before && !out.empty()) drop_last_char(out);
    return std::string(text::clip(out));
}

std::string company_scheme() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return text::pad(g.SchematNumeracji.str(), 7); });
}

std::string kind_abbreviation(SHORT kind, std::optional<SHORT> status, SHORT block_typ) {
    if (auto a = queue_doc_abbreviation(kind)) return *a;
    return fixed_abbreviation(kind, status, block_typ);
}

std::string FORMATUJNUMERDOKUMENTU(std::string blok, std::optional<SHORT> gidTyp, std::optional<SHORT> status,
                                   std::optional<std::string> schemat) {
    const std::string scheme = schemat ? text::pad(*schemat, 7) : company_scheme();
    std::optional<SHORT> kind;
    if (gidTyp) kind = static_cast<SHORT>(std::abs(static_cast<int>(*gidTyp)));
    const NumberParts p = read_number_block(blok, kind);
    if (p.Numer == 0) return {};

    std::string out = format_by_scheme(p, scheme);
    if (kind) out = kind_abbreviation(*kind, status, p.Typ) + "-" + out;
    if (status) out = marker(kind.value_or(0), *status, p.Typ) + out;
    return std::string(text::clip(text::cut(out, 30)));
}

std::string format_trip_or_request(NumberParts p, SHORT queue_kind, std::string_view fallback_prefix) {
    const std::string scheme = company_scheme();
    if (p.Numer == 0) return {};
    const bool full = scheme_chars(scheme)[6] != " ";
    if (!(full && p.Miesiac > 0)) p.Miesiac = 0;
    const std::string prefix = queue_doc_abbreviation(queue_kind).value_or(std::string(fallback_prefix));
    return std::string(text::clip(text::cut(prefix + "-" + format_by_scheme(p, scheme, false), 80)));
}

std::string FORMATUJNUMERDOKUMENTUZPN(std::string blok) {
    // The short layout of a ZPN block carries no kind: 13 bytes, as kind 4192 reads them.
    const NumberParts p = read_number_block(blok.substr(0, std::min<std::size_t>(blok.size(), 13)), SHORT{4192});
    if (p.Numer == 0) return {};
    return std::string(text::clip(text::cut(format_by_scheme(p, company_scheme()), 30)));
}

}  // namespace yeb::numbering

YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTU@FSBOSOSOSB", yeb::numbering::FORMATUJNUMERDOKUMENTU)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUZPN@FSB", yeb::numbering::FORMATUJNUMERDOKUMENTUZPN)
