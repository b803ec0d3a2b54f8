// The legacy driver back-end: the driver library named by SciezkaSterownika, loaded for
// every call (held once more during a session) and bound by entry-point name.
//
// Only an absolute path to a regular file that is not writable by group or others is
// loaded. A library that cannot be loaded (1021) or lacks the entry point (1022) is
// reported, and the call counts as not reached: callers treat that as a printer that is
// not active, never as accepted.
//
// Texts go to the driver in windows-1250 as (width, address): each in a zeroed buffer of
// width + 1 bytes holding at most width - 1 bytes, so a NUL always ends it within the
// width the driver is told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"
#include "platform/os/dynlib.hpp"

namespace yeb::fis::legacy {

// The answer of one call: nullopt when the driver could not be reached.
using Answer = std::optional<BYTE>;

// The library for a path, after the safety checks; nullopt (nothing reported) when the
// path is refused or cannot be loaded.
std::optional<os::Library> load(std::string_view path);

// A session's extra load of the driver (nullopt when it cannot be loaded; not reported).
std::optional<os::Library> hold_for_session();

Answer FP_GETSTATUS(ULONG& status);
Answer FP_LOGIN(std::string_view station, std::string_view op);
Answer FP_OPENRECEIPT(std::string_view t1, std::string_view t2, std::string_view t3);
Answer FP_OPENRECEIPTNUM(std::string_view text);
Answer FP_ADDTORECEIPT(std::string_view name, std::string_view quantity, std::string_view unit,
                       std::string_view price, std::string_view vat, std::string_view value);
Answer FP_ADDPAYMENT(SHORT form, std::string_view amount, std::string_view text);
Answer FP_ADDPACK(SHORT number1, SHORT number2, std::string_view amount);
Answer FP_RETURNPACK(SHORT number1, SHORT number2, std::string_view amount);
Answer FP_CLOSERECEIPT(std::string_view total, std::string_view t1, std::string_view t2,
                       std::string_view t3);
Answer FP_CLOSERECEIPTEX(std::string_view total);
Answer FP_CANCELRECEIPT();
Answer FP_DOREPORT(BYTE report, std::string_view from, std::string_view to);
// The report's name (UTF-8, at most 30 characters of the driver's 31-byte field) and
// type; false when the driver could not be reached.
bool FP_REPORTASK(BYTE report, std::string& name, BYTE& type);
Answer FP_OPENDRAWER(BYTE drawer);
Answer FP_SHOWDISPLAY(std::string_view l1, std::string_view l2, std::string_view l3);

}  // namespace yeb::fis::legacy
