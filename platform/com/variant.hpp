// The value that crosses a call into a COM object: empty, a boolean, an integer or a
// text (UTF-8). Conversions follow the automation rules loosely: numbers print as
// plain decimals, texts read as numbers (an unreadable text reads as 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace yeb::com {

class Variant {
  public:
    Variant() = default;
    Variant(bool b) : v_(b) {}
    Variant(int i) : v_(std::int64_t{i}) {}
    Variant(long i) : v_(std::int64_t{i}) {}
    Variant(long long i) : v_(std::int64_t{i}) {}
    Variant(unsigned u) : v_(std::int64_t{u}) {}
    Variant(unsigned long u) : v_(static_cast<std::int64_t>(u)) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(std::string_view s) : v_(std::string(s)) {}
    Variant(const char* s) : v_(std::string(s)) {}

    bool is_empty() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_integer() const { return std::holds_alternative<std::int64_t>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }

    std::int64_t as_integer() const;
    bool as_bool() const { return as_integer() != 0; }
    std::string as_string() const;

    bool operator==(const Variant&) const = default;

  private:
    std::variant<std::monostate, bool, std::int64_t, std::string> v_;
};

}  // namespace yeb::com
