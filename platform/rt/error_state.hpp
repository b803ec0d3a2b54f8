// The calling thread's runtime error state: one per thread, kept in its context. The
// table layer sets the first four fields (ERRORCODE, FERROR, FILEERRORCODE, FILEERROR),
// the COM and SQL layers the others; the message service quotes all of them through
// %ErrorText, %ErrorCode, %Error, %FileErrorCode, %FileError, %File, %Field, %Message,
// %COMDesc and %[Name].
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::rt {

struct ErrorState {
    LONG error_code = 0;          // the runtime code (0 none, 33, 35, 36, 37, 40, 90, ...)
    std::string error_text;       // its text, or the driver's code where the code is 90
    std::string file_error_code;  // the driver's code, e.g. "23000"
    std::string file_error;       // the driver's message
    std::string file;             // the table concerned
    std::string field;            // the column concerned
    std::string message;          // a message text the runtime holds
    std::string com_description;  // the last COM error's description
    std::vector<std::pair<std::string, std::string>> named;  // %[Name] values
};

ErrorState& error_state();  // the calling thread's

}  // namespace yeb::rt
