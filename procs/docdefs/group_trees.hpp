// Group trees of goods, contractors and fixed assets: whether a group may be placed under
// another without a cycle, whether an element may be unlinked from a group, the path of
// default groups down to an element, and a contractor's caretaker on a day.
#pragma once

#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::docdefs {

// The moved group's row waits in the thread's record buffer of the group table; `parent`
// is the row image of the group it goes under (its first 12 bytes, the GID). 1 = no cycle.
LONG CanInsertGroupTwG(std::string parent);
LONG CanInsertGroupKnG(std::string parent);
LONG CanInsertGroupSrG(std::string parent);
LONG MoznaUsunacLisc(std::string element, std::string group);
void SciezkaDoElementu(std::string element, CString& path);
// The caretaker's employee number (0 = none); `acronym` receives the employee's acronym.
LONG GetKntOpiekun(LONG contractor, std::optional<LONG> day, CString* acronym);

}  // namespace yeb::docdefs
