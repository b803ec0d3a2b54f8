// The library's two housekeeping exports.
#include "fiscal/exports.hpp"
#include "shared/build_info.hpp"

namespace yeb::fis {
namespace {

// Nothing is registered: the library offers no COM class.
void DllRegisterServer() {}

void CHECKINGVERSIONS() { shared::check_versions(); }

}  // namespace
}  // namespace yeb::fis

YEB_FIS_EXPORT_PLAIN("YEB_FIS:DllRegisterServer", "", yeb::fis::DllRegisterServer)
YEB_FIS_EXPORT("YEB_FIS:CHECKINGVERSIONS@F", yeb::fis::CHECKINGVERSIONS)
