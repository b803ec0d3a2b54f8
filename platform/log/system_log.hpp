// The system log. system_log() appends one line to <user data folder>/system.log for the
// diagnostics of every module; a SystemLog object is a log of its own (switched on or off
// as a whole, with nested levels) that keeps its entries for showing and may also pass
// them on to the file. Texts are written on one line each; never pass secrets.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::log {

inline constexpr LONG kInfo = 1;
inline constexpr LONG kNote = 2;
inline constexpr LONG kWarning = 3;
inline constexpr LONG kError = 4;

std::string system_log_file();
// Never throws; a log that cannot be written is skipped.
void system_log(LONG level, std::string_view text);

// What the administrator is to learn of (a session left open, a refused login, a database
// that cannot be reached): a kWarning line "operator IDENT: text", "operator ?" while no
// operator is known. Never pass a password or another secret.
void administrator_record(std::string_view text);
// Who is at work, for administrator_record: set once by the module that logs operators in
// (null: nobody is known). Called on the recording thread, never under a lock of the log.
using OperatorSource = std::string (*)();
void set_operator_source(OperatorSource source);

class SystemLog {
public:
    struct Entry {
        LONG level = kInfo;
        std::string text;
        LONG value = 0;
        int depth = 0;  // nesting under opened levels
    };

    explicit SystemLog(bool to_file = false) : to_file_(to_file) {}

    void set_enabled(bool on);
    bool enabled() const;

    // Ignored while switched off.
    void append(LONG level, std::string_view text, LONG value = 0);
    void open_level(std::string_view title);
    void close_level();

    std::vector<Entry> entries() const;
    // An entry of level kWarning or above.
    bool has_warnings() const;
    void clear();

private:
    mutable std::mutex mu_;
    bool to_file_;
    bool enabled_ = false;
    int depth_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace yeb::log
