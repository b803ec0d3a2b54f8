// libFuzzer target: the source text and connection-text functions never crash, and a text
// built from any values reads back as exactly those values (no value adds an option).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmake/fuzz_check.hpp"
#include "procs/startup/connection_strings_text.hpp"

namespace ct = yeb::startup::conntext;

using yeb::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    // Fields separated by a 0x01 byte: source text, login, password, application name.
    std::string part[4];
    for (std::size_t i = 0, k = 0; i < in.size(); ++i) {
        if (in[i] == '\x01' && k < 3) ++k;
        else part[k] += in[i];
    }

    ct::SourceText src = ct::parse_source_text(part[0]);
    if (src.valid) check(!src.database.empty() && !src.server.empty());
    std::string_view rest = part[0];
    for (int i = 0; i < 4; ++i) (void)ct::split_element(rest);

    const std::string server = src.valid ? src.server : part[1];
    const std::string database = src.valid ? src.database : part[2];
    std::string text = ",,,,SERVER=" + ct::escape_value(server) + ";DATABASE=" + ct::escape_value(database) +
                       ";TRUSTED_CONNECTION=No;UID=" + ct::escape_value(part[1]) + ";PWD=" +
                       ct::brace_value(part[2]) + ";Application Name = " + ct::escape_value(part[3]);
    ct::Options opts;
    check(ct::parse_options(text, opts));
    check(opts.size() == 6);
    auto trimmed = [](const std::string& v) {
        std::string_view s = v;
        auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!s.empty() && ws(s.front())) s.remove_prefix(1);
        while (!s.empty() && ws(s.back())) s.remove_suffix(1);
        return std::string(s);
    };
    check(ct::option(opts, "SERVER") == server || ct::option(opts, "SERVER") == trimmed(server));
    check(ct::option(opts, "DATABASE") == database);
    check(ct::option(opts, "UID") == part[1]);
    check(ct::option(opts, "PWD") == part[2]);
    check(ct::option(opts, "Application Name") == part[3]);

    ct::EngineTarget t;
    if (ct::engine_target(opts, t, nullptr) && !t.sqlite) {
        std::string uri = ct::engine_source(t);
        check(uri.rfind("postgresql:///", 0) == 0);
        // Every part is percent-encoded: no '&', '=' or '?' of a value reaches the URI.
        std::string_view q = std::string_view(uri).substr(uri.find('?') + 1);
        std::size_t params = 1;
        for (char c : q) params += c == '&';
        check(params == (t.password.empty() ? 3u : 4u) - (t.port.empty() ? 1u : 0u));
        check(ct::percent_decode(ct::percent_encode(part[2])) == part[2]);
    }

    // Whatever the text, the parser must not crash.
    (void)ct::parse_options(in, opts);
    return 0;
}
