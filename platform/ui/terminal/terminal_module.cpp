// The terminal backend as a library loaded at run time: a program that shows no windows on
// a terminal then never loads ncurses.
#include <exception>

#include "platform/ui/terminal/terminal_backend.hpp"

extern "C" yeb::ui::Backend* yeb_ui_terminal_create() {
    try {
        return new yeb::ui::TerminalBackend();
    } catch (const std::exception&) {
        return nullptr;
    }
}
