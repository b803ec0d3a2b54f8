/*
 * Tells whether the current company belongs to the HR product and builds the SQL prefix through
 * which its main database's tables are reached. The company numbers come from installation
 * settings, parsed on the first call of hr_companies() and kept for the life of the process, so a
 * changed setting needs a restart. The exported functions compare the current FirmaId with those
 * numbers. The prefix is put together from two rows of YEB.Konfig, read anew on each call.
 */
#include "procs/integrations/hr_product.hpp"

#include <algorithm>
#include <charconv>

#include "platform/db/sql.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::integrations {

namespace {

// Counts the brackets and dots too: "[", "].[" and "]." take 6 of the 255, which leaves 249 for
// both names after doubling.
constexpr std::size_t kPrefixMax = 255;

// Accepts a whole number and nothing else: from_chars has to consume the text to its end, so
// "12a", an empty text and a value too large for LONG give nullopt, while " 30011" passes because
// leading spaces are dropped first.
std::optional<LONG> number(std::string_view s) {
    s = text::clip(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    LONG v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

LONG firma() { return shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; }); }

// Inside a bracketed SQL name "]" ends the name unless doubled, so "A]B" becomes "A]]B" and the
// prefix reads "[A]]B].[...].".
std::string escaped(std::string_view name) {
    std::string out;
    for (char c : text::clip(name)) {
        out += c;
        if (c == ']') out += ']';
    }
    return out;
}

// One row of YEB.Konfig, clipped; nullopt after message 1002 (read failed, or none/empty).
std::optional<std::string> konfig_name(const char* sql, const char* read_failed, const char* missing) {
    std::string value;
    if (db::EXECSQL_STRING(sql, value) != 0) {
        msg::OGE().THROW(1002, read_failed);
        return std::nullopt;
    }
    value = std::string(text::clip(text::cut(value, 255)));
    if (value.empty()) {
        msg::OGE().THROW(1002, missing);
        return std::nullopt;
    }
    return value;
}

// The formatters ask through their hooks, so they see the same numbers as the exports.
const bool g_hooks = [] {
    // Registered during static initialisation, as a side effect of setting g_hooks. The lambdas
    // read the settings only when a formatter calls them, not while the hooks are being set.
    numbering::set_hr_company_test([] { return OVNCZYFIRMAORVENA() == 1; });
    numbering::set_hr_main_company([] { return hr_companies().main; });
    return true;
}();

}  // namespace

HrCompanies parse_hr_companies(std::string_view main, std::string_view list, std::string_view local_tables) {
    HrCompanies c;
    if (auto v = number(main)) c.main = *v;
    if (auto v = number(local_tables)) c.local_tables = *v;
    std::array<LONG, 15> parsed{};
    std::size_t n = 0;
    bool ok = !text::clip(list).empty();
    for (std::string_view rest = list; ok;) {
        const auto comma = rest.find(',');
        auto v = number(rest.substr(0, comma));
        // A sixteenth number fails here before it could be written past the array. A trailing
        // comma fails as well, because the empty piece after it is not a number.
        if (!v || n == parsed.size()) ok = false;
        else parsed[n++] = *v;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The list is taken whole or not at all; fourteen good numbers leave the default fifteen in
    // force.
    if (ok && n == parsed.size()) c.list = parsed;
    return c;
}

const HrCompanies& hr_companies() {
    static const HrCompanies c = parse_hr_companies(startup::installation_setting("hr_main_company"),
                                                    startup::installation_setting("hr_companies"),
                                                    startup::installation_setting("hr_local_tables_company"));
    return c;
}

std::optional<std::string> hr_table_prefix(std::string_view server, std::string_view database) {
    std::string out = "[" + escaped(server) + "].[" + escaped(database) + "].";
    if (out.size() > kPrefixMax) return std::nullopt;
    return out;
}

LONG OVNCZYGLOWNABAZAORVENA() { return firma() == hr_companies().main ? 1 : 0; }

LONG OVNCZYFIRMAORVENA() {
    const auto& l = hr_companies().list;
    return std::find(l.begin(), l.end(), firma()) != l.end() ? 1 : 0;
}

std::string OVNPREFIKSBAZYGLOWNEJ() {
    // In these two companies the tables are named without a prefix. An empty result also follows a
    // failure, in which case message 1002 has been raised first.
    if (OVNCZYGLOWNABAZAORVENA() == 1 || firma() == hr_companies().local_tables) return {};
    auto server = konfig_name(
        "SELECT Kon_Wartosc FROM YEB.Konfig WHERE Kon_Numer = -127",
        "Nie udało się odczytać wpisu z tabeli yeb.Konfig, zawierającego nazwę serwera linkowanego, na którym "
        "znajdują się tabele SKT",
        "Brak wpisu (lub wpis pusty) w tabeli yeb.Konfig, zawierającego nazwę serwera linkowanego, na którym "
        "znajdują się tabele SKT");
    if (!server) return {};
    auto database = konfig_name(
        "SELECT Kon_Wartosc FROM YEB.Konfig WHERE Kon_Numer = -128",
        "Nie udało się odczytać wpisu z tabeli yeb.Konfig, zawierającego nazwę bazy głównej, w której znajdują "
        "się tabele SKT",
        "Brak wpisu (lub wpis pusty) w tabeli yeb.Konfig, zawierającego nazwę bazy głównej, w której znajdują się "
        "tabele SKT");
    if (!database) return {};
    auto prefix = hr_table_prefix(*server, *database);
    if (!prefix) {
        msg::OGE().THROW(1002, "Nazwy serwera linkowanego i bazy głównej, w której znajdują się tabele SKT, są "
                               "zbyt długie na przedrostek tabel");
        return {};
    }
    return *prefix;
}

}  // namespace yeb::integrations

YEB_PROC_EXPORT("OVNCZYFIRMAORVENA@F", yeb::integrations::OVNCZYFIRMAORVENA)
YEB_PROC_EXPORT("OVNCZYGLOWNABAZAORVENA@F", yeb::integrations::OVNCZYGLOWNABAZAORVENA)
YEB_PROC_EXPORT("OVNPREFIKSBAZYGLOWNEJ@F", yeb::integrations::OVNPREFIKSBAZYGLOWNEJ)
