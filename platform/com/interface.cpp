// Interface descriptions and the coercion of values to their declared types.
#include "platform/com/com.hpp"

#include <cctype>

namespace yeb::com {
namespace {

// Gives prototypes one spelling so they can be compared as plain strings: "put_operator( STRING )"
// becomes "PUT_OPERATOR(STRING)".
std::string upper_no_blanks(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Expects `t` already in upper case and without blanks; `entry` serves only the error text. An
// empty `t` matches no type and throws, which is what refuses "T(,)".
Param parse_type(std::string_view t, std::string_view entry) {
    Param p;
    if (!t.empty() && t.front() == '*') {
        p.by_reference = true;
        t.remove_prefix(1);
    }
    if (t == "BYTE")
        p.type = Type::Byte;
    else if (t == "SHORT")
        p.type = Type::Short;
    else if (t == "LONG")
        p.type = Type::Long;
    else if (t == "ULONG")
        p.type = Type::Ulong;
    else if (t == "ADDRESS")
        p.type = Type::Address;
    else if (t == "BOOL")
        p.type = Type::Bool;
    else if (t == "STRING")
        p.type = Type::String;
    else if (t == "CSTRING")
        p.type = Type::CString;
    else
        throw Error(kInvalidArg, "Unknown type " + std::string(t) + " in " + std::string(entry));
    return p;
}

}  // namespace

// The base is initialised first and copies the text; only then may the parameter be moved into the
// member.
Error::Error(HRESULT number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

// All or nothing: one bad entry throws and no slots are returned. An empty or blank description
// gives an empty list, as for an object that offers none.
std::vector<Slot> parse_interface(std::string_view d) {
    std::vector<Slot> slots;
    std::size_t pos = 0;
    auto malformed = [](std::string_view at) {
        return Error(kInvalidArg,
                     "Malformed interface description at: " + std::string(at.substr(0, 40)));
    };
    while (pos < d.size()) {
        if (d[pos] == ' ' || d[pos] == '\r' || d[pos] == '\n' || d[pos] == '\t') {
            ++pos;
            continue;
        }
        if (d[pos] != '|') throw malformed(d.substr(pos));
        std::size_t bar = d.find('|', pos + 1);
        // A missing second bar is carried over as npos, so the single test below covers both a
        // missing bar and a missing semicolon.
        std::size_t semi = bar == std::string_view::npos ? bar : d.find(';', bar + 1);
        if (semi == std::string_view::npos) throw malformed(d.substr(pos));
        Slot s;
        s.name = std::string(d.substr(pos + 1, bar - pos - 1));
        s.prototype = upper_no_blanks(d.substr(bar + 1, semi - bar - 1));
        // A view into `s.prototype`, which therefore must not change until `s` is moved into the
        // list at the end of the pass.
        std::string_view proto = s.prototype;
        std::size_t open = proto.find('(');
        std::size_t close = proto.find(')');
        // `open == 0` means a prototype without a name, which no call could ever match.
        if (s.name.empty() || open == 0 || open == std::string_view::npos ||
            close == std::string_view::npos || close < open)
            throw malformed(d.substr(pos));
        s.call_name = std::string(proto.substr(0, open));
        std::string_view params = proto.substr(open + 1, close - open - 1);
        while (!params.empty()) {
            std::size_t comma = params.find(',');
            s.params.push_back(parse_type(params.substr(0, comma), s.prototype));
            if (comma == std::string_view::npos) break;
            params.remove_prefix(comma + 1);
            // Text was expected after the comma. Without this test "T(LONG,)" would end the loop
            // quietly and pass as one parameter.
            if (params.empty()) throw malformed(d.substr(pos));
        }
        std::string_view rest = proto.substr(close + 1);
        // Nothing after the parenthesis leaves the result as None; otherwise a comma must come
        // first, so "T()BYTE" is refused.
        if (!rest.empty()) {
            if (rest.front() != ',') throw malformed(d.substr(pos));
            s.result = parse_type(rest.substr(1), s.prototype).type;
        }
        slots.push_back(std::move(s));
        pos = semi + 1;
    }
    return slots;
}

// Integers are narrowed by a cast and then widened again to long long: 300 as Byte gives 300 - 256
// = 44, 70000 as Short gives 70000 - 65536 = 4464, and -1 as Ulong gives 4294967295.
Variant coerce(const Variant& v, Type t) {
    switch (t) {
        case Type::None:
            // Whatever the method returned is discarded, so a slot without a result answers an
            // empty value.
            return {};
        case Type::Byte:
            return static_cast<long long>(static_cast<std::uint8_t>(v.as_integer()));
        case Type::Short:
            return static_cast<long long>(static_cast<std::int16_t>(v.as_integer()));
        case Type::Long:
            return static_cast<long long>(static_cast<std::int32_t>(v.as_integer()));
        case Type::Ulong:
            return static_cast<long long>(static_cast<std::uint32_t>(v.as_integer()));
        case Type::Address:
            return static_cast<long long>(v.as_integer());
        case Type::Bool:
            return v.as_bool();
        case Type::String:
        case Type::CString:
            return v.as_string();
    }
    return {};
}

// Default for classes that offer no slots, and the fallback an override can call for slots it does
// not handle.
Variant Object::invoke(std::size_t, std::span<Variant>) {
    throw Error(kUnknownName, "Unknown name.");
}

}  // namespace yeb::com
