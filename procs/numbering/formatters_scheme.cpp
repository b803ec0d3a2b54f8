// The numbering scheme applied to a number block.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Turns a packed number block into the document number a user reads. The kind selects one of four
// byte layouts, the block is read by that layout into NumberParts, and a seven-element scheme then
// decides which parts appear, in what order and with which separators. Odd scheme elements name
// fields and even ones are separators. The main entry point puts a status marker and a kind
// abbreviation in front, then cuts the text to 30 characters. The split scheme is cached per
// thread, so a reference to it holds only until another scheme is split on that thread.
enum class Layout { Full, Short, Typed, Transfer };

bool in(int v, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// The sign of the kind is ignored. A missing or unlisted kind means the full layout, so a new kind
// with shorter blocks has to be listed here or its fields are read at the wrong offsets.
Layout layout_of(std::optional<SHORT> kind) {
    if (!kind) return Layout::Full;
    // Widening to int first keeps the absolute value of -32768 representable.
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

// The block padded to its layout's size with blanks; fields read little-endian.
struct Reader {
    std::array<char, 16> b;
    // Bytes of the block beyond n are ignored, and positions the block does not reach stay blank.
    // The array is 16 bytes for every layout, so reads at any layout's offsets stay inside it.
    Reader(std::string_view blok, std::size_t n) {
        b.fill(' ');
        std::copy_n(blok.begin(), std::min(blok.size(), n), b.begin());
    }
    std::uint32_t u(std::size_t at, std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        return v;
    }
    SHORT s16(std::size_t at) const { return static_cast<SHORT>(static_cast<std::uint16_t>(u(at, 2))); }
    LONG s32(std::size_t at) const { return static_cast<LONG>(u(at, 4)); }
    BYTE u8(std::size_t at) const { return static_cast<BYTE>(b[at]); }
    // Stops at the first NUL or after width - 1 characters, so a six-byte series field yields five
    // at most even without a terminator.
    std::string cstr(std::size_t at, std::size_t width) const {
        std::size_t n = 0;
        while (n < width - 1 && b[at + n] != '\0') ++n;
        return std::string(b.data() + at, n);
    }
};

// The text of one number, built in place: formatting is called for every row of a
// document list, so it allocates nothing but its result.
class Out {
public:
    // Text that no longer fits in the 160 bytes is dropped silently; the callers' own limits are
    // shorter than the buffer.
    void add(std::string_view s) {
        const std::size_t k = std::min(s.size(), sizeof buf_ - n_);
        std::memcpy(buf_ + n_, s.data(), k);
        n_ += k;
    }
    void add_char(char c) {
        if (n_ < sizeof buf_) buf_[n_++] = c;
    }
    // v in decimal, zero-padded to `width` characters (a sign counts), as "%0*lld".
    void add_number(long long v, int width = 0) {
        char d[24];
        int k = 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // counterpart does not fit the signed type.
        unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        // The digits come out last first, hence the backward copy below. The do loop runs at least
        // once, so zero prints as 0.
        do d[k++] = static_cast<char>('0' + u % 10); while ((u /= 10) != 0);
        if (v < 0) add_char('-');
        // The sign is written before the zeros and uses one place of the width: -5 at width 4
        // becomes "-005".
        for (int pad = width - k - (v < 0 ? 1 : 0); pad > 0; --pad) add_char('0');
        while (k > 0) add_char(d[--k]);
    }
    std::size_t size() const { return n_; }
    std::string_view view() const { return {buf_, n_}; }
    // Can only shorten the text, so it serves as an upper limit: a text already shorter than n is
    // left alone.
    void resize(std::size_t n) { n_ = std::min(n, n_); }

private:
    char buf_[160];
    std::size_t n_ = 0;
};

// The scheme's seven elements, one character each (blanks where the scheme is shorter),
// split as the padding counts: a stray byte is an element, never merged into its neighbour.
// Kept per thread for the last scheme seen, so a list formatted by one scheme splits it once.
struct Scheme {
    std::string key;                       // the scheme text it was split from
    std::string padded;                    // the scheme padded to seven characters
    std::array<std::string_view, 7> el{};  // views into `padded`
    std::size_t len = 0;                   // up to the last element that is not a blank
    // True when the seventh element is not a blank. Only then is the sixth element used as a
    // separator; a shorter scheme may get the month appended instead.
    bool full = false;

    // Takes the position counted from one, as the scheme is described. Clipping turns a blank
    // separator into an empty one.
    std::string_view sep(std::size_t pos) const { return text::clip(el[pos - 1]); }
};

// Returns the thread's single cached entry. A call with a different scheme overwrites it, so a
// caller must finish with the reference before splitting another one.
const Scheme& scheme_of(std::string_view scheme) {
    thread_local Scheme s;
    thread_local bool split = false;
    if (split && s.key == scheme) return s;
    s.key.assign(scheme);
    s.padded = text::pad(scheme, 7);
    const auto pieces = text::chars(s.padded);
    // Views into the padded text are valid only while that string is unchanged, which is why it is
    // assigned first and all seven views are renewed with it.
    for (std::size_t i = 0; i < 7; ++i) s.el[i] = i < pieces.size() ? pieces[i] : std::string_view(" ");
    s.len = 7;
    while (s.len > 0 && s.el[s.len - 1] == " ") --s.len;
    s.full = s.len == 7;
    split = true;
    return s;
}

// Appends the element `code` of the scheme for `p`, without its trailing blanks.
void add_element(Out& out, std::string_view code, const NumberParts& p) {
    if (code.size() != 1) return;
    const std::size_t at = out.size();
    switch (code[0]) {
        case '1':
            out.add_number(p.Numer);
            out.resize(at + 8);  // ASCII: eight characters are eight bytes
            return;
        case '2': out.add_number(p.Numer, 8); return;
        case '3': {
            Out y;
            y.add_number(p.Rok);
            const std::string_view v = y.view();
            // A year of one or two characters has nothing at these positions and adds nothing;
            // 2024 gives 24.
            if (v.size() > 2) out.add(v.substr(2, 2));
            return;
        }
        case '4':
            out.add_number(p.Rok);
            out.resize(at + 4);
            return;
        case '5': {
            const std::string_view series(p.Seria);
            // The limit of five counts characters, not bytes, so a multi-byte letter is not split.
            out.add(text::clip(series.substr(0, text::byte_offset(series, 5))));
            return;
        }
        case '6':
            // Month 0 means the number has no month, so the element adds nothing and its separator
            // is dropped as well.
            if (p.Miesiac != 0) out.add_number(p.Miesiac);
            return;
        case '7':
            if (p.Miesiac != 0) out.add_number(p.Miesiac, 2);
            return;
        default: return;
    }
}

// For number 12, series AB, year 2024 and scheme "1/5/4", the passes add "12/", "AB/" and "2024".
// With month 5 and month_after_series set, the fourth element and the padded month follow, giving
// "12/AB/2024/05".
void format_into(Out& out, const NumberParts& p, const Scheme& sc, bool month_after_series) {
    // Holds the size before the last field visited. After the loop, an unchanged size shows that
    // this field was empty: "1/4/5" without series or month reaches "12/2024/" and loses its final
    // slash.
    std::size_t before = 0;
    for (std::size_t i = 1; i <= 7 && i <= sc.len; i += 2) {
        before = out.size();
        add_element(out, sc.el[i - 1], p);
        const bool added = out.size() != before;
        // A separator follows only a field that added text, so an empty series under "1/5/4" gives
        // "12/2024" with no doubled slash.
        if ((i == 1 || i == 3) && added) out.add(sc.sep(i + 1));
        if (i == 5 && sc.full && added) out.add(sc.sep(6));
        // This reuses the fourth element because a scheme shorter than seven has no separator of
        // its own for the month. A scheme shorter than five elements never reaches this pass and
        // shows no month.
        if (i == 5 && !sc.full && month_after_series && p.Miesiac != 0) {
            out.add(sc.sep(4));
            out.add_number(p.Miesiac, 2);
        }
    }
    // A last element that added nothing leaves the separator before it hanging.
    if (sc.len > 0 && out.size() == before && out.size() != 0)
        out.resize(text::boundary_before(out.view(), out.size() - 1));
    out.resize(text::clip(out.view()).size());
}

// Two kinds need more than their code: 1280 becomes ZW when the status is 8, and 4345 becomes ZLS
// when the block's type is 4240. An unlisted kind gives an empty text.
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

// The tests run in order and the first match wins, so a status marker hides one derived from the
// block type. Some results also depend on the trade header buffers, not only on the arguments.
std::string marker(int kind, SHORT status, SHORT block_typ) {
    const auto tr = [](const char* m) { return ui::translator().translate_text(m); };
    if (in(kind, {1520, 1521, 1528, 1529, 2033, 2037, 2041, 2045}) && status <= 0) {
        if (in(kind, {1529, 2041, 2045})) {
            for (const auto& h : trade_header_buffers())
                if (h && h->gidTyp == kind && h->link1Typ == kind && h->link1Numer == 0) return tr("(Z)");
        }
        // Status 0 gives the capital form and a negative status the small one; positive values
        // never enter this branch.
        return tr(status == 0 ? "(S)" : "(s)");
    }
    if (block_typ == 12 || block_typ == 13) return tr("(A)");
    if (block_typ == 34 || block_typ == 35) return tr("(ZD)");
    if (in(kind, {1600, 1603, 1604})) {
        const auto bufs = trade_header_buffers();
        // Only the first two buffers are consulted here, while the (Z) test above goes through all
        // of them.
        for (int i = 0; i < 2; ++i)
            if (bufs[i] && bufs[i]->gidTyp == kind && bufs[i]->marker != 0) return tr("(K)");
    }
    if (in(kind, {1093, 1605}) && status != 0) return tr("(W)");
    return {};
}

}  // namespace

// Fields that a layout does not hold keep their NumberParts defaults.
NumberParts read_number_block(std::string_view blok, std::optional<SHORT> kind) {
    const Layout l = layout_of(kind);
    const std::size_t n = layout_size(l);
    const Reader r(blok, n);
    NumberParts p;
    switch (l) {
        case Layout::Full:
            p.Typ = r.s16(0), p.Rok = r.s16(2), p.Miesiac = r.u8(4), p.Seria = r.cstr(5, 6);
            p.Numer = r.s32(11), p.Lp = r.u8(15);
            break;
        case Layout::Short:
            p.Rok = r.s16(0), p.Miesiac = r.u8(2), p.Seria = r.cstr(3, 6), p.Numer = r.s32(9);
            // The two bytes after the number are read as a type for kind 4345 alone, where the
            // abbreviation depends on them. The kind is present here, since layout_of returns
            // Short only for a given kind.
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

// Writes the full layout, the reverse of reading a block without a kind.
std::string full_number_block(const NumberParts& p) {
    std::string b(16, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, static_cast<std::uint16_t>(p.Typ), 2);
    put(2, static_cast<std::uint16_t>(p.Rok), 2);
    put(4, p.Miesiac, 1);
    // Five bytes at most leave byte 10 as the NUL that ends the series, because the block starts
    // out filled with NULs.
    const std::string s = p.Seria.substr(0, std::min<std::size_t>(p.Seria.size(), 5));
    std::copy(s.begin(), s.end(), b.begin() + 5);
    put(11, static_cast<std::uint32_t>(p.Numer), 4);
    put(15, p.Lp, 1);
    return b;
}

std::string format_by_scheme(const NumberParts& p, std::string_view scheme, bool month_after_series) {
    Out out;
    format_into(out, p, scheme_of(scheme), month_after_series);
    return std::string(out.view());
}

std::string company_scheme() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return text::pad(g.SchematNumeracji.str(), 7); });
}

