// The thread's last table error, in the thread's runtime error state: ERRORCODE and
// FERROR, plus the driver's own code and message (FILEERRORCODE, FILEERROR).
//
// Runtime codes: 0 none, 2 table missing in the database, 33 no more rows / record not
// available, 35 record not found, 36 filter refused, 37 table not open, 38 view not open,
// 40 duplicate key, 90 driver error (FERROR gives the driver's code).
// Driver codes: "23000" duplicate key or other integrity violation, "40001" deadlock or
// busy, "50000" raised by a server function (the message kept as raised), "08006" the
// connection is gone, "42S02" the table (or its schema) is not in the database, anything
// else the engine's own code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rt/error_state.hpp"

namespace yeb::db {

enum : std::int32_t {
    kErrNone = 0,
    kErrTableMissing = 2,
    kErrNoRecord = 33,
    kErrNotFound = 35,
    kErrBadFilter = 36,
    kErrNotOpen = 37,
    kErrViewNotOpen = 38,
    kErrDuplicate = 40,
    kErrDriver = 90,
};

inline constexpr std::string_view kDuplicateKey = "23000";
inline constexpr std::string_view kDeadlock = "40001";
inline constexpr std::string_view kRaised = "50000";
inline constexpr std::string_view kConnectionLost = "08006";
inline constexpr std::string_view kTableMissing = "42S02";

// What a failed statement left: the driver code (above) and the engine's message.
struct DriverError {
    std::string code;
    std::string message;
    bool ok() const { return code.empty(); }
};

// The thread's one runtime error state (platform/rt): the message service quotes what
// the layer leaves there. The layer writes only its four fields; clear_error() leaves
// the table, column and COM description named by others as they are.
using ErrorState = rt::ErrorState;
ErrorState& thread_error();
void clear_error();
void set_error(std::int32_t code, std::string_view text = {});
// A driver failure: 40 for a duplicate key when `duplicate_is_40`, else 90.
void set_driver_error(const DriverError& e, bool duplicate_is_40 = true);

std::int32_t ERRORCODE();
std::string FERROR();
std::string FILEERRORCODE();
std::string FILEERROR();

// Standard warnings raised by the layer (36 a table or view could not be opened, ...).
// The message service installs its sink when the platform library loads, so they are
// messages like any other; only a layer used without it writes them to the standard
// error. The answer is the button pressed (1 OK).
using WarningSink = std::function<std::int32_t(std::int32_t number, std::string_view table)>;
void set_warning_sink(WarningSink sink);
std::int32_t standard_warning(std::int32_t number, std::string_view table);

}  // namespace yeb::db
