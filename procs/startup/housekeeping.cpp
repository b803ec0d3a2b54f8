// The library's two housekeeping exports.
#include "procs/exports.hpp"
#include "shared/build_info.hpp"

namespace yeb::startup {
namespace {

// Nothing is registered: the library offers no COM class.
void DllRegisterServer() {}

void CHECKINGVERSIONS() { shared::check_versions(); }

}  // namespace
}  // namespace yeb::startup

YEB_PROC_EXPORT_PLAIN("YEB_PROC:DllRegisterServer", "", yeb::startup::DllRegisterServer)
YEB_PROC_EXPORT("YEB_PROC:CHECKINGVERSIONS@F", yeb::startup::CHECKINGVERSIONS)
