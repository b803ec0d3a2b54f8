/*
 * Each log call passes through one function that drops the line or hands it to the current sink.
 * The sink and the switch are shared by the process, while the nesting depth belongs to each
 * thread.
 */
#include "platform/msg/system_log.hpp"

#include <atomic>

#include "platform/log/system_log.hpp"
#include "platform/rt/thread.hpp"

namespace yeb::msg {
namespace {

// By default the lines go to the process's system log file, indented by their level.
void to_log_file(const SystemLogLine& line) {
    std::string text(static_cast<std::size_t>(line.depth) * 2, ' ');
    text += line.text;
    if (line.value != 0) text += " [" + std::to_string(line.value) + "]";
    // Kinds outside the log file's range are pulled to its nearest end.
    LONG level = line.kind < log::kInfo ? log::kInfo : (line.kind > log::kError ? log::kError : line.kind);
    log::system_log(level, text);
}

std::atomic<SystemLogSink> g_sink{&to_log_file};
std::atomic<bool> g_enabled{true};
thread_local int t_depth = 0;

void write(LONG kind, std::string_view text, LONG value) {
    // One load serves both the null test and the call, so a concurrent change of sink cannot slip
    // between them.
    SystemLogSink sink = g_sink.load();
    if (sink == nullptr || !g_enabled.load()) return;
    sink(SystemLogLine{kind, std::string(text), value, t_depth, rt::thread_number()});
}

}  // namespace

void set_system_log_sink(SystemLogSink sink) { g_sink = sink; }

void SystemLogClass::DOPISZ(std::string_view text, LONG level) { write(level, text, 0); }

void SystemLogClass::DOPISZ(LONG kind, std::string_view text, LONG value) { write(kind, text, value); }

void SystemLogClass::OTWORZPOZIOM(std::string_view title) {
    write(0, title, 0);
    // The depth grows even while logging is off, which keeps opens and closes paired.
    ++t_depth;
}

void SystemLogClass::ZAMKNIJPOZIOM(LONG) {
    // A surplus close stays at 0; a negative depth would become a huge indent.
    if (t_depth > 0) --t_depth;
}

void SystemLogClass::set_enabled(bool on) { g_enabled = on; }

bool SystemLogClass::enabled() const { return g_enabled.load(); }

SystemLogClass& system_log() {
    static SystemLogClass log;
    return log;
}

}  // namespace yeb::msg
