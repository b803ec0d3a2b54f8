// The runtime's scalar types as they cross an export, and the marker types whose
// parameter codes differ from a plain std::string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yeb {

using SHORT = std::int16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BYTE = std::uint8_t;
using REAL = double;

// CSTRING: zero-terminated text; std::string is STRING.
struct CString : std::string {
    using std::string::string;
    CString() = default;
    CString(std::string s) : std::string(std::move(s)) {}
    CString(std::string_view s) : std::string(s) {}
};

// An untyped parameter ('?' of the runtime): travels as its text.
struct Untyped : std::string {
    using std::string::string;
    Untyped() = default;
    Untyped(std::string s) : std::string(std::move(s)) {}
};

// A FILE (table) parameter: the table object of the caller.
struct FileRef {
    void* table = nullptr;
};

// A group, queue or class crosses an export by reference and is decorated by its
// name: give it `static constexpr std::string_view yeb_export_name = "NAME";`.
template <class T>
concept NamedExportType = requires {
    { T::yeb_export_name } -> std::convertible_to<std::string_view>;
};

// A group or queue that the caller may leave out although its decorated name carries no
// omission mark: it crosses as a reference that may be null.
template <NamedExportType T>
struct MayBeAbsent {
    T* p = nullptr;
    explicit operator bool() const { return p != nullptr; }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
};

}  // namespace yeb
