// Events of a window as its procedure sees them, and the input a backend hands the
// window (what the person did). The window turns input into events, so that every
// backend behaves the same.
#pragma once

#include <string>

namespace yeb::ui {

enum class EventKind {
    OpenWindow,    // first event of every window
    Accepted,      // a field was changed and left, a button pressed, a list row chosen
    Selected,      // a control received the focus from the person
    NewSelection,  // a list highlight, a drop list or the sheet's tab changed
    TabChanging,   // the person asks for another tab (refuse() keeps the tab)
    Completed,     // a validation of all controls ended without a control taking the focus back
    Rejected,      // input the control's picture or range does not take
    Timer,
    CloseWindow,   // the person closes the window (refuse() keeps it open)
    Notify,        // a notification of the thread's mailbox (code; 280 closes as cancelled)
    Posted,        // an event posted to the thread or to the window (code)
    Key,           // a key in a list: code = a key::, text = the character for key::Char
    HeaderPressed, // a list's column header: code = the column, param 1 = the right button
};

// Keys a list hands its procedure (type-ahead locators, Delete, the row menu).
namespace key {
inline constexpr int Char = 0, Backspace = 8, Enter = 13, Delete = 46, Menu = 93;
inline constexpr int CtrlDigit = 0x100;       // + the digit 1..9
inline constexpr int CtrlShiftDigit = 0x200;  // + the digit 1..9
}  // namespace key

const char* event_name(EventKind k);

struct Event {
    EventKind kind = EventKind::OpenWindow;
    std::string control;  // "?OperIdent"; empty for window events
    int code = 0;         // Notify/Posted: the code; TabChanging: the tab asked for
    long param = 0;       // Notify: its parameter
    std::string text;     // Rejected: the text that was refused
    bool validating = false;  // Accepted as part of a validation of all controls
};

// What a person did, in the model's terms.
struct Input {
    enum class Kind {
        Type,    // text into an entry, text or spin (then it is left: Accepted)
        Press,   // button, check box, radio button; a list row: Enter / double click
        Select,  // list or drop list row n (1-based); a tab by name or number
        Mark,    // toggle the mark of list row n
        Focus,   // move the focus to a control
        Close,   // the window's close box, Esc
        Timer,
        Move,    // the window moved or was resized: text "x,y,width,height"
        Key,     // a key in a list: n = a key::, text = the character for key::Char
        Header,  // a list's column header n; text "right" for the right button
        None,
    };
    Kind kind = Kind::None;
    std::string control;
    std::string text;
    int n = 0;
};

}  // namespace yeb::ui
