// One entry of the message catalogue as the error manager's queue holds it. The
// catalogue's data belongs to the start-up subsystem; the message service only reads it.
#pragma once

#include <cstdint>
#include <string>

namespace yeb::msg {

struct Entry {
    std::int32_t id = 0;
    std::string text;      // Tresc: "|" is a line break, %1..%4 the caller's arguments
    std::string cause;     // Przyczyna
    std::string remedy;    // Remedium
    std::string details;   // Zaawansowane
    std::uint8_t kind = 1;            // 1 information, 2 warning, 3 error, 4 question
    std::uint8_t buttons = 1;         // 1 OK, 2 Yes, 4 No, 8 Abort, 16 Retry, 32 Ignore, 64 Cancel
    std::uint8_t default_button = 1;  // one button of the mask (else the first of the mask)
    std::uint8_t flag1 = 0, flag2 = 0, flag3 = 0;
    std::string extra_text;           // TekstDodatkowy
    std::uint8_t flag4 = 0, flag5 = 1, flag6 = 0;
};

}  // namespace yeb::msg
