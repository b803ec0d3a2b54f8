/*
 * Answers small questions for other procedures: date conversions, centre and operator data, the
 * real warehouse of a production order and the choice of a document series. Four pieces of shared
 * state sit behind one mutex; setters replace them whole, and readers work on copies or hold the
 * lock briefly. They start empty, so the matching setters must run before the lookups can find
 * anything. Centre data comes from the extension loaders, and printer settings from the current
 * operator's card.
 */
#include "procs/dictionaries/conversions.hpp"

#include <cctype>
#include <cstdlib>

#include "platform/db/session.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/num/date_picture.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::dictionaries {

namespace {

// One lock guards all four caches. It is not recursive, so code holding it must not call the
// setters or copy functions below.
std::mutex& caches_mutex() {
    static std::mutex m;
    return m;
}
std::vector<OperatorEntry>& operators() {
    static std::vector<OperatorEntry> q;
    return q;
}
G_SPR_QSERIE& session_series() {
    static G_SPR_QSERIE q;
    return q;
}

std::vector<MagazynProdukcji>& production_warehouses() {
    static std::vector<MagazynProdukcji> q;
    return q;
}
// Holds a callable that may be empty until it is set, so users test it before calling.
DefinitionWarehouse& definition_warehouse() {
    static DefinitionWarehouse f;
    return f;
}

// The current operator's card in the buffer; false (message shown) when it is missing.
db::Table<dict::OpeKartyRec>* operator_card() {
    auto* t = db::open_table<dict::OpeKartyRec>();
    // This path returns nullptr without a message; only a missing card shows one.
    if (t == nullptr) return nullptr;
    // The lookup takes its key from the buffer, so leftovers of an earlier row are cleared before
    // the number is filled in.
    t->clear();
    t->rec.Ope_GIDNumer = shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
    if (!t->get(0)) {
        msg::YEBERR(1002, "Błąd pobrania operatora().");
        return nullptr;
    }
    return t;
}

// Returns a position counted from 1, with 0 for not found. Only the entries are clipped here, so
// the symbol must arrive already clipped.
LONG find_series(const G_SPR_QSERIE& q, std::string_view symbol) {
    for (std::size_t i = 0; i < q.entries.size(); ++i)
        if (text::clip(q.entries[i].Symbol) == symbol) return static_cast<LONG>(i + 1);
    return 0;
}

}  // namespace

void set_operators(std::vector<OperatorEntry> q) {
    std::lock_guard l(caches_mutex());
    operators() = std::move(q);
}
// Returns a copy so that callers can loop over it without holding the lock, unaffected by a later
// replacement.
std::vector<OperatorEntry> copy_operators() {
    std::lock_guard l(caches_mutex());
    return operators();
}
G_SPR_QSERIE copy_session_series() {
    std::lock_guard l(caches_mutex());
    return session_series();
}
void set_session_series(G_SPR_QSERIE q) {
    std::lock_guard l(caches_mutex());
    session_series() = std::move(q);
}

void set_production_warehouses(std::vector<MagazynProdukcji> q) {
    std::lock_guard l(caches_mutex());
    production_warehouses() = std::move(q);
}
void set_definition_warehouse(DefinitionWarehouse f) {
    std::lock_guard l(caches_mutex());
    definition_warehouse() = std::move(f);
}

// No per-thread layout outside a desktop: the session's language picks the layout that
// desktop would show for it.
std::string POBIERZJEZYKKLAWIATURY() {
    // LC_ALL takes precedence over LANG, and an empty LC_ALL counts as unset. "pl_PL.UTF-8" gives
    // 00000415; any other language, or none, gives 00000409.
    const char* lang = std::getenv("LC_ALL");
    if (lang == nullptr || *lang == '\0') lang = std::getenv("LANG");
    const std::string_view l = lang != nullptr ? lang : "";
    return l.substr(0, 2) == "pl" ? "00000415" : "00000409";
}

