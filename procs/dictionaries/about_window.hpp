// The about window: the product picture, the program's version and the way to the
// technical-information and suggestion windows. YEBABOUT runs it on a thread of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

inline constexpr int kAboutWidth = 240;
inline constexpr int kAboutPictureWidth = 200;

// The edition flag of the common library: the start edition shows its own picture.
void set_start_edition(bool on);
bool start_edition();

// The tools' technical-information and suggestion windows, each run modally on the
// calling thread. Until the tools install theirs, small windows of this module serve.
struct AboutToolWindows {
    std::function<void()> technical;   // YEBABOUTTECH
    std::function<void()> suggestion;  // YEBABOUTZGLOSZENIE
};
void set_about_tool_windows(std::optional<AboutToolWindows> w);

// Starts the window on a new thread (the argument as text, empty when omitted); the new
// thread's number, 0 when none could be started.
LONG YEBABOUT(std::optional<LONG> mode);
// The window itself; any text disables the two tool buttons. GLOBALRESPONSE is 2 after.
void _YEBABOUT(std::string mode);

}  // namespace yeb::dictionaries
