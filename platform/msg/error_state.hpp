// The calling thread's runtime error state, which the message texts quote through
// %ErrorText, %ErrorCode, %Error, %FileError, %FileErrorCode, %File, %Field, %Message,
// %COMDesc and %[Name]. The table, COM and SQL layers set it; messages read it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::msg {

struct ErrorState {
    LONG error_code = 0;
    std::string error_text;
    std::string file_error_code;  // the driver's code, e.g. "23000"
    std::string file_error;
    std::string file;             // the table concerned
    std::string field;            // the column concerned
    std::string message;          // a message text the runtime holds
    std::string com_description;  // the last COM error's description
    std::vector<std::pair<std::string, std::string>> named;  // %[Name] values
};

ErrorState& error_state();  // the calling thread's
void set_error(LONG code, std::string_view text);
void set_file_error(std::string_view code, std::string_view text, std::string_view file = {},
                    std::string_view field = {});
void set_runtime_message(std::string_view text);
void set_com_error(std::string_view description);
void set_named_value(std::string_view name, std::string_view value);
void clear_error_state();

}  // namespace yeb::msg
