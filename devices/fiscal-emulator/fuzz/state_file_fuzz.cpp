// libFuzzer target: the emulator reads any state file, fault plan or journal line without
// harm, and a state or a journal line it read is written back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "cmake/fuzz_check.hpp"
#include "devices/fiscal-emulator/emulator.hpp"

namespace fe = yeb::fiscal_emulator;

using yeb::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string once = fe::serialise_state(fe::deserialise_state(text));
    check(fe::serialise_state(fe::deserialise_state(once)) == once);
    try {
        fe::parse_fault_plan(text);
    } catch (const std::invalid_argument&) {
    }
    // The journal is read line by line: a line read is written back to one that reads the same.
    if (const auto e = fe::parse_entry(text.substr(0, text.find('\n')))) {
        const auto again = fe::parse_entry(fe::format_entry(*e));
        check(again.has_value() && *again == *e);
    }
    return 0;
}
