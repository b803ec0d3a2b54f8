// libFuzzer target: the store's file parser refuses damaged text with its own error and
// nothing else, and what it reads is written back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmake/fuzz_check.hpp"
#include "platform/store/error.hpp"
#include "platform/store/store_file.hpp"

namespace d = yeb::store::detail;

using yeb::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    d::Key root;
    try {
        root = d::parse(text, "fuzz");
    } catch (const yeb::store::StoreError&) {
        return 0;
    }
    const std::string once = d::serialise(root, "fuzz");
    const std::string twice = d::serialise(d::parse(once, "fuzz"), "fuzz");
    check(once == twice);
    return 0;
}
