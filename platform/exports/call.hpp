// Calling exports by name: a loaded library's export table, typed arguments for C++
// callers, and text arguments converted by the parameter codes for the host program.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/exports/abi.h"

namespace yeb::exports {

// One parameter as its code describes it.
struct ParamSpec {
    enum class Base { Short, Long, Byte, Real, String, CString, File, Untyped, Named };
    Base base = Base::Long;
    std::string type_name;        // for Named: the group, queue or class
    bool optional = false;        // O
    bool by_ref = false;          // R (and named types, always by reference)
    bool omittable_ref = false;   // P
    std::string code;             // the code as written
};

// Splits codes such as "RSCOSOLOSB" or "16G_QTSTEROWNIKIDFUC"; nullopt when malformed.
std::optional<std::vector<ParamSpec>> parse_codes(std::string_view codes, std::string* error);

// An export table obtained from a loaded shared library.
class ExportTable {
public:
    ExportTable() = default;
    ExportTable(const yeb_export* entries, std::size_t count) : entries_(entries, count) {}
    // Loads `path` (kept loaded for the life of the process) and asks `table_symbol`.
    static std::optional<ExportTable> load(const std::string& path, const char* table_symbol,
                                           std::string* error);
    const yeb_export* find(std::string_view name) const;
    std::span<const yeb_export> entries() const { return entries_; }

private:
    std::span<const yeb_export> entries_;
};

// A typed argument of a C++ caller. Values are owned by the Arg; references point at
// the caller's variables and receive what the procedure wrote.
class Arg {
public:
    static Arg omitted() { return Arg(); }
    Arg(std::int64_t v) { a_.kind = YEB_ARG_INT; a_.i = v; }
    Arg(int v) : Arg(static_cast<std::int64_t>(v)) {}
    Arg(double v) { a_.kind = YEB_ARG_REAL; a_.d = v; }
    Arg(std::string v) : owned_(std::make_unique<std::string>(std::move(v))) {
        a_.kind = YEB_ARG_STRING;
        a_.p = owned_.get();
    }
    Arg(const char* v) : Arg(std::string(v)) {}
    static Arg ref(std::string& s) {
        Arg r;
        r.a_.kind = YEB_ARG_STRING;
        r.a_.p = &s;
        return r;
    }
    template <class I>
    static Arg ref(I& v) requires std::is_integral_v<I> {
        Arg r(static_cast<std::int64_t>(v));
        r.write_back_ = [p = &v](const yeb_arg& a) { *p = static_cast<I>(a.i); };
        return r;
    }
    static Arg ref(double& v) {
        Arg r(v);
        r.write_back_ = [p = &v](const yeb_arg& a) { *p = a.d; };
        return r;
    }
    static Arg object(void* p) {
        Arg r;
        r.a_.kind = YEB_ARG_OBJECT;
        r.a_.p = p;
        return r;
    }
    yeb_arg& raw() { return a_; }
    void finish() {
        if (write_back_) write_back_(a_);
    }

private:
    Arg() = default;
    yeb_arg a_{};
    std::unique_ptr<std::string> owned_;
    std::function<void(const yeb_arg&)> write_back_;
};

// Result of a typed call: status of the thunk and the value.
struct CallResult {
    std::int32_t status = YEB_CALL_BAD_ARGS;
    std::int64_t i = 0;
    double d = 0;
    std::string text;
    bool ok() const { return status == YEB_CALL_OK; }
};

CallResult call(const yeb_export& e, std::vector<Arg>& args);

// The host's text of a STRING, CSTRING or untyped argument: "''" is the empty text and
// "x:" followed by pairs of hex digits gives those bytes (a zero byte among them);
// nullopt for a malformed "x:" form.
std::optional<std::string> text_argument(const std::string& t);
// A text as the host shows it: in the "x:" form when it holds a zero byte or itself
// starts with "x:", so that what is shown can be given back as an argument.
std::string text_shown(const std::string& v);

// The host's call: arguments as text ("~" = omitted, "''" = empty text, "x:HEX" bytes);
// a packed decimal (6Number) is given as a decimal text such as "-1234.50".
struct TextCall {
    bool made = false;         // false: nothing was called, `error` says why
    std::string error;
    std::int32_t status = YEB_CALL_BAD_ARGS;
    std::string result;        // the result as text ("" for no result)
    std::vector<std::pair<int, std::string>> refs;  // 1-based index -> value after the call
};

TextCall call_with_text(const yeb_export& e, const std::vector<std::string>& args);

}  // namespace yeb::exports
