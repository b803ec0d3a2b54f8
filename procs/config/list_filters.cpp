/*
 * Copies list filters between the registry and an INI section, in both directions by way of the
 * same three-level tree in memory: procedures, their lists, and the filters of each list. The
 * source is read completely and the tree is checked by fits() before the first write, so an
 * exceeded limit leaves the destination as it was. An entry's place in its vector, counted from 1,
 * forms the number in its INI key, so the code that builds those numbers and the code that reads
 * them must stay in step.
 */
#include "procs/config/list_filters.hpp"

#include <map>
#include <utility>
#include <vector>

#include "platform/msg/message_service.hpp"
#include "platform/store/ini.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::config {

namespace {

constexpr const char* kSection = "Filtry";

struct Filter {
    std::string name, text;
};
struct List {
    std::string name;
    std::vector<Filter> filters;
};
struct Procedure {
    std::string name;
    std::vector<List> lists;
};

// Limits count characters, not bytes: "ł" takes two bytes in UTF-8 but counts as one.
std::size_t length(std::string_view s) { return text::char_count(s); }

// The result is always false, which lets callers report and leave in one statement.
bool refuse(const std::string& what, const std::string& cause) {
    msg::YEBERR(30414, what, cause, "Nic nie zostało zapisane.");
    return false;
}

std::string where(const std::string& proc, const std::string& list = {}) {
    return list.empty() ? "procedura \"" + proc + "\"" : "lista \"" + list + "\" procedury \"" + proc + "\"";
}

// The tree refused when a level holds too many entries or a name or text is too long.
bool fits(const std::vector<Procedure>& tree, const std::string& what) {
    // Stops at the first problem, so the user sees one message. The number of procedures has no
    // limit, as they hold the highest digits of the key number.
    for (const auto& p : tree) {
        if (length(p.name) > kFilterNameLimit)
            return refuse(what, "Nazwa procedury \"" + text::cut(p.name, 40) + "...\" jest dłuższa niż 255 znaków.");
        // Keeps key numbers unique: list 101 of procedure 1 would get 10000 + 10100 = 20100, the
        // number of procedure 2's first list.
        if (p.lists.size() > kFiltersPerLevel)
            return refuse(what, "Procedura \"" + p.name + "\" ma więcej niż 99 list.");
        for (const auto& l : p.lists) {
            if (length(l.name) > kFilterNameLimit)
                return refuse(what, "Nazwa listy \"" + text::cut(l.name, 40) + "...\" jest dłuższa niż 255 znaków.");
            // The same holds one level down: filter 101 of list 10100 would be 10201, the first
            // filter of list 10200.
            if (l.filters.size() > kFiltersPerLevel)
                return refuse(what, "Lista \"" + l.name + "\" procedury \"" + p.name + "\" ma więcej niż 99 filtrów.");
            for (const auto& f : l.filters) {
                if (length(f.name) > kFilterNameLimit)
                    return refuse(what, "Nazwa filtru \"" + text::cut(f.name, 40) + "...\" (" + where(p.name, l.name) +
                                            ") jest dłuższa niż 255 znaków.");
                if (length(f.text) > kFilterTextLimit)
                    return refuse(what, "Filtr \"" + f.name + "\" (" + where(p.name, l.name) +
                                            ") jest dłuższy niż 2048 znaków.");
            }
        }
    }
    return true;
}

std::string clip(std::string_view s) { return std::string(text::clip(s)); }

}  // namespace

