// The last-chance exception hook. Once installed, a crash signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) or std::terminate writes an exception log
//   <folder>/QZEXCEPTION_2020.2.0.2044_<time stamp>.log
// (folder: $TEMP when set and not empty, else "."; time stamp: seconds since 1990-01-01
// local time), calls the show callback with the caption and the message text, and ends
// the process with exit code 1. Nothing is installed at load: install_exception_hook()
// does it (again on every call), with an alternate signal stack for the calling thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::log {

// Caption: "Wyjątek XXXXXXXX w XXXXXXXX" (code, address); text: the message naming the
// log file. Called from the crashed context: keep it short.
using ExceptionShow = void (*)(const char* caption, const char* text);

void install_exception_hook();
void set_exception_show(ExceptionShow show);

// A thread started after install_exception_hook() calls this to get its own alternate
// stack, so that its stack overflow is caught too.
void prepare_thread_for_exception_hook();

// The log file's name for a folder and a time stamp.
std::string exception_log_name(std::string_view folder, LONG stamp);

}  // namespace yeb::log
