/*
 * Appends stamped lines to one file while a descriptor is open; the descriptor being -1 is what
 * switched off means. START, STOP and write take the same mutex, so a line is not written to a
 * descriptor closed halfway. The process-wide trace is created on first use and never destroyed.
 */
#include "platform/log/debug_trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/folders.hpp"
#include "platform/time/time.hpp"

namespace yeb::log {

std::string debug_trace_file() { return os::join_path(os::user_data_folder(), "debug.log"); }

bool DebugLogClass::START(std::string_view file) {
    std::string path;
    try {
        if (file.empty()) {
            os::ensure_user_data_folder();
            path = debug_trace_file();
        } else {
            path = std::string(file);
        }
    } catch (...) {
        return false;
    }
    // Opened before the running trace is touched: when this fails, the old file stays in use.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::lock_guard g(mu_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

BYTE DebugLogClass::CZYAKTYWNY() const {
    std::lock_guard g(mu_);
    return fd_ >= 0 ? 1 : 0;
}

void DebugLogClass::STOP() {
    std::lock_guard g(mu_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DebugLogClass::write(std::string_view text) {
    std::lock_guard g(mu_);
    if (fd_ < 0) return;
    std::string line;
    // When the stamp cannot be made, the line is written without it.
    try {
        line = time::TSFORMAT(time::TIMESTAMP()) + " [" + std::to_string(::getpid()) + "] ";
    } catch (...) {
    }
    for (unsigned char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : static_cast<char>(c));
    line.push_back('\n');
    ssize_t n = ::write(fd_, line.data(), line.size());
    (void)n;
}

DebugLogClass::~DebugLogClass() { STOP(); }

DebugLogClass& ODL() {
    static DebugLogClass* trace = new DebugLogClass();  // used until the very end
    return *trace;
}

void DV(std::string_view text) { ODL().write(text); }

void DVS(std::initializer_list<std::string_view> parts) {
    // Saves joining the parts while the trace is off. write() checks again, as the trace may stop
    // in between.
    if (!ODL().CZYAKTYWNY()) return;
    std::string line;
    for (auto p : parts) line += p;
    ODL().write(line);
}

}  // namespace yeb::log