bool EksportujUstawieniaFiltrow(const std::string& file) {
    const std::string what = "Eksport ustawień filtrów nie powiódł się.";
    std::vector<Procedure> tree;
    try {
        using store::Hive;
        for (const auto& proc : store::sub_keys(Hive::CurrentUser, kFiltersKey)) {
            Procedure p{proc, {}};
            const std::string proc_key = std::string(kFiltersKey) + "\\" + proc;
            for (const auto& list : store::sub_keys(Hive::CurrentUser, proc_key)) {
                List l{list, {}};
                // Only values directly under a list's key are taken; values stored higher up,
                // under the procedure's key, are not exported.
                for (const auto& v : store::values(Hive::CurrentUser, proc_key + "\\" + list))
                    l.filters.push_back({v.name, v.text()});
                p.lists.push_back(std::move(l));
            }
            tree.push_back(std::move(p));
        }
    } catch (const store::StoreError& e) {
        // A read error anywhere drops the whole export before the file is touched, so a partial
        // tree never replaces an earlier export.
        return refuse(what, e.what());
    }
    if (tree.empty()) return true;  // nothing to carry: the file is left alone
    if (!fits(tree, what)) return false;

    std::vector<std::pair<std::string, std::string>> keys;
    for (std::size_t a = 1; a <= tree.size(); ++a) {
        const Procedure& p = tree[a - 1];
        keys.emplace_back("Procedura_" + std::to_string(a), clip(p.name));
        for (std::size_t b = 1; b <= p.lists.size(); ++b) {
            const List& l = p.lists[b - 1];
            // For the second procedure's third list n is 20300, and its fourth filter gets the
            // number 20304.
            const std::size_t n = a * 10000 + b * 100;
            keys.emplace_back("Lista_" + std::to_string(n), clip(l.name));
            for (std::size_t i = 1; i <= l.filters.size(); ++i) {
                keys.emplace_back("Filtr_Nazwa_" + std::to_string(n + i), clip(l.filters[i - 1].name));
                keys.emplace_back("Filtr_Wartosc_" + std::to_string(n + i), clip(l.filters[i - 1].text));
            }
        }
    }
    try {
        store::write_ini_section(file, kSection, keys);
    } catch (const store::StoreError& e) {
        // BadName gets a text of its own, telling the user that a name or filter text does not fit
        // on one line of the file; other failures show the store's message.
        return refuse(what, e.kind() == store::StoreError::Kind::BadName
                                ? std::string("Nazwy lub treści filtru nie da się zapisać w jednym wierszu pliku.")
                                : std::string(e.what()));
    }
    return true;
}

bool ImportujUstawieniaFiltrow(const std::string& file) {
    const std::string what = "Import ustawień filtrów nie powiódł się.";
    std::map<std::string, std::string> keys;  // by the upper-case key: the file's keys compare so
    try {
        // emplace keeps the first of two keys that differ only in case, so a later duplicate in
        // the file has no effect.
        for (auto& [k, v] : store::ini_section(file, kSection)) keys.emplace(text::upper(k), std::move(v));
    } catch (const store::StoreError& e) {
        return refuse(what, e.what());
    }
    auto read = [&](const std::string& key) {
        auto it = keys.find(text::upper(key));
        // A missing key and a blank value both come back empty, and an empty name is what ends
        // each of the loops below.
        return it == keys.end() ? std::string() : clip(it->second);
    };

    std::vector<Procedure> tree;
    for (std::size_t a = 1;; ++a) {
        Procedure p{read("Procedura_" + std::to_string(a)), {}};
        // Numbering must have no gaps: without Procedura_2, a Procedura_3 in the file is not read.
        // Lists and filters follow the same rule.
        if (p.name.empty()) break;
        // Runs one past the limit, to 100, so that an entry too many reaches the tree and fits()
        // refuses it instead of it being dropped unnoticed. The filter loop does the same.
        for (std::size_t b = 1; b <= kFiltersPerLevel + 1; ++b) {
            const std::size_t n = a * 10000 + b * 100;
            List l{read("Lista_" + std::to_string(n)), {}};
            if (l.name.empty()) break;
            for (std::size_t i = 1; i <= kFiltersPerLevel + 1; ++i) {
                Filter f{read("Filtr_Nazwa_" + std::to_string(n + i)), read("Filtr_Wartosc_" + std::to_string(n + i))};
                // Only the name decides; a filter with a name and an empty text is kept.
                if (f.name.empty()) break;
                l.filters.push_back(std::move(f));
            }
            p.lists.push_back(std::move(l));
        }
        tree.push_back(std::move(p));
    }
    if (!fits(tree, what)) return false;
    // Procedure and list names become parts of a key path, where a "\" would create an extra
    // level. Filter names are value names, not path parts, so they are not checked here.
    for (const auto& p : tree)
        for (const auto& name : [&] {
                 std::vector<std::string> names{p.name};
                 for (const auto& l : p.lists) names.push_back(l.name);
                 return names;
             }())
            if (name.find('\\') != std::string::npos)
                return refuse(what, "Nazwa \"" + name + "\" zawiera znak \"\\\", który w rejestrze rozdziela klucze.");

    // Writing starts only after every check has passed. Values alone are written, so a procedure
    // or list without filters leaves no trace in the registry, and a result of 0 from a write ends
    // the import.
    for (const auto& p : tree)
        for (const auto& l : p.lists)
            for (const auto& f : l.filters)
                if (store::SAVEINREGISTRY(std::string(kFiltersKey) + "\\" + p.name + "\\" + l.name, f.name, f.text,
                                          store::HKEY_CURRENT_USER) == 0)
                    return refuse(what, "Zapisanie filtru \"" + f.name + "\" (" + where(p.name, l.name) +
                                            ") w rejestrze nie powiodło się.");
    return true;
}

}  // namespace yeb::config
