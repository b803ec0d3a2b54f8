#include "platform/dictionary/tables.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace yeb::dict {

namespace {
// Filled while the libraries load, read afterwards: kept in name order so the schema and
// its reports do not depend on the order the linker laid the definitions out in.
std::vector<const db::TableDef*>& registry() {
    static std::vector<const db::TableDef*> tables;
    return tables;
}
}  // namespace

void register_table(const db::TableDef& def) {
    auto& r = registry();
    auto at =
        std::lower_bound(r.begin(), r.end(), def.name(),
                         [](const db::TableDef* t, std::string_view n) { return t->name() < n; });
    if (at != r.end() && (*at)->name() == def.name())
        throw std::logic_error("table " + std::string(def.name()) +
                               " is defined twice in the dictionary");
    r.insert(at, &def);
}

std::span<const db::TableDef* const> all_tables() {
    return registry();
}

}  // namespace yeb::dict
