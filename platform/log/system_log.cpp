/*
 * Writes diagnostics as single lines to a file of the user and keeps separate in-memory logs with
 * nesting. The free function opens, appends and closes on each call, so it holds no state between
 * calls. Administrator records and the entries of a SystemLog made with to_file_ pass through it.
 * Each SystemLog guards its entries, switch and depth with its own mutex.
 */
#include "platform/log/system_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "platform/os/folders.hpp"
#include "platform/time/time.hpp"

namespace yeb::log {
namespace {

// Line breaks and other control characters would let a text forge further lines.
void append_one_line(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7F) out.push_back(' ');
        else out.push_back(static_cast<char>(c));
    }
}

}  // namespace

std::string system_log_file() { return os::join_path(os::user_data_folder(), "system.log"); }

void system_log(LONG level, std::string_view text) {
    try {
        std::string line = time::TSFORMAT(time::TIMESTAMP());
        line += " [" + std::to_string(::getpid()) + "] " + std::to_string(level) + " ";
        append_one_line(line, text);
        line += "\n";
        os::ensure_user_data_folder();
        int fd = ::open(system_log_file().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        // One write per line: O_APPEND keeps lines of several processes whole.
        ssize_t n = ::write(fd, line.data(), line.size());
        (void)n;
        ::close(fd);
    } catch (...) {
    }
}

namespace {
std::atomic<OperatorSource> g_operator{nullptr};
}  // namespace

void set_operator_source(OperatorSource source) { g_operator = source; }

void administrator_record(std::string_view text) {
    std::string op;
    try {
        // Loaded once into a local, so a change by another thread cannot turn it null between the
        // test and the call.
        if (OperatorSource source = g_operator.load()) op = source();
    } catch (...) {
        // A source that throws must not cost the record, which then names the operator as "?".
        op.clear();
    }
    while (!op.empty() && op.back() == ' ') op.pop_back();
    // An operator "ADMIN   " is written as "operator ADMIN: ...", and one of blanks only as "?".
    system_log(kWarning, "operator " + (op.empty() ? std::string("?") : op) + ": " + std::string(text));
}

void SystemLog::set_enabled(bool on) {
    std::lock_guard g(mu_);
    enabled_ = on;
}

bool SystemLog::enabled() const {
    std::lock_guard g(mu_);
    return enabled_;
}

void SystemLog::append(LONG level, std::string_view text, LONG value) {
    int depth = 0;
    {
        // The lock covers just the entry. The file is written after its release, with the depth
        // copied here, so slow disk access does not hold up other threads.
        std::lock_guard g(mu_);
        if (!enabled_) return;
        depth = depth_;
        entries_.push_back(Entry{level, std::string(text), value, depth});
    }
    // Two blanks for each open level: an entry at depth 1 is indented by 2, one at depth 2 by 4.
    if (to_file_) system_log(level, std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::string(text));
}

void SystemLog::open_level(std::string_view title) {
    // The title is added before the depth rises, so it stands one level above the entries it
    // heads.
    append(kInfo, title);
    std::lock_guard g(mu_);
    if (enabled_) ++depth_;
}

void SystemLog::close_level() {
    std::lock_guard g(mu_);
    // A close without a matching open leaves the depth at 0.
    if (depth_ > 0) --depth_;
}

std::vector<SystemLog::Entry> SystemLog::entries() const {
    std::lock_guard g(mu_);
    return entries_;
}

bool SystemLog::has_warnings() const {
    std::lock_guard g(mu_);
    for (const auto& e : entries_)
        if (e.level >= kWarning) return true;
    return false;
}

void SystemLog::clear() {
    std::lock_guard g(mu_);
    entries_.clear();
    depth_ = 0;
}

}  // namespace yeb::log
