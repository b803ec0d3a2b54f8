#include "platform/db/error.hpp"

#include <cstdio>
#include <mutex>

#include "platform/rt/runtime_texts.hpp"

namespace yeb::db {

namespace {
// Function-local, so that a sink installed while the library loads is not overwritten
// by a later initialisation.
struct Sink {
    std::mutex mu;
    WarningSink fn;
};
Sink& sink() {
    static Sink s;
    return s;
}

std::string builtin_text(std::int32_t code) {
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

// The texts a program set for the runtime win over the built-in ones.
std::string runtime_text(std::int32_t code) {
    if (code == kErrNone) return {};
    if (auto t = rt::runtime_error_text(code)) return *t;
    return builtin_text(code);
}
}  // namespace

// Asked on every step of a walk: the address is kept in a plain thread-local pointer, which
// costs no guard of a thread-local object's construction on each call.
ErrorState& thread_error() {
    thread_local ErrorState* state = nullptr;
    if (state == nullptr) state = &rt::error_state();
    return *state;
}

void clear_error() {
    auto& s = thread_error();
    if (s.error_code == 0 && s.error_text.empty() && s.file_error_code.empty() && s.file_error.empty())
        return;
    s.error_code = 0;
    s.error_text.clear();
    s.file_error_code.clear();
    s.file_error.clear();
}

void set_error(std::int32_t code, std::string_view text) {
    auto& s = thread_error();
    s.error_code = code;
    s.error_text = text.empty() ? runtime_text(code) : std::string(text);
    s.file_error_code.clear();
    s.file_error.clear();
}

void set_driver_error(const DriverError& e, bool duplicate_is_40) {
    auto& s = thread_error();
    if (duplicate_is_40 && e.code == kDuplicateKey) {
        s.error_code = kErrDuplicate;
        s.error_text = runtime_text(kErrDuplicate);
    } else {
        s.error_code = kErrDriver;
        s.error_text = e.code;
    }
    s.file_error_code = e.code;
    s.file_error = e.message;
}

std::int32_t ERRORCODE() { return thread_error().error_code; }
std::string FERROR() { return thread_error().error_text; }
std::string FILEERRORCODE() { return thread_error().file_error_code; }
std::string FILEERROR() { return thread_error().file_error; }

void set_warning_sink(WarningSink fn) {
    auto& s = sink();
    std::lock_guard lock(s.mu);
    s.fn = std::move(fn);
}

std::int32_t standard_warning(std::int32_t number, std::string_view table) {
    WarningSink fn;
    {
        auto& s = sink();
        std::lock_guard lock(s.mu);
        fn = s.fn;
    }
    if (fn) return fn(number, table);
    const auto& e = thread_error();
    std::fprintf(stderr, "yeb: standard warning %d (%.*s): %d %s %s %s\n", number,
                 static_cast<int>(table.size()), table.data(), e.error_code, e.error_text.c_str(),
                 e.file_error_code.c_str(), e.file_error.c_str());
    return 1;
}

}  // namespace yeb::db
