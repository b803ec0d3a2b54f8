#include <map>
#include <mutex>
#include <shared_mutex>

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
    const bool monthly = text::char_count(g.first) == 7 && !detail::same_table(z.tabela, "SrtHistNag") &&
                         !detail::same_table(z.tabela, "UmlNag") && !detail::same_table(z.tabela, "ImtNag");
    z.miesiac = monthly ? static_cast<SHORT>(d.month) : 0;
    z.magazyn = detail::same_table(z.tabela, "MagNag") ? magazyn : 1;
    z.firma = g.second;
    z.poczatek = time::day_number(d.year, monthly ? d.month : 1, 1);
    return z;
}

namespace detail {

bool same_table(std::string_view a, std::string_view b) { return text::upper(a) == text::upper(b); }

const HeaderColumns& header_columns(std::string_view table) {
    static const HeaderColumns cols[] = {
        {"TraNag", "TrN_TrNNumer", "TrN_TrNTyp", "TrN_TrNRok", "TrN_TrNMiesiac", "TrN_TrNSeria", "TrN_TrNLp", ""},
        {"MagNag", "MaN_TrNNumer", "MaN_TrNTyp", "MaN_TrNRok", "MaN_TrNMiesiac", "MaN_TrNSeria", "MaN_TrNLp",
         "MaN_TrMNumer"},
        {"ImpNag", "ImN_ImNNumer", "ImN_ImNTyp", "ImN_ImNRok", "ImN_ImNMiesiac", "ImN_ImNSeria", "ImN_ImNLp", ""},
        {"SadNag", "SaN_SaNNumer", "SaN_SaNTyp", "SaN_SaNRok", "SaN_SaNMiesiac", "SaN_SaNSeria", "SaN_SaNLp", ""},
        {"SrtHistNag", "SHN_Nr", "SHN_GIDTyp", "SHN_RokO", "", "SHN_Seria", "", ""},
        {"UmlNag", "ULN_ULNNumer", "", "ULN_ULNRok", "", "ULN_ULNSeria", "", ""},
        {"ImtNag", "ITN_Numer", "", "ITN_Rok", "", "ITN_Seria", "", ""},
    };
    for (const auto& c : cols)
        if (same_table(c.table, table)) return c;
    return cols[0];
}

bool open_wolne() {
    using R = dict::WolneRec;
    return db::QZCHECKOPEN(rt::LOKALNY_KATALOG.get(), db::thread_table<R>(), &db::use_counter<R>()) == 0;
}

bool open_header(HeaderTable& h) {
    return db::QZCHECKOPEN(rt::LOKALNY_KATALOG.get(), h.table(), &h.use_counter()) == 0;
}

bool pools_kept_here() {
    return shared::Grupa_konfiguracji::read(
        [](const auto& g) { return g.WolneNumeryKlienta == 1 && g.FirmaId != kFirmaBezWolnych; });
}

BYTE thread_flag() { return shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku; }

std::string scope_filter(const Zakres& z, std::vector<db::Value>& params) {
    params = {db::Value(std::int64_t{z.firma}), db::Value(std::int64_t{z.typ}), db::Value(std::int64_t{z.rok}),
              db::Value(std::int64_t{z.miesiac}), db::Value(std::int64_t{z.magazyn}), db::Value(z.seria)};
    return "WOL_GIDFirma=? AND WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND WOL_Seria=?";
}

std::vector<db::Param> scope_params(const Zakres& z) {
    return {z.firma, z.typ, z.rok, z.miesiac, z.magazyn, db::Param(z.seria)};
}

bool read_scope_rows(const Zakres& z, std::vector<dict::WolneRec>& out) {
    auto& t = db::thread_table<dict::WolneRec>();
    std::vector<db::Value> params;
    std::string filter = scope_filter(z, params);
    db::View<dict::WolneRec> v(t, 0);
    if (!v.set_filter(std::move(filter), std::move(params)) || !v.open()) return false;
    while (v.next()) out.push_back(t.rec);
    const auto e = db::ERRORCODE();
    v.close();
    return e == 0 || e == db::kErrNoRecord;
}

void report_failure_text(std::string_view proc, std::string_view text) {
    msg::GLOBALERRORS().SETERRORS();
    db::transactions().rollback();
    msg::YEBERR(1002, proc, text);
}

void report_update_failure(std::string_view proc, int code) {
    report_failure_text(proc, "Błąd aktualizacji Wolne (" + std::to_string(code) + ").|" + db::FERROR());
}

}  // namespace detail
}  // namespace yeb::numbering
