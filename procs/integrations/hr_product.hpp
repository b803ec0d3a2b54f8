// The HR product that may share the company database: which companies are its own, which
// is its main database, and how SQL names the main database's tables from here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::integrations {

// The installation's fixed company numbers (settings hr_main_company, hr_companies - the
// fifteen numbers separated by commas - and hr_local_tables_company), read once.
struct HrCompanies {
    LONG main = 30011;
    std::array<LONG, 15> list{30011, 30012, 30013, 30014, 30015, 30016, 30017, 30018,
                              30019, 30020, 30021, 30022, 30023, 30024, 30025};
    LONG local_tables = 30030;
};
// A setting that is not a number (or a list that is not fifteen numbers) keeps our default.
HrCompanies parse_hr_companies(std::string_view main, std::string_view list, std::string_view local_tables);
const HrCompanies& hr_companies();

// "[server].[database]." with each name clipped and its "]" doubled; nullopt when the
// prefix would not fit the 255 characters of the result.
std::optional<std::string> hr_table_prefix(std::string_view server, std::string_view database);

LONG OVNCZYGLOWNABAZAORVENA();
LONG OVNCZYFIRMAORVENA();
std::string OVNPREFIKSBAZYGLOWNEJ();

}  // namespace yeb::integrations
