#include <algorithm>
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

std::shared_mutex g_mu;
std::map<std::string, HeaderTableFactory>& factories() {
    static std::map<std::string, HeaderTableFactory> m;
    return m;
}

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

void register_header_table(std::string_view name, HeaderTableFactory f) {
    std::unique_lock l(g_mu);
    factories()[text::upper(name)] = f;
}

HeaderTable* header_table(std::string_view name) {
    HeaderTableFactory f = nullptr;
    {
        std::shared_lock l(g_mu);
        auto it = factories().find(text::upper(name));
        if (it != factories().end()) f = it->second;
    }
    return f ? &f() : nullptr;
}

std::string PobierzTabeleNaglowka(SHORT typ) {
    switch (typ) {
        case 8: case 9: case 27: return "MagNag";
        case 16: return "ImpNag";
        case 17: case 18: case 23: case 24: return "SadNag";
        case 2600: return "UmlNag";
        case 2650: return "ImtNag";
        default: return is_fixed_asset_kind(typ) ? "SrtHistNag" : "TraNag";
    }
}

Zakres wyznacz_zakres(SHORT typ, std::string_view seria, LONG data, LONG magazyn) {
    Zakres z;
    z.typ = typ;
    z.seria = std::string(text::clip(text::upper(seria)));
    z.tabela = PobierzTabeleNaglowka(typ);
    const auto d = time::civil_date(data);
    z.rok = static_cast<SHORT>(d.year);
    const auto g = shared::Grupa_konfiguracji::read([](const auto& g) {
        return std::pair{std::string(text::clip(g.SchematNumeracji.str())), g.FirmaId};
    });
    const detail::HeaderKind& k = *detail::header_kind(z.tabela);
    const bool monthly = text::char_count(g.first) == 7 && k.monthly;
    z.miesiac = monthly ? static_cast<SHORT>(d.month) : 0;
    z.magazyn = k.per_warehouse() ? magazyn : 1;
    z.firma = g.second;
    z.poczatek = time::day_number(d.year, monthly ? d.month : 1, 1);
    return z;
}

namespace detail {

bool same_table(std::string_view a, std::string_view b) { return text::upper(a) == text::upper(b); }

std::span<const HeaderKind> header_kinds() {
    // Tables, columns of the number block, fixed type, monthly, whole-year windows, whether
    // a date change to another month changes the period, preparation, series lock.
    static const HeaderKind kinds[] = {
        {"TraNag", "TrN_TrNNumer", "TrN_TrNTyp", "TrN_TrNRok", "TrN_TrNMiesiac", "TrN_TrNSeria", "TrN_TrNLp", "",
         0, true, false, true, false, true},
        {"MagNag", "MaN_TrNNumer", "MaN_TrNTyp", "MaN_TrNRok", "MaN_TrNMiesiac", "MaN_TrNSeria", "MaN_TrNLp",
         "MaN_TrMNumer", 0, true, false, true},
        {"ImpNag", "ImN_ImNNumer", "ImN_ImNTyp", "ImN_ImNRok", "ImN_ImNMiesiac", "ImN_ImNSeria", "ImN_ImNLp", "",
         0, true, false, true, true},
        {"SadNag", "SaN_SaNNumer", "SaN_SaNTyp", "SaN_SaNRok", "SaN_SaNMiesiac", "SaN_SaNSeria", "SaN_SaNLp", "",
         0, true, false, true, true},
        {"SrtHistNag", "SHN_Nr", "SHN_GIDTyp", "SHN_RokO", "", "SHN_Seria", "", "", 0, false, false, false},
        {"UmlNag", "ULN_ULNNumer", "", "ULN_ULNRok", "", "ULN_ULNSeria", "", "", 2600, false, true, false},
        {"ImtNag", "ITN_Numer", "", "ITN_Rok", "", "ITN_Seria", "", "", 2650, false, true, false},
    };
    return kinds;
}

const HeaderKind* header_kind(std::string_view table) {
    for (const auto& k : header_kinds())
        if (same_table(k.table, table)) return &k;
    return nullptr;
}

HeaderTable* open_header_of(std::string_view table) {
    HeaderTable* h = header_kind(table) != nullptr ? header_table(table) : nullptr;
    if (h == nullptr) {
        // No module has given the numbering this table: nothing can be numbered in it.
        db::set_error(db::kErrNotFound, "Brak tabeli " + std::string(table) + ".");
        msg::STANDARDWARNING(36, std::string(table));
        return nullptr;
    }
    return db::QZCHECKOPEN(rt::LOKALNY_KATALOG.get(), h->table(), &h->use_counter()) == 0 ? h : nullptr;
}

bool open_wolne() { return db::open_table<dict::WolneRec>() != nullptr; }

bool pools_kept_here() {
    return shared::Grupa_konfiguracji::read(
        [](const auto& g) { return g.WolneNumeryKlienta == 1 && g.FirmaId != kFirmaBezWolnych; });
}

bool firma_bez_wolnych() {
    return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId == kFirmaBezWolnych; });
}

BYTE thread_flag() { return shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku; }

HeaderScope header_scope(const HeaderKind& k, SHORT typ, SHORT rok, SHORT miesiac, const std::string& seria,
                         LONG magazyn, bool headers_only) {
    HeaderScope s;
    auto add = [&](std::string_view column, db::Param p) {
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
    if (headers_only && k.has_line()) s.where += " AND " + std::string(k.lp) + "=127";
    return s;
}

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

bool lock_scopes(std::initializer_list<const Zakres*> scopes) {
    std::vector<std::int64_t> keys;
    for (const Zakres* z : scopes) keys.push_back(lock_key(z->typ, z->rok, z->magazyn, z->seria));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::int64_t k : keys)
        if (!db::lock_until_transaction_end(k)) return false;
    return true;
}

bool lock_header_scope(SHORT typ, SHORT rok, LONG magazyn, std::string_view seria) {
    const HeaderKind* k = header_kind(PobierzTabeleNaglowka(typ));
    const LONG mag = k != nullptr && k->per_warehouse() ? magazyn : 1;
    return db::lock_until_transaction_end(lock_key(typ, rok, mag, text::clip(text::upper(seria))));
}

std::string scope_filter(const Zakres& z, std::vector<db::Value>& params) {
    params = {db::Value(std::int64_t{z.firma}), db::Value(std::int64_t{z.typ}), db::Value(std::int64_t{z.rok}),
              db::Value(std::int64_t{z.miesiac}), db::Value(std::int64_t{z.magazyn}), db::Value(z.seria)};
    return "WOL_GIDFirma=? AND WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND WOL_Seria=?";
}

std::vector<db::Param> scope_params(const Zakres& z) {
    return {z.firma, z.typ, z.rok, z.miesiac, z.magazyn, db::Param(z.seria)};
}

void report_failure_text(std::string_view proc, std::string_view text) {
    msg::GLOBALERRORS().SETERRORS();
    db::transactions().rollback();
    msg::YEBERR(1002, proc, text);
}

void report_update_failure(std::string_view proc, int code) {
    report_failure_text(proc, "Błąd aktualizacji Wolne (" + std::to_string(code) + ").|" + db::FERROR());
}

void report_read_failure(std::string_view proc) {
    msg::GLOBALERRORS().SETERRORS();
    db::transactions().rollback();
    msg::STANDARDWARNING(36, db::FERROR(), proc);
}

}  // namespace detail
}  // namespace yeb::numbering
