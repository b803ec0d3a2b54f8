/*
 * Turns a document's type, series, date and warehouse into the scope in which its number must be
 * unique, and builds the SQL conditions and lock keys for that scope. The type picks a header
 * table name, the name picks a row in a static table of column names, and that row decides which
 * parts of the scope apply. Series and warehouse are normalised the same way for pools and for
 * headers, so both sides arrive at the same lock key. Shared state is the factory map behind one
 * mutex and the configuration group, read through callbacks. The failure helpers roll back the
 * current transaction before they show a message.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/globals.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering {

namespace {

// Guards the map returned by factories(): registration takes it exclusively, lookups take it
// shared.
std::shared_mutex g_mu;
// Built on the first call, so a registration that runs during another file's static initialisation
// still finds a constructed map. Callers must hold g_mu while they use the reference.
std::map<std::string, HeaderTableFactory>& factories() {
    static std::map<std::string, HeaderTableFactory> m;
    return m;
}

// The values are listed one by one because they have gaps: 2192 and 2224 belong here but 2208 does
// not, so a range test would send some types to the wrong table.
bool is_fixed_asset_kind(SHORT t) {
    switch (t) {
        case 2048: case 2064: case 2080: case 2096: case 2112: case 2128: case 2144: case 2160:
        case 2176: case 2192: case 2224: case 2288: case 2304: case 2432: case 2496: case 2532:
        case 2548: case 2552: case 2556: case 6208:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Keys are upper-cased, so a later registration under another spelling replaces the earlier one. A
// null factory removes the entry, after which header_table falls back to the dictionary.
void register_header_table(std::string_view name, HeaderTableFactory f) {
    std::unique_lock l(g_mu);
    if (f == nullptr)
        factories().erase(text::upper(name));
    else
        factories()[text::upper(name)] = f;
}

// Returns the table object for a name regardless of case. A registered factory takes precedence
// over the dictionary's own header; open_header_of allows for a null result.
HeaderTable* header_table(std::string_view name) {
    HeaderTableFactory f = nullptr;
    {
        std::shared_lock l(g_mu);
        auto it = factories().find(text::upper(name));
        if (it != factories().end()) f = it->second;
    }
    // The factory runs after the lock is released, so it may itself call register_header_table
    // without deadlocking on g_mu.
    return f ? &f() : dictionary_header(name);
}

// Every name returned here must have a row marked numbered in header_kinds, because wyznacz_zakres
// and header_scope dereference the lookup without a null check.
std::string PobierzTabeleNaglowka(SHORT typ) {
    switch (typ) {
        case 8: case 9: case 27: return "MagNag";
        case 16: return "ImpNag";
        case 17: case 18: case 23: case 24: return "SadNag";
        case 2600: return "UmlNag";
        case 2650: return "ImtNag";
        // An unlisted type is not rejected: whatever is neither named above nor a fixed asset kind
        // is numbered in TraNag.
        default: return is_fixed_asset_kind(typ) ? "SrtHistNag" : "TraNag";
    }
}

// Builds the scope with every part filled in, using 0 for an unused month and 1 for an unused
// warehouse. For 15 March 2024 in TraNag, a seven-character scheme gives month 3 and a start of 1
// March; any other length gives month 0 and a start of 1 January.
Zakres wyznacz_zakres(SHORT typ, std::string_view seria, LONG data, LONG magazyn) {
    Zakres z;
    z.typ = typ;
    // Stored upper-cased and clipped because the series is compared in SQL and hashed into the
    // lock key; two spellings of one series would otherwise count as two scopes.
    z.seria = std::string(text::clip(text::upper(seria)));
    z.tabela = PobierzTabeleNaglowka(typ);
    const auto d = time::civil_date(data);
    z.rok = static_cast<SHORT>(d.year);
    // Both settings are copied out in a single callback, so scheme and company come from the same
    // read and nothing refers to the group afterwards.
    const auto g = shared::Grupa_konfiguracji::read([](const auto& g) {
        return std::pair{std::string(text::clip(g.SchematNumeracji.str())), g.FirmaId};
    });
    const detail::HeaderKind& k = *detail::header_kind(z.tabela);
    // Needs both the seven-character scheme and a table that allows it: UmlNag, ImtNag and
    // SrtHistNag leave monthly unset, so they stay on yearly numbering under any scheme.
    const bool monthly = text::char_count(g.first) == 7 && k.monthly;
    z.miesiac = monthly ? static_cast<SHORT>(d.month) : 0;
    // Tables not numbered per warehouse all use 1, so documents from different warehouses draw on
    // the same pool.
    z.magazyn = k.per_warehouse() ? magazyn : 1;
    z.firma = g.second;
    z.poczatek = time::day_number(d.year, monthly ? d.month : 1, 1);
    return z;
}

// The array lives until the program ends, so the span and the pointers handed out by header_of and
// header_kind stay valid. A column name left empty means the scope does not use that column, and
// header_scope then drops the condition.
std::span<const HeaderKind> header_kinds() {
    // The tables the pools number first, then every other header whose number or in-edit
    // marker is read by its identifier.
    static const HeaderKind kinds[] = {
        {.table = "TraNag",
         .numbered = true,
         .numer = "TrN_TrNNumer",
         .typ = "TrN_TrNTyp",
         .rok = "TrN_TrNRok",
         .miesiac = "TrN_TrNMiesiac",
         .seria = "TrN_TrNSeria",
         .lp = "TrN_TrNLp",
         .monthly = true,
         .period_by_month = true,
         .series_lock = true,
         .gid = "TrN",
         .data = "TrN_Data",
         .marker = "TrN_Aktywny",
         .blok = {BlockLayout::full, "TrN_TrNTyp", "TrN_TrNRok", "TrN_TrNMiesiac", "TrN_TrNSeria",
                  "TrN_TrNNumer", "TrN_TrNLp"}},
        {.table = "MagNag",
         .numbered = true,
         .numer = "MaN_TrNNumer",
         .typ = "MaN_TrNTyp",
         .rok = "MaN_TrNRok",
         .miesiac = "MaN_TrNMiesiac",
         .seria = "MaN_TrNSeria",
         .lp = "MaN_TrNLp",
         .magazyn = "MaN_TrMNumer",
         .monthly = true,
         .period_by_month = true,
         .gid = "MaN",
         .data = "MaN_Data",
         .marker = "MaN_Aktywny",
         .blok = {BlockLayout::full, "MaN_TrNTyp", "MaN_TrNRok", "MaN_TrNMiesiac", "MaN_TrNSeria",
                  "MaN_TrNNumer", "MaN_TrNLp"}},
        {.table = "ImpNag",
         .numbered = true,
         .numer = "ImN_ImNNumer",
         .typ = "ImN_ImNTyp",
         .rok = "ImN_ImNRok",
         .miesiac = "ImN_ImNMiesiac",
         .seria = "ImN_ImNSeria",
         .lp = "ImN_ImNLp",
         .monthly = true,
         .period_by_month = true,
         .prepares = true,
         .gid = "ImN",
         .data = "ImN_Data",
         .marker = "ImN_Aktywny",
         .blok = {BlockLayout::full, "ImN_ImNTyp", "ImN_ImNRok", "ImN_ImNMiesiac", "ImN_ImNSeria",
                  "ImN_ImNNumer", "ImN_ImNLp"}},
        {.table = "SadNag",
         .numbered = true,
         .numer = "SaN_SaNNumer",
         .typ = "SaN_SaNTyp",
         .rok = "SaN_SaNRok",
         .miesiac = "SaN_SaNMiesiac",
         .seria = "SaN_SaNSeria",
         .lp = "SaN_SaNLp",
         .monthly = true,
         .period_by_month = true,
         .prepares = true,
         .gid = "SaN",
         .data = "SaN_Data",
         .marker = "SaN_Aktywny",
         .blok = {BlockLayout::full, "SaN_SaNTyp", "SaN_SaNRok", "SaN_SaNMiesiac", "SaN_SaNSeria",
                  "SaN_SaNNumer", "SaN_SaNLp"}},
        {.table = "SrtHistNag",
         .numbered = true,
         .numer = "SHN_Nr",
         .typ = "SHN_GIDTyp",
         .rok = "SHN_RokO",
         .seria = "SHN_Seria",
         .gid = "SHN",
         .data = "SHN_Data",
         .marker = "SHN_Aktywny"},
        {.table = "UmlNag",
         .numbered = true,
         .numer = "ULN_ULNNumer",
         .rok = "ULN_ULNRok",
         .seria = "ULN_ULNSeria",
         .fixed_type = 2600,
         .whole_year = true,
         .id = "ULN_Id",
         .data = "ULN_Data",
         .marker = "ULN_Aktywny",
         .blok = {BlockLayout::full, "ULN_ULNTyp", "ULN_ULNRok", "ULN_ULNMiesiac", "ULN_ULNSeria",
                  "ULN_ULNNumer", "ULN_ULNLp"}},
        {.table = "ImtNag",
         .numbered = true,
         .numer = "ITN_Numer",
         .rok = "ITN_Rok",
         .seria = "ITN_Seria",
         .fixed_type = 2650,
         .whole_year = true,
         .id = "ITN_Id",
         .marker = "ITN_Aktywny"},
        {.table = "ZamNag",
         .gid = "ZaN",
         .marker = "ZaN_Aktywny",
         .blok = {BlockLayout::full, "ZaN_ZamTyp", "ZaN_ZamRok", "ZaN_ZamMiesiac", "ZaN_ZamSeria",
                  "ZaN_ZamNumer", "ZaN_ZamLp"}},
        {.table = "ReklNag",
         .id = "ReN_Id",
         .marker = "ReN_Aktywny",
         .blok = {BlockLayout::full, "ReN_Typ", "ReN_Rok", "ReN_Miesiac", "ReN_Seria", "ReN_Numer",
                  "ReN_Lp"}},
        {.table = "Wysylki",
         .gid = "WYS",
         .marker = "WYS_Aktywny",
         .blok = {BlockLayout::short_, "WYS_Typ", "WYS_Rok", "WYS_Miesiac", "WYS_Seria",
                  "WYS_Numer", ""}},
        {.table = "WysPaczki",
         .id = "WPA_Id",
         .marker = "WPA_Aktywny",
         .blok = {BlockLayout::short_, "WPA_Typ", "WPA_Rok", "WPA_Miesiac", "WPA_Seria",
                  "WPA_Numer", ""}},
        {.table = "IstNag", .gid = "ISN", .marker = "ISN_Aktywny"},
        {.table = "ZlcNag",
         .gid = "ZcN",
         .marker = "ZcN_Aktywny",
         .blok = {BlockLayout::short_, "ZcN_ZlcTyp", "ZcN_ZlcRok", "ZcN_ZlcMiesiac", "ZcN_ZlcSeria",
                  "ZcN_ZlcNumer", ""}},
        {.table = "ZlcRemNag",
         .gid = "ZrN",
         .marker = "ZrN_Aktywny",
         .blok = {BlockLayout::short_, "ZrN_Typ", "ZrN_Rok", "ZrN_Miesiac", "ZrN_Seria",
                  "ZrN_Numer", ""}},
        {.table = "ProdTechnologia",
         .id = "PTE_Id",
         .marker = "PTE_Aktywny",
         .blok = {BlockLayout::short_, "PTE_Typ", "PTE_Rok", "PTE_Miesiac", "PTE_Seria",
                  "PTE_Numer", ""}},
        {.table = "ProdPlany",
         .id = "PPL_Id",
         .marker = "PPL_Aktywny",
         .blok = {BlockLayout::short_, "PPL_Typ", "PPL_Rok", "PPL_Miesiac", "PPL_Seria",
                  "PPL_Numer", ""}},
        {.table = "ProdRekomendacje",
         .id = "PRK_Id",
         .marker = "PRK_Aktywny",
         .blok = {BlockLayout::short_, "PRK_Typ", "PRK_Rok", "PRK_Miesiac", "PRK_Seria",
                  "PRK_Numer", ""}},
        {.table = "PlanyObciazeniaGniazd",
         .id = "POG_Id",
         .marker = "POG_Aktywny",
         .blok = {BlockLayout::short_, "POG_Typ", "POG_Rok", "POG_Miesiac", "POG_Seria",
                  "POG_Numer", ""}},
        {.table = "SrwZlcNag",
         .id = "SZN_Id",
         .marker = "SZN_Aktywny",
         .blok = {BlockLayout::short_, "SZN_Typ", "SZN_Rok", "SZN_Miesiac", "SZN_Seria",
                  "SZN_Numer", ""}},
        {.table = "SrwPlanPrzegladu",
         .id = "SPP_Id",
         .marker = "SPP_Aktywny",
         .blok = {BlockLayout::short_, "SPP_Typ", "SPP_Rok", "SPP_Miesiac", "SPP_Seria",
                  "SPP_Numer", ""}},
        {.table = "CRMWizytyNag",
         .id = "CWN_Id",
         .marker = "CWN_Aktywny",
         .blok = {BlockLayout::short_, "CWN_Typ", "CWN_Rok", "CWN_Miesiac", "CWN_Seria",
                  "CWN_Numer", ""}},
        {.table = "UmwNag",
         .id = "UMN_Id",
         .marker = "UMN_Aktywny",
         .blok = {BlockLayout::short_, "UMN_Typ", "UMN_Rok", "UMN_Miesiac", "UMN_Seria",
                  "UMN_Numer", ""}},
        {.table = "KBNNag",
         .id = "KBN_Id",
         .marker = "KBN_Aktywny",
         .blok = {BlockLayout::short_, "KBN_Typ", "KBN_Rok", "KBN_Miesiac", "KBN_Seria",
                  "KBN_Numer", ""}},
        {.table = "BudzetPrjNag",
         .id = "BPN_Id",
         .marker = "BPN_Aktywny",
         .blok = {BlockLayout::short_, "BPN_Typ", "BPN_Rok", "BPN_Miesiac", "BPN_Seria",
                  "BPN_Numer", ""}},
        {.table = "RozniceKursowe",
         .id = "RKU_Id",
         .marker = "RKU_Aktywny",
         .blok = {BlockLayout::short_, "RKU_Typ", "RKU_Rok", "RKU_Miesiac", "RKU_Seria",
                  "RKU_Numer", ""}},
        {.table = "ProdZlecenia",
         .id = "PZL_Id",
         .blok = {BlockLayout::short_, "PZL_Typ", "PZL_Rok", "PZL_Miesiac", "PZL_Seria",
                  "PZL_Numer", ""}},
        {.table = "PlanNag",
         .id = "PLN_Id",
         .blok = {BlockLayout::short_, "PLN_Typ", "PLN_Rok", "PLN_Miesiac", "PLN_Seria",
                  "PLN_Numer", ""}},
        {.table = "BstNag",
         .id = "BSN_Id",
         .marker = "BSN_Aktywny",
         .blok = {BlockLayout::full, "BSN_BstTyp", "BSN_BstRok", "BSN_BstMiesiac", "BSN_BstSeria",
                  "BSN_BstNumer", "BSN_BstLp"}},
        {.table = "SekDokumenty",
         .id = "SDK_Id",
         .marker = "SDK_Aktywny",
         .blok = {BlockLayout::full, "SDK_DokTyp", "SDK_DokRok", "SDK_DokMiesiac", "SDK_DokSeria",
                  "SDK_DokNumer", "SDK_DokLp"}},
        {.table = "PrzelewyNag",
         .id = "PRZ_Id",
         .marker = "PRZ_Aktywny",
         .blok = {BlockLayout::transfer, "", "PRZ_Rok", "PRZ_Miesiac", "PRZ_Seria", "PRZ_Numer",
                  ""}},
        {.table = "TwrCenyNag", .id = "TCN_Id", .marker = "TCN_Aktywny"},
        {.table = "PrmKarty", .id = "PRM_Id", .marker = "PRM_Aktywny"},
        {.table = "KompNag", .id = "KMN_Id", .marker = "KMN_Aktywny"},
        {.table = "PlanSprzedazy", .id = "PSP_Id", .marker = "PSP_Aktywny"},
        {.table = "RetroKarty", .id = "RTK_Id", .marker = "RTK_Aktywny"},
        {.table = "Zadania", .id = "ZAD_Id", .marker = "ZAD_Aktywny"},
        {.table = "Wnioski", .gid = "WNI", .id = "WNI_Id", .marker = "WNI_Aktywny"},
        {.table = "Delegacje", .gid = "DLG", .id = "DLG_Id", .marker = "DLG_Aktywny"},
        {.table = "TwrCeny", .id = "TWC_Id", .marker = "TWC_Aktywny"},
        {.table = "DaneBinarne", .id = "DAB_ID", .marker = "DAB_Aktywny"},
        {.table = "Konta", .gid = "KKS", .marker = "KKS_Aktywny"},
        {.table = "KsoNag", .gid = "KSN", .marker = "KSN_Aktywny"},
        {.table = "UpoNag", .gid = "UPN", .marker = "UPN_Aktywny"},
        {.table = "PikNag", .gid = "PIK", .marker = "PIK_Aktywny"},
        {.table = "ProlongNag", .gid = "PRN", .id = "PRN_Id", .marker = "PRN_Aktywny"},
        {.table = "MemNag", .gid = "MEN"},
        {.table = "PodNag", .gid = "PDN"},
        {.table = "BilansOtwarciaNag", .gid = "BON"},
        {.table = "Dziennik", .gid = "DZI"},
        {.table = "ZestKsNag", .gid = "ZKN"},
        {.table = "Zapisy", .gid = "KAZ"},
        {.table = "Preliminarz", .gid = "PRE"},
        {.table = "ZlecWewNag", .gid = "ZWN", .id = "ZWN_Id"},
    };
    return kinds;
}

// Finds any listed header, numbered or not, ignoring case; null when the table is not listed.
const HeaderKind* header_of(std::string_view table) {
    for (const auto& k : header_kinds())
        if (detail::same_table(k.table, table)) return &k;
    return nullptr;
}

// Narrows header_of to tables the pools number: TraNag gives its row, while ZamNag gives null
// although it is listed.
const HeaderKind* header_kind(std::string_view table) {
    const HeaderKind* k = header_of(table);
    return k != nullptr && k->numbered ? k : nullptr;
}

// Packs a document number into a fixed-width byte string. The callbacks fetch column values by
// name, so the same layouts serve any source of row data. The order and width of the fields are
// the format itself; changing either shifts every field after it.
std::string number_block(const NumberBlock& b,
                         const std::function<std::int64_t(std::string_view)>& number,
                         const std::function<std::string(std::string_view)>& text) {
    std::string out;
    // Writes the lowest byte first: 2600 is 0x0A28, so two bytes come out as 28 0A. Bits above the
    // given width are dropped without an error, and the unsigned cast gives negative values a
    // plain bit pattern to shift.
    auto put = [&](std::int64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff));
    };
    // A missing column still takes up its width as zero bytes, without calling the callback, so
    // later fields keep their offsets.
    auto field = [&](std::string_view column, int bytes) {
        put(column.empty() ? 0 : number(column), bytes);
    };
    // The final resize makes the field exactly six bytes whatever the cut leaves: "AB" becomes
    // those two letters and four zero bytes.
    auto series = [&] {
        std::string s = b.seria.empty() ? std::string() : text(b.seria);
        s = std::string(text::cut(s, 5));
        s.resize(6, '\0');
        out += s;
    };
    switch (b.layout) {
        // A table without a block layout yields an empty string, not a block of zeros.
        case BlockLayout::none:
            return {};
        // 2+2+1+6+4+1 = 16 bytes. The comma operator runs the calls strictly left to right, which
        // the byte order depends on.
        case BlockLayout::full:
            field(b.typ, 2), field(b.rok, 2), field(b.miesiac, 1), series(), field(b.numer, 4),
                field(b.lp, 1);
            break;
        // 2+1+6+4+2 = 15 bytes, with the type moved to the end and no line number.
        case BlockLayout::short_:
            field(b.rok, 2), field(b.miesiac, 1), series(), field(b.numer, 4), field(b.typ, 2);
            break;
        // Also 15 bytes, but the type leads as in the full layout, so length alone cannot tell it
        // from the short one.
        case BlockLayout::typed:
            field(b.typ, 2), field(b.rok, 2), field(b.miesiac, 1), series(), field(b.numer, 4);
            break;
        // 6+2+1+4 = 13 bytes; the series comes first and the type is left out.
        case BlockLayout::transfer:
            series(), field(b.rok, 2), field(b.miesiac, 1), field(b.numer, 4);
            break;
    }
    return out;
}

namespace detail {

bool same_table(std::string_view a, std::string_view b) {
    return text::upper(a) == text::upper(b);
}

// A listed table that is not numbered ends in the same error as an unknown one, because
// header_table is asked only after header_kind accepts the name.
HeaderTable* open_header_of(std::string_view table) {
    HeaderTable* h = header_kind(table) != nullptr ? header_table(table) : nullptr;
    if (h == nullptr) {
        // No module has given the numbering this table: nothing can be numbered in it.
        db::set_error(db::kErrNotFound, "Brak tabeli " + std::string(table) + ".");
        msg::STANDARDWARNING(36, std::string(table));
        return nullptr;
    }
    // Zero from the open call means success. A failed open returns null with no message raised
    // here, unlike the missing table above.
    return db::QZCHECKOPEN(rt::LOKALNY_KATALOG.get(), h->table(), &h->use_counter()) == 0 ? h : nullptr;
}

bool open_wolne() { return db::open_table<dict::WolneRec>() != nullptr; }

// The setting must be exactly 1, and the company without pools is excluded even when it is on.
// Both are tested in one callback, so they belong to the same read.
bool pools_kept_here() {
    return shared::Grupa_konfiguracji::read(
        [](const auto& g) { return g.WolneNumeryKlienta == 1 && g.FirmaId != kFirmaBezWolnych; });
}

// Separates the two reasons pools_kept_here can be false: this company has no pools at all, or the
// setting is not 1.
bool firma_bez_wolnych() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId == kFirmaBezWolnych; });
}

BYTE thread_flag() { return shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku; }

// Builds the condition text and its parameters together, in the order warehouse, type, year,
// month, series. For SrtHistNag, which has neither warehouse nor month column, the result is
// SHN_GIDTyp=? AND SHN_RokO=? AND SHN_Seria=? with three parameters.
HeaderScope header_scope(const HeaderKind& k, SHORT typ, SHORT rok, SHORT miesiac, const std::string& seria,
                         LONG magazyn, bool headers_only) {
    HeaderScope s;
    auto add = [&](std::string_view column, db::Param p) {
        // Leaving before both the text and the parameter are added keeps the number of markers
        // equal to the number of values.
        if (column.empty()) return;
        if (!s.where.empty()) s.where += " AND ";
        s.where += std::string(column) + "=?";
        s.params.push_back(p);
    };
    add(k.magazyn, magazyn);
    add(k.typ, typ);
    add(k.rok, rok);
    add(k.miesiac, miesiac);
    add(k.seria, db::Param(seria));
    // Restricts the search to rows whose line column is 127. The value is written into the text,
    // so it adds no parameter, and the leading AND relies on a condition already being there.
    if (headers_only && k.has_line()) s.where += " AND " + std::string(k.lp) + "=127";
    return s;
}

// The scope's table must be a numbered one, as wyznacz_zakres guarantees, since the lookup result
// is dereferenced directly.
HeaderScope header_scope(const Zakres& z, bool headers_only) {
    return header_scope(*header_kind(z.tabela), z.typ, z.rok, z.miesiac, z.seria, z.magazyn, headers_only);
}

namespace {
// FNV-1a over the scope's parts: one 64-bit lock key per scope of any company and month
// (a coarser lock than the pool, which is only safe).
std::int64_t lock_key(SHORT typ, SHORT rok, LONG magazyn, std::string_view seria) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](std::string_view bytes) {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        // Closes each part with a byte that UTF-8 text never contains, so that parts "1" and "23"
        // do not feed the hash the same bytes as "12" and "3".
        h ^= 0xff;
        h *= 1099511628211ULL;
    };
    mix("Wolne");
    mix(std::to_string(typ));
    mix(std::to_string(rok));
    mix(std::to_string(magazyn));
    mix(seria);
    return static_cast<std::int64_t>(h);
}
}  // namespace

// Relies on the scope already being normalised; a Zakres filled by hand with a lower-case series
// would lock a different key.
std::int64_t scope_lock_key(const Zakres& z) { return lock_key(z.typ, z.rok, z.magazyn, z.seria); }

// Takes the locks for several scopes at once. On false, locks already obtained are not released
// here and last until the transaction ends, so the caller has to end it.
bool lock_scopes(std::initializer_list<const Zakres*> scopes) {
    std::vector<std::int64_t> keys;
    for (const Zakres* z : scopes) keys.push_back(scope_lock_key(*z));
    // A fixed order keeps two transactions that need the same scopes from each holding one lock
    // and waiting for the other.
    std::sort(keys.begin(), keys.end());
    // Scopes that differ only in company or month share a key, so March and April of one series
    // need a single lock.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::int64_t k : keys)
        if (!db::lock_until_transaction_end(k)) return false;
    return true;
}

// Repeats the normalisation of wyznacz_zakres for callers without a Zakres. Type 2600, warehouse 5
// and series "ab" hash as warehouse 1 and series "AB", the same key scope_lock_key gives; the two
// must change together.
std::int64_t header_lock_key(SHORT typ, SHORT rok, LONG magazyn, std::string_view seria) {
    const HeaderKind* k = header_kind(PobierzTabeleNaglowka(typ));
    const LONG mag = k != nullptr && k->per_warehouse() ? magazyn : 1;
    return lock_key(typ, rok, mag, text::clip(text::upper(seria)));
}

// Uses the key lock_scopes takes for the pool, so work on headers and work on the pool of one
// scope exclude each other.
bool lock_header_scope(SHORT typ, SHORT rok, LONG magazyn, std::string_view seria) {
    return db::lock_until_transaction_end(header_lock_key(typ, rok, magazyn, seria));
}

namespace {
// The outer COALESCE turns an empty result into 0, so the query gives a value even when no row
// matches. The clause is appended straight after the column name and must therefore start with a
// space.
std::string first_sql(std::string_view num, std::string_view from_where, std::string_view order) {
    const std::string n(num);
    return "SELECT COALESCE((SELECT " + n + std::string(from_where) + " ORDER BY " + n + std::string(order) +
           " LIMIT 1),0)";
}
}  // namespace

// For numbers 3, 7 and 9 this query gives 9 and lowest_sql gives 3; with no rows both give 0.
std::string highest_sql(std::string_view num, std::string_view from_where) {
    return first_sql(num, from_where, " DESC");
}
std::string lowest_sql(std::string_view num, std::string_view from_where) { return first_sql(num, from_where, ""); }

// Replaces whatever params held, so values for further conditions must be appended after this
// call. Unlike header_scope it always tests all six columns, because unused parts are matched as
// month 0 and warehouse 1.
std::string scope_filter(const Zakres& z, std::vector<db::Value>& params) {
    params = {db::Value(std::int64_t{z.firma}), db::Value(std::int64_t{z.typ}), db::Value(std::int64_t{z.rok}),
              db::Value(std::int64_t{z.miesiac}), db::Value(std::int64_t{z.magazyn}), db::Value(z.seria)};
    return "WOL_GIDFirma=? AND WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND WOL_Seria=?";
}

// The same six values in the order of scope_filter's markers; reordering one means reordering the
// other.
std::vector<db::Param> scope_params(const Zakres& z) {
    return {z.firma, z.typ, z.rok, z.miesiac, z.magazyn, db::Param(z.seria)};
}

// The rollback undoes everything in the current transaction and ends the scope locks with it, so a
// caller must not carry on with its updates afterwards.
void report_failure_text(std::string_view proc, std::string_view text) {
    msg::GLOBALERRORS().SETERRORS();
    db::transactions().rollback();
    msg::YEBERR(1002, proc, text);
}

// The database error text is put together before report_failure_text is entered, and so before its
// rollback runs.
void report_update_failure(std::string_view proc, int code) {
    report_failure_text(proc, "Błąd aktualizacji Wolne (" + std::to_string(code) + ").|" + db::FERROR());
}

// A failed read also abandons the whole transaction, just as a failed update does, but is shown as
// a standard warning that carries the procedure name.
void report_read_failure(std::string_view proc) {
    msg::GLOBALERRORS().SETERRORS();
    db::transactions().rollback();
    msg::STANDARDWARNING(36, db::FERROR(), proc);
}

}  // namespace detail
}  // namespace yeb::numbering
