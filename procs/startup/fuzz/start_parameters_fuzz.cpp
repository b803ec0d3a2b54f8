// libFuzzer target: any command line gives start parameters within their widths, cut on
// whole characters, the database and operator in upper case, and a password only with an
// operator; each parameter is the command line's value as read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmake/fuzz_check.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "procs/startup/module_entry.hpp"

using yeb::fuzz::check;
namespace text = yeb::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The arguments, separated by 0x01 bytes.
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 1) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    yeb::rt::set_command_line(args);
    const auto p = yeb::startup::read_start_parameters();
    const std::string baza = yeb::rt::command_parameter("baza"), op = yeb::rt::command_parameter("operator"),
                      haslo = yeb::rt::command_parameter("haslo");
    for (const std::string* s : {&p.baza, &p.op, &p.haslo}) {
        check(text::char_count(*s) <= 19);
        check(text::cut(*s, 19) == *s);
    }
    if (baza.empty() && (op.empty() || haslo.empty())) {
        check(p.baza.empty() && p.op.empty() && p.haslo.empty());
    } else {
        check(p.baza == text::cut(text::upper(baza), 19));
        check(p.op == text::cut(text::upper(op), 19));
        check(p.haslo == (p.op.empty() ? std::string() : text::cut(haslo, 19)));
    }
    // A switch is found as written, whatever the other arguments hold.
    for (const auto& a : args)
        if (!a.empty() && (a[0] == '/' || a[0] == '-')) check(!yeb::rt::command_parameter(a).empty());
    return 0;
}
