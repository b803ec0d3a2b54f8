// The runtime's texts and text rules for the whole process: case pairs beyond ASCII, month
// names, the morning and afternoon marks, the standard buttons' captions, the collating
// sequence, the texts of its file and database error codes, and two numbered properties.
// Until a program sets them the runtime keeps its built-in ones (English error texts).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::rt {

struct RuntimeTexts {
    std::string case_pairs;                 // upper letters, ",", their lower letters
    std::vector<std::string> months;        // 12
    std::vector<std::string> short_months;  // 12
    std::vector<std::string> day_marks;     // morning, afternoon
    std::vector<std::string> buttons;       // OK, Yes, No, Abort, Retry, Ignore, Cancel, Help
    std::vector<unsigned char> collation;   // the 255 byte values 1..255, first to last
    std::map<LONG, std::string> error_texts;
    std::map<LONG, LONG> properties;
};

void set_runtime_texts(RuntimeTexts t);
RuntimeTexts runtime_texts();
// The text set for a file or database error code; nullopt keeps the built-in one.
std::optional<std::string> runtime_error_text(LONG code);
// Back to the built-in texts.
void reset_runtime_texts();

}  // namespace yeb::rt