// Expects eight characters without separators: "31122024" is rearranged to "2024-12-31" before
// parsing. Text starting with a letter gives -1, while text that is too short or not a date gives
// 0.
LONG DDMMRRRR2KALVOR(std::string date) {
    if (!date.empty() && std::isalpha(static_cast<unsigned char>(date[0]))) return -1;
    const std::string d(text::clip(date));
    if (d.size() < 8) return 0;
    const std::string ymd = d.substr(4, 4) + "-" + d.substr(2, 2) + "-" + d.substr(0, 2);
    return num::deformat_date(ymd, "@D17").value_or(0);
}

LONG DATADOTIMESTAMP(LONG day) {
    // Read once, so both comparisons use the same day even around midnight. A past day gets the
    // fixed time 8640000, a future day 100, and today the current moment.
    const LONG today = time::TODAY();
    if (day < today) return time::TIMESTAMP(day, 8640000);
    if (day > today) return time::TIMESTAMP(day, 100);
    return time::TIMESTAMP();
}

std::string PODAJCENTRUMNAZWA(LONG centre) {
    for (const auto& c : ext::centres())
        if (c.id == centre) return text::cut(c.name, 255);
    return {};
}

LONG FRSBIEZACALOKALIZACJA(LONG centre) {
    frame::ProcedureFrame f("FrsBiezacaLokalizacja");
    if (!f) return 0;
    // An unknown centre gives 0, the same answer as a frame that can't be entered.
    const auto c = ext::find_centre(centre);
    return c ? c->location : 0;
}

LONG FRSBIEZACAPIECZATKA(LONG centre) {
    frame::ProcedureFrame f("FrsBiezacaPieczatka");
    if (!f) return 0;
    const auto c = ext::find_centre(centre);
    return c ? c->stamp : 0;
}

std::string PODAJOPEIDENT(std::string gid, std::optional<LONG> which) {
    // Both identifiers are brought to exactly 12 characters, so differences in trailing spaces
    // don't matter and anything past the twelfth is ignored.
    gid.resize(12, ' ');
    for (const auto& o : copy_operators()) {
        std::string key = o.GID;
        key.resize(12, ' ');
        if (key == gid) return which.value_or(0) != 0 ? o.Nazwa : o.Ident;
    }
    return {};
}

std::string DRUKARKADOMYSLNASERWEROWA() {
    frame::ProcedureFrame f("DrukarkaDomyslnaSerwerowa");
    if (!f) return {};
    auto* t = operator_card();
    return t != nullptr ? text::cut(t->rec.Ope_DrukarkaSerwerowa, 100) : std::string();
}

LONG DRUKUJDOMYSLNIEPRZEZSERWER() {
    frame::ProcedureFrame f("DrukujDomyslniePrzezSerwer");
    if (!f) return 0;
    auto* t = operator_card();
    // 0 can mean that the setting is off or that the card could not be read.
    return t != nullptr ? t->rec.Ope_DrukujPrzezSerwer : 0;
}

// Returns 0 on success and 1 on failure. The warehouse's own list of centres is tried first, then
// the warehouse of the document definition for the recipe type. Once the frame is entered symbol
// is emptied, so later failures leave it empty.
LONG ZNAJDZMAGAZYNRZECZYWISTY(LONG centre, LONG warehouse, SHORT recipe, std::string& symbol) {
    frame::ProcedureFrame f("ZnajdzMagazynRzeczywisty");
    if (!f) return 1;
    symbol.clear();
    constexpr const char* kName = "ZnajdzMagazynRzeczywisty";
    std::optional<MagazynProdukcji> found;
    DefinitionWarehouse definitions;
    {
        // The match and the callable are copied out under the lock and used after its release,
        // since the callable may itself need these caches.
        std::lock_guard l(caches_mutex());
        for (const auto& m : production_warehouses())
            if (m.Id == warehouse) {
                found = m;
                break;
            }
        definitions = definition_warehouse();
    }
    if (!found) {
        msg::YEBERR(1002, kName,
                    "Nie znaleziono magazynu produkcyjnego o identyfikatorze: " + std::to_string(warehouse));
        return 1;
    }
    // A listed centre settles the answer here, so the recipe type is checked only when the
    // fallback is needed.
    for (const auto& c : found->Centra)
        if (c.CentrumId == centre) {
            symbol = text::cut(c.Symbol, 12);
            return 0;
        }
    LONG kind = 0;
    switch (recipe) {
        case 1: kind = 4192; break;
        case 2: kind = 4208; break;
        case 3: kind = 4240; break;
        default: msg::YEBERR(1002, kName, "Nieznany typ receptury: " + std::to_string(recipe)); return 1;
    }
    // A callable that was never set is treated like one that finds no warehouse.
    const auto w = definitions ? definitions(centre, kind) : std::nullopt;
    if (!w) {
        msg::YEBERR(1002, kName, "Błąd pobrania definicji dokumentu.");
        return 1;
    }
    symbol = text::cut(*w, 12);
    return 0;
}

