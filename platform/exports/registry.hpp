// Registration of exported procedures beside their implementation. A library defines
// macros of its own over these that name it once; the generic forms take the name:
//
//   YEB_EXPORT("TEST", "POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB", Pobierz_Zmienna_Konfig)
//   YEB_EXPORT_PLAIN("TEST", "ex_df_dodaj_pozycje", "RSCDRSCDUCDPSCOD", ex_df_dodaj_pozycje)
//
// At compile time the decoration is checked against the function's signature, and the
// part of a decorated name before "@F" must be upper case (the one name that callers
// bind in mixed case says so: YEB_EXPORT_MIXED_CASE). Each registration carries its
// file and line; a name registered twice in one library stops the process while the
// library loads, naming both places. The generated thunk converts the yeb_arg array,
// calls the function, writes by-reference arguments back, and catches every exception
// (reported through the installed reporter, the result then being the procedure's
// default: zero or empty).
#pragma once

#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/exports/abi.h"
#include "platform/exports/decoration.hpp"

namespace yeb::exports {

// Registers an entry in the table of `library`; the strings must outlive the process
// (literals). `where` is the registration's "file:line". A name already in the table is
// a programming error: both places are written to stderr and the process aborts, so a
// library with two procedures under one name never loads.
void register_export(const char* library, const char* name, const char* params,
                     const char* result, yeb_thunk thunk, const char* where);

// Where `name` was registered in `library` ("file:line"), or nullptr.
const char* registered_at(const char* library, const char* name);

// The table of a library, in registration order.
const yeb_export* export_table(const char* library, std::size_t* count);

// Where an exception escaping a procedure is reported (the message service installs
// itself here); by default it is written to stderr.
using ExceptionReporter = void (*)(const char* export_name, const char* what);
void set_exception_reporter(ExceptionReporter r);
void report_exception(const char* export_name, const char* what);

struct Registrar {
    Registrar(const char* library, const char* name, const char* params, const char* result,
              yeb_thunk thunk, const char* where) {
        register_export(library, name, params, result, thunk, where);
    }
};

namespace detail {

template <class P>
struct Slot;  // holds the converted value of one parameter for the duration of a call

template <class T>
constexpr bool is_int_v = std::is_same_v<T, SHORT> || std::is_same_v<T, LONG> ||
                          std::is_same_v<T, ULONG> || std::is_same_v<T, BYTE>;
template <class T>
constexpr bool is_text_v =
    std::is_same_v<T, std::string> || std::is_same_v<T, CString> || std::is_same_v<T, Untyped>;

template <class T>
bool read_scalar(const yeb_arg& a, T& out) {
    if constexpr (is_int_v<T>) {
        if (a.kind == YEB_ARG_INT) out = static_cast<T>(a.i);
        else if (a.kind == YEB_ARG_REAL) out = static_cast<T>(static_cast<std::int64_t>(a.d));
        else return false;
        return true;
    } else if constexpr (std::is_same_v<T, REAL>) {
        if (a.kind == YEB_ARG_REAL) out = a.d;
        else if (a.kind == YEB_ARG_INT) out = static_cast<double>(a.i);
        else return false;
        return true;
    } else if constexpr (is_text_v<T>) {
        if (a.kind != YEB_ARG_STRING || a.p == nullptr) return false;
        static_cast<std::string&>(out) = *static_cast<const std::string*>(a.p);
        return true;
    } else if constexpr (std::is_same_v<T, FileRef>) {
        if (a.kind != YEB_ARG_OBJECT) return false;
        out.table = a.p;
        return true;
    } else {
        static_assert(sizeof(T) == 0, "unsupported scalar");
    }
}

template <class T>
void write_scalar(yeb_arg& a, const T& v) {
    if constexpr (is_int_v<T>) {
        a.kind = YEB_ARG_INT;
        a.i = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_same_v<T, REAL>) {
        a.kind = YEB_ARG_REAL;
        a.d = v;
    } else if constexpr (is_text_v<T>) {
        *static_cast<std::string*>(a.p) = static_cast<const std::string&>(v);
    }
}

// By value, or const reference (also by value). The value is handed over, not copied
// again: each slot is read once per call.
template <class P>
struct Slot {
    using T = std::remove_cvref_t<P>;
    T value{};
    bool load(const yeb_arg& a) { return read_scalar(a, value); }
    P get() { return std::move(value); }
    void store(yeb_arg&) {}
};

template <class T>
struct Slot<std::optional<T>> {
    std::optional<T> value;
    bool load(const yeb_arg& a) {
        if (a.kind == YEB_ARG_OMITTED) return true;
        T v{};
        if (!read_scalar(a, v)) return false;
        value = std::move(v);
        return true;
    }
    std::optional<T> get() { return std::move(value); }
    void store(yeb_arg&) {}
};

template <class T>
struct Slot<T&> {
    T* target = nullptr;
    T local{};
    bool load(yeb_arg& a) {
        if constexpr (NamedExportType<T>) {
            if (a.kind != YEB_ARG_OBJECT || a.p == nullptr) return false;
            target = static_cast<T*>(a.p);
            return true;
        } else {
            target = &local;
            return read_scalar(a, local);
        }
    }
    T& get() { return *target; }
    void store(yeb_arg& a) {
        if constexpr (!NamedExportType<T>) write_scalar(a, local);
    }
};

template <class T>
struct Slot<const T&> : Slot<T> {};

// A text the procedure only reads is the caller's own string, lent for the call: the
// caller keeps it unchanged until the thunk returns, and whatever the procedure writes
// through its other arguments goes back only after it returned.
template <>
struct Slot<const std::string&> {
    const std::string* text = nullptr;
    bool load(const yeb_arg& a) {
        if (a.kind != YEB_ARG_STRING || a.p == nullptr) return false;
        text = static_cast<const std::string*>(a.p);
        return true;
    }
    const std::string& get() { return *text; }
    void store(yeb_arg&) {}
};

template <class T>
struct Slot<MayBeAbsent<T>> {
    MayBeAbsent<T> value;
    bool load(yeb_arg& a) {
        if (a.kind == YEB_ARG_OMITTED || (a.kind == YEB_ARG_OBJECT && a.p == nullptr)) return true;
        if (a.kind != YEB_ARG_OBJECT) return false;
        value.p = static_cast<T*>(a.p);
        return true;
    }
    MayBeAbsent<T> get() { return value; }
    void store(yeb_arg&) {}
};

template <class T>
struct Slot<T*> {
    T* target = nullptr;
    T local{};
    bool load(yeb_arg& a) {
        if (a.kind == YEB_ARG_OMITTED) return true;
        if constexpr (NamedExportType<T>) {
            if (a.kind != YEB_ARG_OBJECT || a.p == nullptr) return false;
            target = static_cast<T*>(a.p);
            return true;
        } else {
            target = &local;
            return read_scalar(a, local);
        }
    }
    T* get() { return target; }
    void store(yeb_arg& a) {
        if constexpr (!NamedExportType<T>) {
            if (target != nullptr) write_scalar(a, local);
        }
    }
};

template <class R>
bool result_ready(yeb_arg* result) {
    if constexpr (is_text_v<R>) return result != nullptr && result->p != nullptr;
    else return result != nullptr;
}

template <class R>
void write_result(yeb_arg* result, const R& v) {
    if constexpr (is_text_v<R>) {
        result->kind = YEB_ARG_STRING;
        *static_cast<std::string*>(result->p) = static_cast<const std::string&>(v);
    } else {
        write_scalar(*result, v);
    }
}

template <class R>
void write_default(yeb_arg* result) {
    if constexpr (std::is_void_v<R>) result->kind = YEB_ARG_VOID;
    else write_result<R>(result, R{});
}

}  // namespace detail

template <auto F, const char* Name>
struct Thunk;

template <class R, class... A, R (*F)(A...), const char* Name>
struct Thunk<F, Name> {
    static std::int32_t call(yeb_arg* args, std::int32_t nargs, yeb_arg* result) {
        if (nargs != static_cast<std::int32_t>(sizeof...(A)) || !detail::result_ready<R>(result) ||
            (nargs > 0 && args == nullptr))
            return YEB_CALL_BAD_ARGS;
        try {
            return invoke(args, result, std::index_sequence_for<A...>{});
        } catch (const std::exception& e) {
            report_exception(Name, e.what());
        } catch (...) {
            report_exception(Name, "unknown exception");
        }
        try {
            detail::write_default<R>(result);
        } catch (...) {
        }
        return YEB_CALL_FAILED;
    }

private:
    template <std::size_t... I>
    static std::int32_t invoke(yeb_arg* args, yeb_arg* result, std::index_sequence<I...>) {
        std::tuple<detail::Slot<A>...> slots;
        bool ok = true;
        ((ok = ok && std::get<I>(slots).load(args[I])), ...);
        if (!ok) return YEB_CALL_BAD_ARGS;
        if constexpr (std::is_void_v<R>) {
            F(std::get<I>(slots).get()...);
            result->kind = YEB_ARG_VOID;
        } else {
            R r = F(std::get<I>(slots).get()...);
            detail::write_result<R>(result, r);
        }
        (std::get<I>(slots).store(args[I]), ...);
        return YEB_CALL_OK;
    }
};

// A decorated name's codes must be exactly those derived from the signature.
template <class F>
constexpr bool codes_match(std::string_view codes) {
    constexpr auto derived = signature<F>::codes();
    return derived.view() == codes;
}

}  // namespace yeb::exports

