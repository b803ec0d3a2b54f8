#include "platform/db/error.hpp"

#include <cstdio>
#include <mutex>

namespace yeb::db {

namespace {
std::mutex g_sink_mutex;
WarningSink g_sink;

std::string_view runtime_text(std::int32_t code) {
    switch (code) {
        case kErrNone: return "";
        case kErrTableMissing: return "File Not Found";
        case kErrNoRecord: return "Record Not Available";
        case kErrNotFound: return "Record Not Found";
        case kErrBadFilter: return "Invalid Filter Expression";
        case kErrNotOpen: return "File Not Open";
        case kErrViewNotOpen: return "View Not Open";
        case kErrDuplicate: return "Creates Duplicate Key";
        case kErrDriver: return "File System Error";
        default: return "Error";
    }
}
}  // namespace

ErrorState& thread_error() {
    thread_local ErrorState s;
    return s;
}

void clear_error() {
    auto& s = thread_error();
    if (s.code == 0 && s.text.empty() && s.driver_code.empty() && s.driver_message.empty()) return;
    s.code = 0;
    s.text.clear();
    s.driver_code.clear();
    s.driver_message.clear();
}

void set_error(std::int32_t code, std::string_view text) {
    auto& s = thread_error();
    s.code = code;
    s.text = text.empty() ? std::string(runtime_text(code)) : std::string(text);
    s.driver_code.clear();
    s.driver_message.clear();
}

void set_driver_error(const DriverError& e, bool duplicate_is_40) {
    auto& s = thread_error();
    if (duplicate_is_40 && e.code == kDuplicateKey) {
        s.code = kErrDuplicate;
        s.text = runtime_text(kErrDuplicate);
    } else {
        s.code = kErrDriver;
        s.text = e.code;
    }
    s.driver_code = e.code;
    s.driver_message = e.message;
}

std::int32_t ERRORCODE() { return thread_error().code; }
std::string FERROR() { return thread_error().text; }
std::string FILEERRORCODE() { return thread_error().driver_code; }
std::string FILEERROR() { return thread_error().driver_message; }

void set_warning_sink(WarningSink sink) {
    std::lock_guard lock(g_sink_mutex);
    g_sink = std::move(sink);
}

std::int32_t standard_warning(std::int32_t number, std::string_view table) {
    WarningSink sink;
    {
        std::lock_guard lock(g_sink_mutex);
        sink = g_sink;
    }
    if (sink) return sink(number, table);
    const auto& e = thread_error();
    std::fprintf(stderr, "yeb: standard warning %d (%.*s): %d %s %s %s\n", number,
                 static_cast<int>(table.size()), table.data(), e.code, e.text.c_str(),
                 e.driver_code.c_str(), e.driver_message.c_str());
    return 1;
}

}  // namespace yeb::db