// An abbreviation from the queue lookup takes precedence; the fixed list is only the fallback.
std::string kind_abbreviation(SHORT kind, std::optional<SHORT> status, SHORT block_typ) {
    if (auto a = queue_doc_abbreviation(kind)) return *a;
    return fixed_abbreviation(kind, status, block_typ);
}

namespace {
// The company's scheme, split; the group is only compared under its lock, copied when the
// scheme changed.
const Scheme& company_scheme_split() {
    // The pointer leads to this thread's cached split, not into the configuration group, so it
    // stays usable after the read has ended.
    return *shared::Grupa_konfiguracji::read([](const auto& g) { return &scheme_of(g.SchematNumeracji.str()); });
}
}  // namespace

// Kind 1280 with status 1, number 12, series AB, year 2024, no month and scheme "1/5/4" gives
// "ZS-12/AB/2024", provided the queue lookup has no abbreviation of its own. A block whose number
// is 0 gives an empty text, without marker or prefix.
std::string FORMATUJNUMERDOKUMENTU(std::string blok, std::optional<SHORT> gidTyp, std::optional<SHORT> status,
                                   std::optional<std::string> schemat) {
    std::optional<SHORT> kind;
    if (gidTyp) kind = static_cast<SHORT>(std::abs(static_cast<int>(*gidTyp)));
    const NumberParts p = read_number_block(blok, kind);
    if (p.Numer == 0) return {};
    const Scheme& scheme = schemat ? scheme_of(*schemat) : company_scheme_split();

    Out out;
    // Without a kind, 0 stands in: it is in none of the marker's kind lists, but the tests on the
    // block type still apply.
    if (status) out.add(marker(kind.value_or(0), *status, p.Typ));
    if (kind) {
        out.add(kind_abbreviation(*kind, status, p.Typ));
        // The hyphen follows even when the abbreviation is empty.
        out.add_char('-');
    }
    format_into(out, p, scheme, true);
    const std::string_view v = out.view();
    // The limit covers marker and abbreviation too. Clipping comes last because the cut can leave
    // a blank at the end.
    return std::string(text::clip(v.substr(0, text::byte_offset(v, 30))));
}

