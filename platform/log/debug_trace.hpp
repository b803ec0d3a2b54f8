// The debug trace: lines appended to a file while the trace runs (off until started).
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::log {

std::string debug_trace_file();  // <user data folder>/debug.log

class DebugLogClass {
public:
    // Starts the trace into `file` (the default file when empty); false when it cannot
    // be opened.
    bool START(std::string_view file = {});
    // Non-zero while the trace runs.
    BYTE CZYAKTYWNY() const;
    void STOP();
    // One line, when running.
    void write(std::string_view line);

    ~DebugLogClass();

private:
    mutable std::mutex mu_;
    int fd_ = -1;
};

// The process's trace.
DebugLogClass& ODL();

// One line of the trace; DVS joins its parts (up to twelve in the callers) into one line.
void DV(std::string_view text);
void DVS(std::initializer_list<std::string_view> parts);

}  // namespace yeb::log
