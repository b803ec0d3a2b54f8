// The process environment. Writes go through one lock so that our own readers never
// see a half-changed environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yeb::os {

// The variable's value; nullopt when it is not set.
std::optional<std::string> get_env(std::string_view name);
// false when the name is not valid (empty, '=' or NUL in it).
bool set_env(std::string_view name, std::string_view value);
bool unset_env(std::string_view name);

}  // namespace yeb::os
