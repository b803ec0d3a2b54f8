// Messages of the fiscal library: shown with YEBERR, or, where a procedure offers a
// message buffer and the caller passed one, written into it instead (no window).
// Numbers that the catalogue lacks (5012-5015, 5501, 5502, 31015) get the library's
// own texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::fis {

void deliver(LONG number, CString* buffer = nullptr, std::string_view a1 = {},
             std::string_view a2 = {}, std::string_view a3 = {}, std::string_view a4 = {});

// 30416 for the thread's last COM failure: "<number> <description>".
void report_com_failure();

}  // namespace yeb::fis