#define YEB_EXPORT_CAT2(a, b) a##b
#define YEB_EXPORT_CAT(a, b) YEB_EXPORT_CAT2(a, b)
#define YEB_EXPORT_STR2(x) #x
#define YEB_EXPORT_STR(x) YEB_EXPORT_STR2(x)

#define YEB_EXPORT_IMPL(LIB, NAME, CODES, FN, ID)                                              \
    static_assert(::yeb::exports::codes_match<decltype(FN)>(CODES),                            \
                  "the parameter codes of export " NAME " do not match the signature of " #FN); \
    namespace {                                                                                \
    constexpr char YEB_EXPORT_CAT(yeb_export_name_, ID)[] = NAME;                              \
    const ::yeb::exports::Registrar YEB_EXPORT_CAT(yeb_export_reg_, ID){                       \
        LIB, NAME, CODES,                                                                      \
        ::yeb::exports::result_code<::yeb::exports::signature<decltype(FN)>::result>().data(),  \
        &::yeb::exports::Thunk<&FN, YEB_EXPORT_CAT(yeb_export_name_, ID)>::call,               \
        __FILE__ ":" YEB_EXPORT_STR(__LINE__)};                                                \
    }

// A decorated export: its codes are read off its name, which is upper case before "@F".
#define YEB_EXPORT(LIB, NAME, FN)                                                               \
    static_assert(::yeb::exports::is_decorated(NAME), "export " NAME " has no \"@F\": a plain " \
                                                      "export gives its codes");                \
    static_assert(::yeb::exports::upper_case_before_codes(NAME),                               \
                  "export " NAME " is not upper case before \"@F\"");                          \
    YEB_EXPORT_IMPL(LIB, NAME, ::yeb::exports::decorated_codes(NAME).data(), FN, __COUNTER__)

// A decorated export whose callers bind it in mixed case.
#define YEB_EXPORT_MIXED_CASE(LIB, NAME, FN)                                                    \
    static_assert(::yeb::exports::is_decorated(NAME), "export " NAME " has no \"@F\"");         \
    YEB_EXPORT_IMPL(LIB, NAME, ::yeb::exports::decorated_codes(NAME).data(), FN, __COUNTER__)

// A plain export (no "@F"): its parameter codes are given.
#define YEB_EXPORT_PLAIN(LIB, NAME, CODES, FN)                                                  \
    static_assert(!::yeb::exports::is_decorated(NAME), "plain export " NAME " carries \"@F\"");  \
    YEB_EXPORT_IMPL(LIB, NAME, CODES, FN, __COUNTER__)