// Returns the position of the chosen series in allowed, or 0. A nonzero result doesn't prove the
// requested series was accepted, because a rejected one is replaced by the first allowed; compare
// series to tell.
LONG NOWASERIA(G_SPR_QSERIE& allowed, std::string& series, std::optional<BYTE> show) {
    frame::ProcedureFrame f("NowaSeria");
    if (!f) return 0;
    // The table only has to open; its buffer isn't used here.
    if (db::open_table<dict::SerieRec>() == nullptr) return 0;
    const bool messages = show.value_or(1) != 0;
    const std::string symbol = text::cut(text::clip(series), 5);
    if (const LONG at = find_series(allowed, symbol); at != 0) {
        allowed.current = at;
        return at;
    }
    // Separates a series unknown to the session from one that is known but not allowed here. Only
    // the unknown one sets GLOBALRESPONSE to 2, even when messages are switched off.
    if (find_series(copy_session_series(), symbol) == 0) {
        if (messages) msg::YEBERR(2848);
        rt::GLOBALRESPONSE() = 2;
    } else if (messages) {
        msg::OGE().THROW(9248);
    }
    // With nothing allowed, both the position and the caller's series are emptied.
    if (allowed.entries.empty()) {
        allowed.current = 0;
        series.clear();
    } else {
        allowed.current = 1;
        series = allowed.entries.front().Symbol;
    }
    return allowed.current;
}

}  // namespace yeb::dictionaries

// The suffixes follow the parameter lists: O precedes an optional argument, and a named type
// carries its length, as in 12G_SPR_QSERIE.
YEB_PROC_EXPORT("POBIERZJEZYKKLAWIATURY@F", yeb::dictionaries::POBIERZJEZYKKLAWIATURY)
YEB_PROC_EXPORT("DDMMRRRR2KALVOR@FSB", yeb::dictionaries::DDMMRRRR2KALVOR)
YEB_PROC_EXPORT("DATADOTIMESTAMP@FL", yeb::dictionaries::DATADOTIMESTAMP)
YEB_PROC_EXPORT("PODAJCENTRUMNAZWA@FL", yeb::dictionaries::PODAJCENTRUMNAZWA)
YEB_PROC_EXPORT("FRSBIEZACALOKALIZACJA@FL", yeb::dictionaries::FRSBIEZACALOKALIZACJA)
YEB_PROC_EXPORT("FRSBIEZACAPIECZATKA@FL", yeb::dictionaries::FRSBIEZACAPIECZATKA)
YEB_PROC_EXPORT("PODAJOPEIDENT@FSBOL", yeb::dictionaries::PODAJOPEIDENT)
YEB_PROC_EXPORT("DRUKARKADOMYSLNASERWEROWA@F", yeb::dictionaries::DRUKARKADOMYSLNASERWEROWA)
YEB_PROC_EXPORT("DRUKUJDOMYSLNIEPRZEZSERWER@F", yeb::dictionaries::DRUKUJDOMYSLNIEPRZEZSERWER)
YEB_PROC_EXPORT("NOWASERIA@F12G_SPR_QSERIERSBOUC", yeb::dictionaries::NOWASERIA)
YEB_PROC_EXPORT("ZNAJDZMAGAZYNRZECZYWISTY@FLLSRSB", yeb::dictionaries::ZNAJDZMAGAZYNRZECZYWISTY)
