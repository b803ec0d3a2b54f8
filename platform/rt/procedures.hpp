// The registered procedures of the process: every window or function that a right can be
// given to, by numeric id, with the name shown when a right is refused. The modules register
// theirs when they load.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::rt {

// Registers (or renames) a procedure; the name is kept to 100 characters.
void register_procedure(LONG id, std::string_view name);
// The registered name; nullopt when the id is not registered.
std::optional<std::string> registered_procedure(LONG id);
void clear_registered_procedures();

}  // namespace yeb::rt
