/*
 * Gives the setters for the calling thread's error state, which lives in rt; messages quote it
 * when their placeholders are filled.
 */
#include "platform/msg/error_state.hpp"


namespace yeb::msg {

ErrorState& error_state() { return rt::error_state(); }

void set_error(LONG code, std::string_view text) {
    auto& s = error_state();
    s.error_code = code;
    s.error_text = std::string(text);
}

// Overwrites all four fields: leaving out file or field empties them, so an earlier error's file
// isn't quoted.
void set_file_error(std::string_view code, std::string_view text, std::string_view file,
                    std::string_view field) {
    auto& s = error_state();
    s.file_error_code = std::string(code);
    s.file_error = std::string(text);
    s.file = std::string(file);
    s.field = std::string(field);
}

void set_runtime_message(std::string_view text) { error_state().message = std::string(text); }

void set_com_error(std::string_view description) {
    error_state().com_description = std::string(description);
}

// Replaces the value of an existing name, keeping each name once, since named_value takes the
// first match.
void set_named_value(std::string_view name, std::string_view value) {
    auto& named = error_state().named;
    for (auto& [n, v] : named)
        if (n == name) {
            v = std::string(value);
            return;
        }
    named.emplace_back(std::string(name), std::string(value));
}

void clear_error_state() { error_state() = ErrorState{}; }

}  // namespace yeb::msg
