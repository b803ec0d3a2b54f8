// The library's two housekeeping exports.
#include "platform/exports/registry.hpp"
#include "shared/build_info.hpp"

namespace yeb::startup {
namespace {

// Nothing is registered: the library offers no COM class.
void DllRegisterServer() {}

void CHECKINGVERSIONS() { shared::check_versions(); }

}  // namespace
}  // namespace yeb::startup

YEB_EXPORT_PLAIN("YEB_PROC", "YEB_PROC:DllRegisterServer", "", yeb::startup::DllRegisterServer)
YEB_EXPORT("YEB_PROC", "YEB_PROC:CHECKINGVERSIONS@F", yeb::startup::CHECKINGVERSIONS)
