// The BI service on the database server: its updater program is asked to run, upgrade or
// install the service for the current database, or the service's address is opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "shared/addons.hpp"

namespace yeb::integrations {

inline constexpr std::string_view kAddOnsProgId = addons::kProgId;
inline constexpr std::string_view kAddOnsMethodList = addons::kInterface;
inline constexpr SHORT kVarBiAddress = 5018;
inline constexpr const char* kUpdaterName = addons::kUpdaterName;

// The updater's folder: installation setting bi_updater_folder, else
// <install folder>/Palvio/updater.
std::string bi_updater_folder();
// The updater's arguments for an operation ("RUN", "UPGRADE", "INSTALL").
std::vector<std::string> bi_updater_arguments(std::string_view operation, std::string_view server,
                                              std::string_view database);
// The service address as last read from variable 5018 (up to 255 characters).
std::string bi_service_address();

void ZAINSTALUJPALVIO();

}  // namespace yeb::integrations
