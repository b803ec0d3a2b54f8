/*
 * Loads a library's export table, finds an export by name and calls its thunk, either with ready
 * Arg objects (call) or with arguments given as text (call_with_text). The text path reads the
 * export's parameter codes with parse_codes, turns each text into a yeb_arg of the kind its code
 * asks for, makes the call, and renders the result and the by-reference arguments as text again.
 * Strings and decimals cross as pointers to storage that call_with_text owns until it returns.
 * Malformed input is answered with a message or an empty optional.
 */
#include "platform/exports/call.hpp"

#include "platform/exports/number.hpp"

#include <dlfcn.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace yeb::exports {

// Reads left to right: an optional R, O or P, then one type. "LRSCP5QUEUE" gives L, RSC and
// P5QUEUE, the digit being the length of the name after it. Empty codes give an empty list, a
// procedure without parameters; nullopt means an error.
std::optional<std::vector<ParamSpec>> parse_codes(std::string_view codes, std::string* error) {
    std::vector<ParamSpec> out;
    std::size_t i = 0;
    // Captures i by reference, so the message gives the position reached when the fault was found,
    // not the start of the parameter.
    auto fail = [&](const char* why) -> std::optional<std::vector<ParamSpec>> {
        if (error) *error = std::string(why) + " at position " + std::to_string(i) + " of \"" +
                            std::string(codes) + "\"";
        return std::nullopt;
    };
    while (i < codes.size()) {
        ParamSpec p;
        std::size_t start = i;
        char c = codes[i];
        if (c == 'R') { p.by_ref = true; ++i; }
        else if (c == 'O') { p.optional = true; ++i; }
        else if (c == 'P') { p.omittable_ref = true; ++i; }
        // The prefix may have been the last character; this check must come before codes[i] is
        // read again.
        if (i >= codes.size()) return fail("missing type code");
        c = codes[i];
        if (c >= '0' && c <= '9') {
            std::size_t len = 0;
            while (i < codes.size() && codes[i] >= '0' && codes[i] <= '9') {
                len = len * 10 + static_cast<std::size_t>(codes[i] - '0');
                ++i;
                // Checked after each digit, so a long run of digits is refused before len can
                // overflow.
                if (len > 256) return fail("type name too long");
            }
            if (len == 0 || i + len > codes.size()) return fail("truncated type name");
            p.base = ParamSpec::Base::Named;
            p.type_name = std::string(codes.substr(i, len));
            if (p.optional) return fail("a named type cannot be an omittable value");
            // A named type crosses by reference even without an R. With P it is marked
            // omittable_ref instead, and by_ref stays false, so readers of a spec must test both
            // flags.
            if (!p.omittable_ref) p.by_ref = true;
            // The two-letter codes in the next branches are tried before the single letters;
            // otherwise SC would be read as a SHORT followed by an unknown C.
            i += len;
        } else if (codes.substr(i, 2) == "SB") { p.base = ParamSpec::Base::String; i += 2; }
        else if (codes.substr(i, 2) == "SC") { p.base = ParamSpec::Base::CString; i += 2; }
        else if (codes.substr(i, 2) == "UC") { p.base = ParamSpec::Base::Byte; i += 2; }
        else if (codes.substr(i, 2) == "BF") { p.base = ParamSpec::Base::File; i += 2; }
        else if (c == 'S') { p.base = ParamSpec::Base::Short; ++i; }
        else if (c == 'L') { p.base = ParamSpec::Base::Long; ++i; }
        else if (c == 'D') { p.base = ParamSpec::Base::Real; ++i; }
        else if (c == 'U') { p.base = ParamSpec::Base::Untyped; ++i; }
        else return fail("unknown type code");
        p.code = std::string(codes.substr(start, i - start));
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<ExportTable> ExportTable::load(const std::string& path, const char* table_symbol,
                                             std::string* error) {
    // Lazy: a module binds only the functions a start calls (the libraries are linked with
    // every symbol defined, so nothing is left to fail later).
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (h == nullptr) {
        if (error) *error = std::string("cannot load ") + path + ": " + dlerror();
        return std::nullopt;
    }
    // The library handle is neither kept nor closed, so the library stays loaded and the names and
    // thunks in its table remain valid.
    auto fn = reinterpret_cast<yeb_export_table_fn>(dlsym(h, table_symbol));
    if (fn == nullptr) {
        if (error) *error = path + " has no export table " + table_symbol;
        return std::nullopt;
    }
    std::size_t n = 0;
    const yeb_export* t = fn(&n);
    // A null table counts as empty whatever count was reported, so find never walks a null
    // pointer.
    return ExportTable(t, t == nullptr ? 0 : n);
}

// Linear search for the exact, case-sensitive name; with duplicates the first entry wins. Null
// means not found.
const yeb_export* ExportTable::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (name == e.name) return &e;
    return nullptr;
}

// The thunk works on a copied array, since the Arg objects do not lie in memory as consecutive
// yeb_arg values. Whatever it changed is copied back before finish() runs on each argument, and
// this happens for every status, so the caller must look at r.status.
CallResult call(const yeb_export& e, std::vector<Arg>& args) {
    std::vector<yeb_arg> raw;
    raw.reserve(args.size());
    for (auto& a : args) raw.push_back(a.raw());
    CallResult r;
    yeb_arg res{};
    // The thunk writes a text result through this pointer straight into r.text; integer and real
    // results come back in res and are copied below.
    res.p = &r.text;
    r.status = e.thunk(raw.data(), static_cast<std::int32_t>(raw.size()), &res);
    for (std::size_t k = 0; k < args.size(); ++k) {
        args[k].raw() = raw[k];
        args[k].finish();
    }
    r.i = res.i;
    r.d = res.d;
    return r;
}

namespace {

// to_chars without a precision gives the shortest text that reads back as the same double,
// independent of locale: 0.1 is shown as 0.1.
std::string real_text(double d) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

// Accepts the text only if all of it is a number within lo to hi, so "12a" and a lone "+" are
// refused. out may already hold the parsed value when the range check fails; use it only after
// true.
bool parse_int(const std::string& s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // from_chars does not take a leading plus, so it is stepped over.
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && out >= lo && out <= hi;
}

// The whole text must be consumed and the decimal sign is a point in any locale. A leading plus is
// refused here, unlike in parse_int, and so is a value too large for a double.
bool parse_real(const std::string& s, double& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Shared by text_argument and text_shown, so that bytes shown by one can be given back to the
// other.
constexpr std::string_view kBytesPrefix = "x:";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Plain text passes unchanged, '' stands for the empty string, and x: introduces bytes in hex:
// "x:4a" gives 4 * 16 + 10 = 74, the letter J. An odd number of digits or a non-hex character
// gives nullopt. The form also carries texts that would be taken for a marker, such as "x:7e" for
// a single tilde.
std::optional<std::string> text_argument(const std::string& t) {
    if (t == "''") return std::string();
    if (t.compare(0, kBytesPrefix.size(), kBytesPrefix) != 0) return t;
    const std::string_view hex = std::string_view(t).substr(kBytesPrefix.size());
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int hi = hex_digit(hex[k]), lo = hex_digit(hex[k + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

// Text holding a zero byte is shown in hex, and so is text that itself begins with x:, which would
// otherwise be decoded when given back. The three characters "x:1" become "x:783a31".
std::string text_shown(const std::string& v) {
    if (v.find('\0') == std::string::npos && v.compare(0, kBytesPrefix.size(), kBytesPrefix) != 0)
        return v;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(kBytesPrefix);
    // unsigned char keeps the table index between 0 and 15; a negative char shifted right would
    // index before kHex.
    for (unsigned char c : v) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// Works in order: parse the codes, compare the counts, convert all arguments, call, render. A
// fault in any argument returns before the thunk runs, so the procedure is never called with a
// half-converted list.
TextCall call_with_text(const yeb_export& e, const std::vector<std::string>& args) {
    TextCall tc;
    std::string err;
    auto specs = parse_codes(e.params, &err);
    if (!specs) {
        tc.error = std::string(e.name) + ": bad parameter codes: " + err;
        return tc;
    }
    if (specs->size() != args.size()) {
        tc.error = std::string(e.name) + " takes " + std::to_string(specs->size()) +
                   " argument(s), " + std::to_string(args.size()) + " given";
        return tc;
    }
    // These three run in parallel by argument index. raw holds borrowed pointers, while texts and
    // numbers own the objects and must outlive both the call and the reading of the references
    // after it.
    std::vector<yeb_arg> raw(args.size());
    std::vector<std::unique_ptr<std::string>> texts(args.size());
    std::vector<std::unique_ptr<Number>> numbers(args.size());
    for (std::size_t k = 0; k < args.size(); ++k) {
        const auto& sp = (*specs)[k];
        const std::string& t = args[k];
        auto bad = [&](const std::string& why) {
            tc.error = "argument " + std::to_string(k + 1) + " (" + sp.code + ") of " + e.name +
                       ": " + why;
        };
        // Tested before the type, so a lone ~ never reaches the conversions below.
        if (t == "~") {
            // A group or queue left out crosses as a null reference: the procedure that
            // needs one refuses its arguments.
            if (!sp.optional && !sp.omittable_ref && sp.base != ParamSpec::Base::Named) {
                bad("cannot be omitted");
                return tc;
            }
            raw[k].kind = YEB_ARG_OMITTED;
            continue;
        }
        using B = ParamSpec::Base;
        std::int64_t iv = 0;
        switch (sp.base) {
            case B::Short:
                if (!parse_int(t, std::numeric_limits<std::int16_t>::min(),
                               std::numeric_limits<std::int16_t>::max(), iv)) {
                    bad("\"" + t + "\" is not a SHORT");
                    return tc;
                }
                raw[k].kind = YEB_ARG_INT;
                raw[k].i = iv;
                break;
            // The range runs from the signed minimum to the unsigned maximum, -2147483648 to
            // 4294967295, so a 32-bit value can be written either way. It goes into the 64-bit i
            // as typed.
            case B::Long:
                if (!parse_int(t, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::uint32_t>::max(), iv)) {
                    bad("\"" + t + "\" is not a LONG");
                    return tc;
                }
                raw[k].kind = YEB_ARG_INT;
                raw[k].i = iv;
                break;
            case B::Byte:
                if (!parse_int(t, 0, 255, iv)) {
                    bad("\"" + t + "\" is not a BYTE (0-255)");
                    return tc;
                }
                raw[k].kind = YEB_ARG_INT;
                raw[k].i = iv;
                break;
            case B::Real:
                if (!parse_real(t, raw[k].d)) {
                    bad("\"" + t + "\" is not a REAL");
                    return tc;
                }
                raw[k].kind = YEB_ARG_REAL;
                break;
            case B::String:
            case B::CString:
            case B::Untyped: {
                auto v = text_argument(t);
                if (!v) {
                    bad("\"" + t + "\" is not x: followed by pairs of hex digits");
                    return tc;
                }
                texts[k] = std::make_unique<std::string>(std::move(*v));
                raw[k].kind = YEB_ARG_STRING;
                raw[k].p = texts[k].get();
                break;
            }
            case B::Named:
                // The decimal is the one named type with a text form; any other falls through to
                // the refusal shared with FILE.
                if (sp.type_name == Number::yeb_export_name) {
                    auto v = num::Decimal::parse(t);
                    if (!v) {
                        bad("\"" + t + "\" is not a decimal number");
                        return tc;
                    }
                    numbers[k] = std::make_unique<Number>(Number{*v});
                    raw[k].kind = YEB_ARG_OBJECT;
                    raw[k].p = numbers[k].get();
                    break;
                }
                [[fallthrough]];
            case B::File:
                bad(sp.base == B::File ? "a FILE cannot be given as text"
                                       : sp.type_name + " cannot be given as text (only ~)");
                return tc;
        }
    }
    std::string result_text;
    yeb_arg res{};
    res.p = &result_text;
    // Set before the call and taken back only on YEB_CALL_BAD_ARGS, where nothing was called.
    // After YEB_CALL_FAILED it stays true, so the caller tells that case by status.
    tc.made = true;
    tc.status = e.thunk(raw.data(), static_cast<std::int32_t>(raw.size()), &res);
    if (tc.status == YEB_CALL_BAD_ARGS) {
        tc.made = false;
        tc.error = std::string(e.name) + ": the procedure refused its arguments";
        return tc;
    }
    // An empty code means no result, D is read from res.d and the string codes from result_text;
    // the remaining codes are integers in res.i.
    std::string_view rc = e.result;
    if (rc.empty()) tc.result = "";
    else if (rc == "D") tc.result = real_text(res.d);
    else if (rc == "SB" || rc == "SC") tc.result = text_shown(result_text);
    else tc.result = std::to_string(res.i);
    for (std::size_t k = 0; k < args.size(); ++k) {
        const auto& sp = (*specs)[k];
        // Only references that were actually passed are reported. A string given by value also
        // crosses as a pointer, but changes to it are dropped here.
        if (!(sp.by_ref || sp.omittable_ref) || raw[k].kind == YEB_ARG_OMITTED) continue;
        std::string v;
        switch (raw[k].kind) {
            case YEB_ARG_INT: v = std::to_string(raw[k].i); break;
            case YEB_ARG_REAL: v = real_text(raw[k].d); break;
            case YEB_ARG_STRING: v = text_shown(*static_cast<std::string*>(raw[k].p)); break;
            case YEB_ARG_OBJECT:
                if (!numbers[k]) continue;
                v = numbers[k]->value.to_string();
                break;
            default: continue;
        }
        // Positions count from 1, as in the error messages: with codes "LRSC" the changed string
        // is reported as argument 2.
        tc.refs.emplace_back(static_cast<int>(k + 1), std::move(v));
    }
    return tc;
}

}  // namespace yeb::exports
