// A component module: registers one class when the loader runs its entry point.
#include "platform/com/com.hpp"

namespace {
struct Answer : yeb::com::Object {
    std::string_view interface_description() const override {
        return "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|"
               "RELEASE(),LONG;"
               "|Answer|ANSWER(),LONG;";
    }
    yeb::com::Variant invoke(std::size_t slot, std::span<yeb::com::Variant>) override {
        if (slot == 3) return 42;
        return 0;
    }
};
}  // namespace

extern "C" __attribute__((visibility("default"))) void yeb_com_module_init() {
    yeb::com::register_class("Yeb.TestModule", "", [] { return std::make_shared<Answer>(); });
}
