// The per-user settings store: text values addressed by application, section and key,
// kept in <user data folder>/settings.store. Names compare case-insensitively; an empty
// application or section is a name of its own, and an empty key is the section's own
// value. A leading backslash of the application is no part of its name ("\YEBQZ" is "YEBQZ").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"
#include "platform/store/error.hpp"

namespace yeb::store {

std::string settings_file();

// Throw StoreError.
std::optional<std::string> get_setting(std::string_view application, std::string_view section,
                                       std::string_view key);
void put_setting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value);

// The common library's entry points; they never throw (a failure is logged).
// `length`, when given and positive, is the most characters returned or stored; the
// BYTE is accepted for the callers' sake and changes nothing. GETCONFIGW answers the
// default (empty when omitted) when the key is not stored.
std::string GETCONFIGW(std::string_view application, std::optional<std::string_view> section,
                       std::string_view key, std::optional<LONG> length = std::nullopt,
                       std::optional<std::string_view> default_value = std::nullopt,
                       std::optional<BYTE> flag = std::nullopt);
// 1 stored, 0 failed.
BYTE PUTCONFIGW(std::string_view application, std::optional<std::string_view> section,
                std::string_view key, std::optional<LONG> length, std::string_view value,
                std::optional<BYTE> flag = std::nullopt);

}  // namespace yeb::store