std::string format_trip_or_request(NumberParts p, SHORT queue_kind, std::string_view fallback_prefix) {
    const std::string scheme = company_scheme();
    if (p.Numer == 0) return {};
    const bool full = scheme_of(scheme).el[6] != " ";
    // The month survives only when the scheme has a seventh element and the month is positive.
    // Clearing it otherwise keeps the month elements from printing it.
    if (!(full && p.Miesiac > 0)) p.Miesiac = 0;
    const std::string prefix = queue_doc_abbreviation(queue_kind).value_or(std::string(fallback_prefix));
    // The month is not appended after a short scheme here, unlike in the main entry point.
    return std::string(text::clip(text::cut(prefix + "-" + format_by_scheme(p, scheme, false), 80)));
}

// The result has no marker or kind abbreviation, only the number by the company's scheme, limited
// to 30.
std::string FORMATUJNUMERDOKUMENTUZPN(std::string blok) {
    // The short layout of a ZPN block carries no kind: 13 bytes, as kind 4192 reads them.
    const NumberParts p = read_number_block(blok.substr(0, std::min<std::size_t>(blok.size(), 13)), SHORT{4192});
    if (p.Numer == 0) return {};
    return std::string(text::clip(text::cut(format_by_scheme(p, company_scheme()), 30)));
}

}  // namespace yeb::numbering

YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTU@FSBOSOSOSB", yeb::numbering::FORMATUJNUMERDOKUMENTU)
YEB_PROC_EXPORT("FORMATUJNUMERDOKUMENTUZPN@FSB", yeb::numbering::FORMATUJNUMERDOKUMENTUZPN)
