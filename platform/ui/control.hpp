// One control of a window: its kind, its place in the window (parent tab, group or
// option) and its properties. A control is a plain record; the window owns it and the
// backends draw it. Colours are Windows RGB values, -1 = the control's own colour.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeb::ui {

enum class ControlKind {
    Prompt,    // static text before a field
    Entry,     // one line of text (picture, maximum length, password)
    Text,      // multi-line text
    Check,     // check box
    Option,    // group of radio buttons; its value is the chosen radio's value
    Radio,     // one radio button of an option (parent = the option)
    Spin,      // number with up and down steps
    List,      // list over a queue
    DropList,  // one-line list that drops down
    Sheet,     // tab sheet; its value is the number of the tab shown (1-based)
    Tab,       // one tab (parent = the sheet)
    Button,
    Image,
    Panel,     // colour panel: shows colours.background
    Group,     // group box
    Toolbar,
};

std::string_view kind_name(ControlKind k);

struct Colours {
    std::int32_t text = -1;
    std::int32_t background = -1;
    std::int32_t selected_text = -1;
    std::int32_t selected_background = -1;
    bool operator==(const Colours&) const = default;
};

struct Font {
    std::string name;  // empty = the window's font
    int size = 0;
    int style = 0;     // 700 = bold
    bool operator==(const Font&) const = default;
};

// A list column: which field of a row it shows, its header and its width in characters.
struct Column {
    std::string header;
    int field = 1;  // 1-based field number of the row
    int width = 10;
    bool right = false;
};

// A row of a list or drop list: the fields of one queue entry and its colours.
struct ListRow {
    std::vector<std::string> fields;
    Colours colours;
    std::string field(int n) const { return n >= 1 && n <= static_cast<int>(fields.size()) ? fields[n - 1] : std::string(); }
};

struct Control {
    ControlKind kind = ControlKind::Prompt;
    std::string name;    // "?OperIdent"
    std::string parent;  // tab, group, option or toolbar it lies in; "" = the window
    int index = 0;       // control number in window order (1-based)

    // Properties common to every kind.
    std::string text;  // caption, prompt or tab text
    std::string hint;  // tool tip
    std::string message;
    bool enabled = true;
    bool hidden = false;
    bool read_only = false;
    Colours colours;
    Font font;
    int x = 0, y = 0, width = 0, height = 0;  // 0 = laid out by the backend

    // Value: entry and text content; check "1"/"0" (or its own values); option and
    // spin the number as text; sheet the tab number; list and drop list see below.
    std::string value;

    // Entry, text and spin.
    std::string picture;  // "@s16", "@n3", ...
    int max_length = 0;   // characters; 0 = only the picture limits
    bool password = false;

    // Check: what the value becomes when checked and when not.
    std::string true_value = "1", false_value = "0";

    // Radio: the value its option takes when it is chosen.
    std::string radio_value;

    // Spin: range and step.
    double low = 0, high = 0, step = 1;

    // Button.
    std::string icon;
    bool is_default = false;

    // Image.
    std::string image;

    // List and drop list: the queue shown, its columns, the highlighted row (1-based,
    // 0 none), the first row shown, marks of a multi-marking list, row look. A drop
    // list's value is the `from` field of its highlighted row.
    std::vector<Column> columns;
    std::vector<ListRow> rows;
    int selected = 0;
    int top = 1;
    bool multi = false;
    std::set<int> marks;
    int row_height = 0;
    int from = 1;

    // Fluent set-up, so that a window reads as its layout.
    Control& with_text(std::string t) { text = std::move(t); return *this; }
    Control& with_hint(std::string t) { hint = std::move(t); return *this; }
    Control& with_message(std::string t) { message = std::move(t); return *this; }
    Control& with_picture(std::string p) { picture = std::move(p); return *this; }
    Control& with_max(int n) { max_length = n; return *this; }
    Control& as_password() { password = true; return *this; }
    Control& as_default() { is_default = true; return *this; }
    Control& with_icon(std::string i) { icon = std::move(i); return *this; }
    Control& with_value(std::string v) { value = std::move(v); return *this; }
    Control& with_radio_value(std::string v) { radio_value = std::move(v); return *this; }
    Control& with_range(double lo, double hi, double st = 1) { low = lo; high = hi; step = st; return *this; }
    Control& with_columns(std::vector<Column> c) { columns = std::move(c); return *this; }
    Control& with_multi() { multi = true; return *this; }
    Control& with_geometry(int x_, int y_, int w_, int h_) { x = x_; y = y_; width = w_; height = h_; return *this; }
    Control& with_check_values(std::string t, std::string f) { true_value = std::move(t); false_value = std::move(f); return *this; }

    // Value helpers.
    long long number() const;  // value as an integer (0 when it is none)
    double real() const;       // value as a REAL
    void set_number(long long v) { value = std::to_string(v); }
    void set_real(double v);
    bool checked() const { return value == true_value; }
    void set_checked(bool on) { value = on ? true_value : false_value; }

    // The longest text the entry takes: the smaller of max_length and the picture's
    // width ("@s16" = 16, "@n3" = 3); 0 = no limit.
    int text_limit() const;
    bool numeric_picture() const;
    bool is_field() const;  // takes input that a validation of all controls checks

    // List helpers.
    int row_count() const { return static_cast<int>(rows.size()); }
    const ListRow* highlighted() const { return selected >= 1 && selected <= row_count() ? &rows[selected - 1] : nullptr; }
    void set_rows(std::vector<ListRow> r);  // keeps the highlight inside the rows
};

// Text of a number without a trailing ".0" ("2", "2.5").
std::string format_real(double v);

}  // namespace yeb::ui
