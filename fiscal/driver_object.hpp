// The driver-object back-end's plumbing: creating the object bound to our interface
// description, calling it with the COM outcome checked (30416 on a failure), releasing it.
//
// The runtime keeps no global thread lock (threads run freely), so the calls into the
// object hold none; the library's own state lock stays held, which keeps the module
// state consistent while the printer works.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"

namespace yeb::fis::object {

struct Created {
    com::Instance instance;
    BYTE code = 0;  // 0 created, 100 creation failed (reported), 101 no object
};
Created create();

// A method call; nullopt after a COM failure (reported).
std::optional<com::Variant> call(com::Instance& o, std::string_view method,
                                 std::initializer_list<com::Variant> args = {});
// A property write; false after a COM failure (reported).
bool put(com::Instance& o, std::string_view property, com::Variant value);
void release(com::Instance& o);

// A number the object keeps (last receipt, invoice, daily report), asked of the
// receipt's object when there is one; -1 when it cannot be had.
LONG last_number(std::string_view method);
// The printer's unique number (at most 30 characters; empty when it cannot be had).
std::string unique_number();

}  // namespace yeb::fis::object
