// The calling thread's runtime error state (platform/rt/error_state.hpp) as the message
// service sets and quotes it. The table layer writes the same state (db::ERRORCODE...),
// so a message shown after a failed table operation quotes that operation's error.
#pragma once

#include <string_view>

#include "platform/exports/types.hpp"
#include "platform/rt/error_state.hpp"

namespace yeb::msg {

using rt::ErrorState;

ErrorState& error_state();  // the calling thread's
void set_error(LONG code, std::string_view text);
void set_file_error(std::string_view code, std::string_view text, std::string_view file = {},
                    std::string_view field = {});
void set_runtime_message(std::string_view text);
void set_com_error(std::string_view description);
void set_named_value(std::string_view name, std::string_view value);
void clear_error_state();

}  // namespace yeb::msg
