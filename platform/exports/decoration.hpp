// Derives an export's parameter codes from its C++ signature at compile time, so that
// a registered decorated name that disagrees with the function fails the build.
//
// Codes: S SHORT, L LONG, UC BYTE, D REAL, SB STRING, SC CSTRING, BF FILE, U untyped,
// <length><NAME> a group, queue or class (always by reference); prefixes R by
// reference (T&), O omittable value (std::optional<T>), P omittable reference (T*).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/exports/types.hpp"

namespace yeb::exports {

struct Codes {
    char s[512]{};
    std::size_t n = 0;
    constexpr void add(std::string_view v) {
        for (char c : v) s[n++] = c;
    }
    constexpr void add_number(std::size_t v) {
        char tmp[12]{};
        int k = 0;
        do {
            tmp[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (k > 0) s[n++] = tmp[--k];
    }
    constexpr std::string_view view() const { return {s, n}; }
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
constexpr void add_base_code(Codes& c) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, SHORT>) c.add("S");
    else if constexpr (std::is_same_v<U, LONG> || std::is_same_v<U, ULONG>) c.add("L");
    else if constexpr (std::is_same_v<U, BYTE>) c.add("UC");
    else if constexpr (std::is_same_v<U, REAL>) c.add("D");
    else if constexpr (std::is_same_v<U, std::string>) c.add("SB");
    else if constexpr (std::is_same_v<U, CString>) c.add("SC");
    else if constexpr (std::is_same_v<U, Untyped>) c.add("U");
    else if constexpr (std::is_same_v<U, FileRef>) c.add("BF");
    else static_assert(sizeof(U) == 0, "type cannot cross an export");
}

template <class T>
struct is_may_be_absent : std::false_type {};
template <class T>
struct is_may_be_absent<MayBeAbsent<T>> : std::true_type {};

template <class P>
constexpr void add_param_code(Codes& c) {
    if constexpr (is_may_be_absent<std::remove_cv_t<P>>::value) {
        using U = decltype(*std::declval<P>().p);
        using N = std::remove_cvref_t<U>;
        c.add_number(std::string_view(N::yeb_export_name).size());
        c.add(N::yeb_export_name);
    } else if constexpr (std::is_lvalue_reference_v<P>) {
        using U = std::remove_cvref_t<P>;
        if constexpr (NamedExportType<U>) {
            c.add_number(std::string_view(U::yeb_export_name).size());
            c.add(U::yeb_export_name);
        } else if constexpr (std::is_const_v<std::remove_reference_t<P>>) {
            add_base_code<U>(c);  // a const reference is passed by value
        } else {
            c.add("R");
            add_base_code<U>(c);
        }
    } else if constexpr (std::is_pointer_v<P>) {
        using U = std::remove_cv_t<std::remove_pointer_t<P>>;
        c.add("P");
        if constexpr (NamedExportType<U>) {
            c.add_number(std::string_view(U::yeb_export_name).size());
            c.add(U::yeb_export_name);
        } else {
            add_base_code<U>(c);
        }
    } else if constexpr (is_optional<std::remove_cv_t<P>>::value) {
        c.add("O");
        add_base_code<typename std::remove_cv_t<P>::value_type>(c);
    } else {
        add_base_code<std::remove_cv_t<P>>(c);
    }
}

template <class F>
struct signature;
template <class R, class... A>
struct signature<R(A...)> {
    using result = R;
    static constexpr std::size_t arity = sizeof...(A);
    static constexpr Codes codes() {
        Codes c;
        (add_param_code<A>(c), ...);
        return c;
    }
};
template <class R, class... A>
struct signature<R (*)(A...)> : signature<R(A...)> {};

template <class R>
constexpr std::string_view result_code() {
    using U = std::remove_cv_t<R>;
    if constexpr (std::is_void_v<U>) return "";
    else if constexpr (std::is_same_v<U, SHORT>) return "S";
    else if constexpr (std::is_same_v<U, LONG> || std::is_same_v<U, ULONG>) return "L";
    else if constexpr (std::is_same_v<U, BYTE>) return "UC";
    else if constexpr (std::is_same_v<U, REAL>) return "D";
    else if constexpr (std::is_same_v<U, std::string>) return "SB";
    else if constexpr (std::is_same_v<U, CString>) return "SC";
    else static_assert(sizeof(U) == 0, "result type cannot cross an export");
}

// The parameter codes a decorated name carries: what follows "@F". A plain name
// (no "@F") carries none and is checked against the codes given with it.
constexpr std::string_view decorated_codes(std::string_view name) {
    auto at = name.rfind("@F");
    return at == std::string_view::npos ? std::string_view{} : name.substr(at + 2);
}

constexpr bool is_decorated(std::string_view name) {
    return name.rfind("@F") != std::string_view::npos;
}

// What the runtime's decoration promises of a name: before "@F" (a library prefix
// such as "YEB_FIS:" included) no lower-case letter, and a procedure name that is not
// empty.
constexpr bool upper_case_before_codes(std::string_view name) {
    auto at = name.rfind("@F");
    if (at == std::string_view::npos) return false;
    std::string_view head = name.substr(0, at);
    auto colon = head.rfind(':');
    if ((colon == std::string_view::npos ? head : head.substr(colon + 1)).empty()) return false;
    for (char c : head)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

}  // namespace yeb::exports
