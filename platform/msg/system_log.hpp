// The system log of the error manager, switched on or off as a whole. Lines go to a
// sink: by default the system log file; a null sink drops them.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::msg {

struct SystemLogLine {
    LONG kind = 0;
    std::string text;
    LONG value = 0;
    int depth = 0;  // nesting level of the calling thread
    LONG thread = 0;
};

using SystemLogSink = void (*)(const SystemLogLine&);
void set_system_log_sink(SystemLogSink sink);

class SystemLogClass {
public:
    void DOPISZ(std::string_view text, LONG level = 0);        // text with its level
    void DOPISZ(LONG kind, std::string_view text, LONG value);
    void OTWORZPOZIOM(std::string_view title);  // a line, then one level deeper
    void ZAMKNIJPOZIOM(LONG value = 0);
    void set_enabled(bool on);
    bool enabled() const;
};

SystemLogClass& system_log();

}  // namespace yeb::msg
