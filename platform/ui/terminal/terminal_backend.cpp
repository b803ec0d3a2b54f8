/*
 * Shows the model's windows on one curses screen and turns keystrokes into Input values for the
 * window's loop. next_input is the hub: it hands out queued input first, then carries out a
 * deferred step, then brings the edit buffer up to date, draws, and passes one key to key(). draw
 * stores the layout it used, and move_focus takes its focus order from there, so a window has to
 * be drawn before the focus can move. Typed text waits in an Edit per window until the field is
 * left. The drawing and key helpers run with m_ already held by next_input.
 */
#include "platform/ui/terminal/terminal_backend.hpp"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/num/number_picture.hpp"
#include "platform/text/utf8.hpp"
#include "platform/ui/window.hpp"

namespace yeb::ui {

namespace {

// n counts characters, and byte_offset turns it into a byte position, so a Polish letter of two
// bytes is not cut in half. Narrow windows can make n zero or negative; without the check the cast
// to size_t would turn a negative n into a huge one.
std::string clip(const std::string& s, int n) {
    if (n <= 0) return {};
    return s.substr(0, text::byte_offset(s, static_cast<std::size_t>(n)));
}

int width_of(const std::string& s) { return static_cast<int>(text::char_count(s)); }

// Gives a cell of n columns, cutting longer text and filling shorter text with blanks: pad("abc",
// 5) is "abc" and two blanks. One character is taken as one column.
std::string pad(const std::string& s, int n) {
    std::string out = clip(s, n);
    out.append(static_cast<std::size_t>(std::max(0, n - width_of(out))), ' ');
    return out;
}

// Captions mark their access key with "&"; a terminal shows the plain text.
std::string plain(const std::string& s) {
    // A single "&" before another character is dropped and a doubled one becomes one: "&Open"
    // gives "Open", "A && B" gives "A & B". Widths must be measured on this text, since it is what
    // draw puts on the screen.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&') continue;
        if (s[i] == '&') ++i;
        out += s[i];
    }
    return out;
}

// Kinds that may take the keyboard focus; lay_out also asks the window whether the control is
// usable. A sheet is among them because Left and Right switch its tabs.
bool focusable_kind(ControlKind k) {
    switch (k) {
    case ControlKind::Entry:
    case ControlKind::Text:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Spin:
    case ControlKind::List:
    case ControlKind::DropList:
    case ControlKind::Button:
    case ControlKind::Panel:
    case ControlKind::Sheet:
        return true;
    default:
        return false;
    }
}

// Kinds whose text is typed into an Edit buffer. A drop list is left out: its keys select rows and
// do not change text.
bool editable(const Control& c) {
    return c.kind == ControlKind::Entry || c.kind == ControlKind::Text || c.kind == ControlKind::Spin;
}

// Place of one control in the window's content, counted from inside the frame and before
// scrolling; draw adds the frame's offset and subtracts the scroll. The pointer refers to the
// window's own control, so an Item must not outlive it.
struct Item {
    const Control* c;
    int row, col, width, height;
};

// Visible on the screen: not hidden itself or through a parent, and on the tab shown.
bool shown(const Window& w, const Control& c) {
    // Climbs from the control through its parents; the limit of 32 steps ends the walk even if
    // parent names form a circle. A tab is tested against its sheet only as an ancestor, not when
    // it is the control asked about.
    const Control* p = &c;
    for (int depth = 0; depth < 32 && p; ++depth) {
        if (p->hidden) return false;
        if (p->kind == ControlKind::Tab && p != &c) {
            const Control* sheet = w.sheet_of_tab(*p);
            if (sheet) {
                auto t = w.tabs(sheet->name);
                auto it = std::find(t.begin(), t.end(), p);
                // The sheet numbers its tabs from 1 while the iterator distance starts at 0: the
                // third tab is at distance 2 and counts as shown when number() is 3.
                if (it == t.end() || (it - t.begin()) + 1 != sheet->number()) return false;
            }
        }
        p = p->parent.empty() ? nullptr : w.find(p->parent);
    }
    return true;
}

// Counts only the groups and options above the control, not the control itself. Each level indents
// by two columns: a radio in an option in a group has depth 2, so lay_out starts it at column 1 +
// 2 * 2 = 5.
int depth_of(const Window& w, const Control& c) {
    int d = 0;
    const Control* p = c.parent.empty() ? nullptr : w.find(c.parent);
    for (int i = 0; i < 32 && p; ++i) {
        if (p->kind == ControlKind::Group || p->kind == ControlKind::Option) ++d;
        p = p->parent.empty() ? nullptr : w.find(p->parent);
    }
    return d;
}

// Data rows only; lay_out adds one line for the header. Without a set height the list follows its
// row count within 3 to 8, so an empty list still takes three rows.
int list_height(const Control& c) {
    if (c.height > 0) return c.height;
    return std::clamp(c.row_count(), 3, 8);
}

// Width including the two brackets. A text limit replaces the default: a limit of 60 is held to 40
// and gives 42, a limit of 2 is raised to 4 and gives 6. A drop list ignores the limit and follows
// its longest row, from 12 to 40. The room left then caps the result, but not below 4.
int field_width(const Control& c, int room) {
    int want = 24;
    if (c.kind == ControlKind::Spin) want = 10;
    int lim = c.text_limit();
    if (lim > 0) want = std::min(std::max(lim, 4), 40);
    if (c.kind == ControlKind::DropList) {
        want = 12;
        for (auto& r : c.rows) want = std::max(want, width_of(r.field(c.from)));
        want = std::min(want, 40);
    }
    return std::max(4, std::min(want + 2, room));
}

// Result of one layout pass. rows is the full content height, which may exceed the screen and is
// then scrolled; width is the room the controls ask for, from which draw picks the window's width.
// focus follows the order of items, so Tab moves in the order of placement.
struct Layout {
    std::vector<Item> items;
    std::vector<const Control*> focus;
    int rows = 0;
    int width = 0;
};

Layout lay_out(const Window& w, int inner) {
    Layout L;
    const auto& cs = w.controls();
    // Finds one common column for fields that stand beside their prompts: a widest prompt of 10
    // characters at depth 1 gives 10 + 2, and two more make 14. Controls on tabs not shown count
    // too, so the column does not depend on the tab. Half the inner width is the ceiling, which
    // leaves room for the fields.
    int label = 0;
    for (std::size_t i = 0; i + 1 < cs.size(); ++i)
        if (cs[i]->kind == ControlKind::Prompt && cs[i + 1]->is_field() && cs[i + 1]->kind != ControlKind::Check)
            label = std::max(label, width_of(plain(cs[i]->text)) + 2 * depth_of(w, *cs[i]));
    label = std::min(label + 2, inner / 2);
    int row = 0;
    int need = 20;
    std::vector<const Control*> bottom;
    const Control* prev_button = nullptr;
    int button_col = 0;
    // Set when a prompt has left row unchanged for the field that follows, so that the field lands
    // on the prompt's line and starts at the common column.
    bool prompt_waiting = false;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const Control& c = *cs[i];
        if (!shown(w, c) || c.kind == ControlKind::Tab) continue;
        int indent = 1 + 2 * depth_of(w, c);
        if (c.kind != ControlKind::Button) prev_button = nullptr;
        switch (c.kind) {
        case ControlKind::Sheet:
            L.items.push_back({&c, row, 1, inner - 2, 1});
            // One line for the tab captions and one for the rule that draw puts under them.
            row += 2;
            break;
        case ControlKind::Group:
        case ControlKind::Option:
        case ControlKind::Toolbar:
            // A group without a caption takes no line, yet depth_of still indents what is inside
            // it.
            if (!c.text.empty()) {
                L.items.push_back({&c, row, indent - 1, inner - indent, 1});
                ++row;
            }
            break;
        case ControlKind::Prompt: {
            const Control* next = i + 1 < cs.size() ? cs[i + 1].get() : nullptr;
            // A check or an option brings its own caption, so a prompt before it keeps a line to
            // itself. A hidden field does not count either; otherwise row would not advance and
            // the next control would be laid over the prompt.
            bool beside = next && shown(w, *next) && next->is_field() && next->kind != ControlKind::Check &&
                          next->kind != ControlKind::Option;
            L.items.push_back({&c, row, indent, beside ? label - indent : inner - indent - 1, 1});
            need = std::max(need, indent + width_of(plain(c.text)) + 2);
            if (beside) prompt_waiting = true;
            else ++row;
            break;
        }
        case ControlKind::Entry:
        case ControlKind::Spin:
        case ControlKind::DropList: {
            int col = prompt_waiting ? label + 1 : indent;
            int fw = field_width(c, inner - col - 1);
            L.items.push_back({&c, row, col, fw, 1});
            need = std::max(need, col + fw + 1);
            ++row;
            break;
        }
        case ControlKind::Text: {
            int col = prompt_waiting ? label + 1 : indent;
            int h = c.height > 0 ? c.height : 3;
            L.items.push_back({&c, row, col, inner - col - 1, h});
            row += h;
            break;
        }
        case ControlKind::List: {
            // The two extra columns are the mark at the left and the scroll bar at the right, and
            // each column has a blank after it: widths 10 and 6 give 2 + 11 + 7 = 20.
            int lw = 2;
            for (auto& col : c.columns) lw += col.width + 1;
            lw = std::min(std::max(lw, 20), inner - indent - 1);
            int h = list_height(c);
            L.items.push_back({&c, row, indent, lw, h + 1});
            need = std::max(need, indent + lw + 1);
            row += h + 1;
            break;
        }
        case ControlKind::Button:
            // Buttons without a parent are put aside for the common row at the bottom. As they are
            // placed last, they also come last in the focus order, wherever they stand among the
            // controls.
            if (c.parent.empty()) {
                bottom.push_back(&c);
                break;
            } else {
                int bw = width_of(plain(c.text)) + 4;
                // Neighbouring buttons in one container share a line while they fit. The button
                // before has already advanced row, so it is taken back: "OK" is 6 wide at column
                // 1, and the next button starts at column 8 of the same line.
                if (prev_button && button_col + bw < inner) {
                    --row;
                } else {
                    button_col = indent;
                }
                L.items.push_back({&c, row, button_col, bw, 1});
                button_col += bw + 1;
                need = std::max(need, button_col);
                prev_button = &c;
                ++row;
            }
            break;
        default:  // prompt-like one-liners: check, radio, image, panel
            L.items.push_back({&c, row, indent, inner - indent - 1, 1});
            need = std::max(need, indent + width_of(plain(c.text)) + 6);
            ++row;
            break;
        }
        if (c.kind != ControlKind::Prompt) prompt_waiting = false;
    }
    if (!bottom.empty()) {
        // An empty line, then the bottom buttons centred. Each counts its caption, 4 for brackets
        // and blanks and 1 for the gap: captions of 2 and 6 characters give 7 + 11 = 18, so with
        // an inner width of 50 they start at column 16.
        ++row;
        int total = 0;
        for (auto* b : bottom) total += width_of(plain(b->text)) + 5;
        int col = std::max(1, (inner - total) / 2);
        for (auto* b : bottom) {
            int bw = width_of(plain(b->text)) + 4;
            L.items.push_back({b, row, col, bw, 1});
            col += bw + 1;
        }
        need = std::max(need, total + 2);
        ++row;
    }
    for (auto& it : L.items)
        if (focusable_kind(it.c->kind) && w.usable(*it.c)) L.focus.push_back(it.c);
    L.rows = row;
    L.width = need;
    return L;
}

// Text being typed in one window. control names the field the buffer belongs to, and dirty means
// that the buffer holds changes not yet reported as a Type input; while it is set, next_input does
// not overwrite the buffer of the field in focus.
struct Edit {
    std::string control;
    std::string buffer;
    std::size_t cursor = 0;  // in characters
    bool dirty = false;
};

// The step left over when a key such as Tab or Enter also ends an edit. The Type input has to
// reach the window first, because its procedure may refuse the value or move the focus, and then
// the step must not happen.
enum class Deferred { None, Move, PressDefault };

}  // namespace

struct TerminalBackend::Screen {
    std::map<const Window*, Edit> edits;
    std::map<const Window*, Layout> layouts;
    Deferred deferred = Deferred::None;
    // The focus at the time of the key; the step is carried out only if the focus is still there.
    std::string deferred_from;
    int deferred_step = 0;
    std::map<const Window*, int> scroll;
    std::FILE* tty = nullptr;
    SCREEN* term = nullptr;
    std::vector<const Window*> stack;  // open windows, the one on the screen last
};

TerminalBackend::TerminalBackend() = default;

TerminalBackend::~TerminalBackend() {
    std::lock_guard lock(m_);
    stop_screen();
}

void TerminalBackend::start_screen() {
    // s_ doubles as the sign that the screen is on, so this may be called again for each window
    // opened.
    if (s_) return;
    // Polish text needs a UTF-8 character type; the number format stays "C".
    const char* ct = std::setlocale(LC_CTYPE, "");
    if (!ct || (!std::strstr(ct, "UTF-8") && !std::strstr(ct, "utf8"))) std::setlocale(LC_CTYPE, "C.UTF-8");
    s_ = std::make_unique<Screen>();
    // The terminal itself, so that the program's own output may go elsewhere.
    s_->tty = std::fopen("/dev/tty", "r+");
    // If the terminal cannot be opened, or curses cannot start on it, initscr falls back to the
    // standard streams. term then stays null, which tells stop_screen that there is no separate
    // screen to delete.
    if (!s_->tty || !(s_->term = newterm(nullptr, s_->tty, s_->tty))) {
        if (s_->tty) std::fclose(s_->tty);
        s_->tty = nullptr;
        initscr();
    }
    // Raw mode delivers Ctrl+C and the like as plain characters instead of signals. keypad makes
    // arrows and function keys arrive as single KEY_ codes, which key() relies on, and the short
    // delay lets a lone Esc through quickly.
    raw();
    noecho();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
}

void TerminalBackend::stop_screen() {
    if (!s_) return;
    // The order matters: endwin restores the terminal through the stream, delscreen frees the
    // curses screen that uses it, and only then may the stream be closed.
    endwin();
    if (s_->term) delscreen(s_->term);
    if (s_->tty) std::fclose(s_->tty);
    s_.reset();
}

void TerminalBackend::open(Window& w) {
    std::lock_guard lock(m_);
    start_screen();
    ++open_windows_;
    s_->stack.push_back(&w);
    // What the person did in the window below stays there.
    queued_.clear();
    s_->deferred = Deferred::None;
    // The maps are keyed by the window's address, so whatever an earlier window at the same
    // address may have left is dropped.
    s_->edits.erase(&w);
    s_->scroll[&w] = 0;
}

void TerminalBackend::close(Window& w) {
    std::lock_guard lock(m_);
    if (!s_) return;
    s_->edits.erase(&w);
    s_->layouts.erase(&w);
    s_->scroll.erase(&w);
    std::erase(s_->stack, &w);
    queued_.clear();
    s_->deferred = Deferred::None;
    // With the last window gone the terminal goes back to the program. Otherwise the screen is
    // wiped, and the window below appears again when its own loop next calls next_input.
    if (--open_windows_ <= 0) {
        open_windows_ = 0;
        stop_screen();
    } else {
        clear();
        wrefresh(stdscr);
    }
}

void TerminalBackend::beep() {
    std::lock_guard lock(m_);
    if (!s_) return;
    ::beep();
    // A beep refuses what the person did: the focus stays, Enter presses nothing.
    s_->deferred = Deferred::None;
    queued_.clear();
}

void TerminalBackend::draw(Window& w) {
    // The lower bounds keep the sizes below usable on a tiny terminal. With W at least 24 the
    // upper bound W - 2 is at least 22, so the clamp to 20 further down gets its bounds in the
    // right order.
    int H = std::max(LINES, 3), W = std::max(COLS, 24);
    // Two passes: the first, at full width, finds how much room the controls ask for, the second
    // places them in the width chosen. On 80 columns a need of 30 gives an inner width of 50 and a
    // left edge at (80 - 52) / 2 = 14.
    Layout probe = lay_out(w, W - 2);
    int inner = std::min(W - 2, std::max(probe.width + 2, 50));
    if (w.placement.width > 0) inner = std::clamp(w.placement.width - 2, 20, W - 2);
    Layout L = lay_out(w, inner);
    int body = std::max(1, std::min(H - 2, L.rows));
    int x0 = (W - inner - 2) / 2, y0 = std::max(0, (H - body - 2) / 2);
    // Filled in once, when no size is set. From then on the width is read back from here, so the
    // window does not change width when another tab is shown; height and position are worked out
    // anew on each draw.
    if (w.placement.width <= 0 || w.placement.height <= 0) w.placement = {x0, y0, inner + 2, body + 2};

    // Keep the focused control on the screen.
    int& scroll = s_->scroll[&w];
    for (auto& it : L.items)
        if (same_name(it.c->name, w.focus())) {
            // Scrolls only as far as needed: with a body of 10 lines and no scroll, a one-line
            // control at row 12 gives 12 + 1 - 10 = 3 and becomes the last line shown.
            if (it.row < scroll) scroll = it.row;
            if (it.row + it.height > scroll + body) scroll = it.row + it.height - body;
        }
    scroll = std::clamp(scroll, 0, std::max(0, L.rows - body));

    erase();
    // Frame and title.
    mvaddstr(y0, x0, "┌");
    for (int i = 0; i < inner; ++i) addstr("─");
    addstr("┐");
    for (int r = 1; r <= body; ++r) {
        mvaddstr(y0 + r, x0, "│");
        mvaddstr(y0 + r, x0 + inner + 1, "│");
    }
    mvaddstr(y0 + body + 1, x0, "└");
    for (int i = 0; i < inner; ++i) addstr("─");
    addstr("┘");
    std::string title = " " + clip(w.title(), inner - 4) + " ";
    attron(A_BOLD);
    mvaddstr(y0, x0 + std::max(1, (inner - width_of(title)) / 2), title.c_str());
    attroff(A_BOLD);

    Edit& ed = s_->edits[&w];
    bool cursor_shown = false;
    int cur_y = 0, cur_x = 0;
    for (auto& it : L.items) {
        const Control& c = *it.c;
        int y = y0 + 1 + it.row - scroll;
        // Controls wholly outside the body are skipped. One that is partly inside goes on, and put
        // drops its single lines that would fall on the frame or beyond it.
        if (it.row + it.height <= scroll || it.row >= scroll + body) continue;
        int x = x0 + 1 + it.col;
        bool focused = same_name(c.name, w.focus());
        bool usable = w.usable(c);
        attr_t base = usable ? A_NORMAL : A_DIM;
        auto put = [&](int yy, int xx, const std::string& s, attr_t a) {
            if (yy <= y0 || yy > y0 + body) return;
            attron(a);
            mvaddstr(yy, xx, s.c_str());
            attroff(a);
        };
        switch (c.kind) {
        case ControlKind::Sheet: {
            int col = x;
            int n = 1;
            for (const Control* t : w.tabs(c.name)) {
                // Hidden tabs are not drawn but still counted, because the sheet's number counts
                // them too.
                if (t->hidden) {
                    ++n;
                    continue;
                }
                std::string label = " " + plain(t->text) + " ";
                attr_t a = (n == c.number() ? A_REVERSE | A_BOLD : A_NORMAL) | (t->enabled ? 0 : A_DIM);
                if (n == c.number() && focused) a |= A_UNDERLINE;
                put(y, col, label, a);
                col += width_of(label) + 1;
                ++n;
            }
            std::string line;
            for (int i = 0; i < it.width; ++i) line += "─";
            put(y + 1, x, line, A_NORMAL);
            break;
        }
        case ControlKind::Group:
        case ControlKind::Option:
        case ControlKind::Toolbar:
            put(y, x, "── " + clip(plain(c.text), it.width - 4) + " ──", base | A_BOLD);
            break;
        case ControlKind::Prompt:
            put(y, x, clip(plain(c.text), it.width), base);
            break;
        case ControlKind::Entry:
        case ControlKind::Spin:
        case ControlKind::Text: {
            // While the field has the focus its text comes from the buffer; the control's value
            // does not change until the Type input has been handled.
            bool editing = focused && ed.control == c.name;
            std::string v = editing ? ed.buffer : c.value;
            int fw = it.width - 2;
            if (c.kind == ControlKind::Text) {
                std::vector<std::string> lines;
                std::size_t start = 0;
                // Yields at least one line, also for an empty text, so lines.back() below is
                // valid. A text ending in a line break gives an empty last line, where the cursor
                // then stands.
                for (;;) {
                    auto nl = v.find('\n', start);
                    lines.push_back(v.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
                    if (nl == std::string::npos) break;
                    start = nl + 1;
                }
                for (int r = 0; r < it.height; ++r)
                    put(y + r, x, "[" + pad(r < static_cast<int>(lines.size()) ? lines[r] : "", fw) + "]",
                        base | (focused ? A_REVERSE : 0));
                if (editing) {
                    // Cursor at the end of the text.
                    int last = static_cast<int>(lines.size()) - 1;
                    cur_y = y + std::min(last, it.height - 1);
                    cur_x = x + 1 + std::min(width_of(lines.back()), fw - 1);
                    cursor_shown = true;
                }
                break;
            }
            std::string shown_text = v;
            // One star for each character keeps the text as long as the value, so the cursor
            // position in characters still fits it.
            if (c.password) shown_text = std::string(text::char_count(v), '*');
            // A number is shown through its picture while nobody types into it.
            if (!editing && c.numeric_picture() && !v.empty()) {
                shown_text = num::format_number(c.real(), c.picture);
                auto b = shown_text.find_first_not_of(' ');
                shown_text = b == std::string::npos ? std::string() : shown_text.substr(b);
            }
            // Slides a long text so that the cursor stays inside the box: with fw 10 and the
            // cursor at 15, first is 6 and the cursor lands in the tenth cell. A field not being
            // edited counts as having its cursor at the end and so shows the tail of a long text.
            int cursor = editing ? static_cast<int>(ed.cursor) : width_of(shown_text);
            int first = std::max(0, cursor - fw + 1);
            std::string visible = shown_text.substr(text::byte_offset(shown_text, static_cast<std::size_t>(first)));
            std::string box = "[" + pad(visible, fw) + "]";
            if (c.kind == ControlKind::Spin) box = "[" + pad(visible, fw - 1) + "↕]";
            put(y, x, box, base | (focused ? A_REVERSE : A_UNDERLINE));
            if (editing) {
                cur_y = y;
                cur_x = x + 1 + cursor - first;
                cursor_shown = true;
            }
            break;
        }
        case ControlKind::DropList: {
            const ListRow* h = c.highlighted();
            std::string v = h ? h->field(c.from) : c.value;
            put(y, x, "[" + pad(v, it.width - 3) + "▼]", base | (focused ? A_REVERSE : A_UNDERLINE));
            break;
        }
        case ControlKind::Check:
            put(y, x, std::string(c.checked() ? "[x] " : "[ ] ") + clip(plain(c.text), it.width - 4),
                base | (focused ? A_REVERSE : 0));
            break;
        case ControlKind::Radio: {
            // A radio keeps no state of its own here: it is on when the value of its parent equals
            // its radio_value.
            const Control* opt = w.find(c.parent);
            bool on = opt && opt->value == c.radio_value;
            put(y, x, std::string(on ? "(•) " : "( ) ") + clip(plain(c.text), it.width - 4), base | (focused ? A_REVERSE : 0));
            break;
        }
        case ControlKind::Button: {
            std::string label = c.is_default ? "<" + plain(c.text) + ">" : "[" + plain(c.text) + "]";
            put(y, x, " " + label + " ", base | (focused ? A_REVERSE | A_BOLD : 0));
            break;
        }
        case ControlKind::Panel:
            // The colour takes ten columns, "[#RRGGBB] ", which is why the caption gets the width
            // less 10.
            put(y, x, "[" + colour_text(c.colours.background) + "] " + clip(plain(c.text), it.width - 10),
                base | (focused ? A_REVERSE : 0));
            break;
        case ControlKind::Image:
            put(y, x, "[" + clip(c.image.empty() ? std::string("obraz") : c.image, it.width - 2) + "]", base);
            break;
        case ControlKind::List: {
            int h = it.height - 1;
            std::string header = " ";
            for (auto& col : c.columns) header += pad(col.header, col.width) + " ";
            put(y, x, pad(header, it.width), base | A_UNDERLINE | A_BOLD);
            int top = std::max(1, c.top);
            // Keep the highlight inside the rows shown.
            if (c.selected >= 1) {
                // Moves the first row only when the highlight has left the view: with 8 rows shown
                // from row 1, selecting row 12 gives 12 - 8 + 1 = 5, so rows 5 to 12 appear.
                if (c.selected < top) top = c.selected;
                if (c.selected >= top + h) top = c.selected - h + 1;
            }
            // Written back so that the next draw starts from the same rows; the layout holds its
            // controls as const, hence the cast.
            const_cast<Control&>(c).top = top;
            for (int r = 0; r < h; ++r) {
                int n = top + r;
                std::string line = " ";
                attr_t a = base;
                if (n <= c.row_count()) {
                    const ListRow& row = c.rows[n - 1];
                    line = c.marks.count(n) ? "*" : " ";
                    for (auto& col : c.columns) {
                        std::string f = row.field(col.field);
                        if (col.right) f = std::string(std::max(0, col.width - width_of(f)), ' ') + f;
                        line += pad(f, col.width) + " ";
                    }
                    if (n == c.selected) a |= focused ? A_REVERSE : A_BOLD | A_UNDERLINE;
                    if (row.colours.text == 0x808080) a |= A_DIM;
                }
                std::string bar = " ";
                // The bar appears only when the rows do not all fit. An arrow at either end means
                // that more rows lie in that direction.
                if (c.row_count() > h) {
                    if (r == 0 && top > 1) bar = "▲";
                    else if (r == h - 1 && top + h - 1 < c.row_count()) bar = "▼";
                    else bar = "│";
                }
                put(y + 1 + r, x, pad(line, it.width - 1), a);
                put(y + 1 + r, x + it.width - 1, bar, base);
            }
            break;
        }
        default:
            break;
        }
    }
    // The focused control's hint on the bottom line.
    if (const Control* f = w.find(w.focus()); f && !f->hint.empty())
        mvaddstr(y0 + body + 1, x0 + 2, (" " + clip(f->hint, inner - 4) + " ").c_str());
    // The cursor is placed after all the drawing, since each mvaddstr leaves it behind its own
    // text.
    if (cursor_shown) {
        curs_set(1);
        move(cur_y, cur_x);
    } else {
        curs_set(0);
    }
    wrefresh(stdscr);
    // Kept for move_focus, which reads the focus order of the window as last drawn.
    s_->layouts[&w] = std::move(L);
}

// Does not change the focus itself but queues a Focus input for the window's loop. The order wraps
// round: with 5 controls, a step of -1 from index 0 gives (-1 % 5 + 5) % 5 = 4. If the focus is on
// none of them, it goes to the first or the last, by direction.
void TerminalBackend::move_focus(Window& w, int step) {
    const Layout& L = s_->layouts[&w];
    if (L.focus.empty()) return;
    int at = -1;
    for (std::size_t i = 0; i < L.focus.size(); ++i)
        if (same_name(L.focus[i]->name, w.focus())) at = static_cast<int>(i);
    int n = static_cast<int>(L.focus.size());
    int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    queued_.push_back(Input{Input::Kind::Focus, L.focus[next]->name});
}

// Queues the typed text as a Type input and returns true if there was any. The flag is cleared at
// once so that the same text is not reported twice.
bool TerminalBackend::leave_field(Window& w) {
    Edit& ed = s_->edits[&w];
    if (!ed.dirty) return false;
    ed.dirty = false;
    queued_.push_back(Input{Input::Kind::Type, ed.control, ed.buffer});
    return true;
}

static const Control* default_button(const Window& w) {
    for (auto& c : w.controls())
        if (c->kind == ControlKind::Button && c->is_default && w.usable(*c)) return c.get();
    return nullptr;
}

// fn tells a KEY_ code from a character and has to be tested with k, because the two ranges
// overlap: in ncurses KEY_LEFT is 260, which is also the code of the letter Ą. An empty result
// does not mean that nothing happened, as the key may have queued input or set a deferred step.
std::optional<Input> TerminalBackend::key(Window& w, unsigned k, bool fn) {
    Control* c = w.find(w.focus());
    Edit& ed = s_->edits[&w];
    bool editing = c && editable(*c) && w.usable(*c) && !c->read_only;
    auto defer = [&](Deferred d, int step = 0) {
        s_->deferred = d;
        s_->deferred_from = w.focus();
        s_->deferred_step = step;
    };
    // With typed text pending, the step waits until the Type input has been handled. Without it a
    // focus move is queued at once, while pressing the default button is still left to the next
    // call of next_input.
    auto leave_then = [&](Deferred d, int step = 0) {
        if (leave_field(w)) defer(d, step);
        else if (d == Deferred::Move) move_focus(w, step);
        else defer(d, step);
    };

    if (!fn && k == 27) {  // Esc
        // Esc drops the typed text without reporting it, so the control keeps the value it had.
        ed.dirty = false;
        return Input{Input::Kind::Close};
    }
    if ((!fn && k == '\t') || (fn && k == KEY_BTAB)) {
        leave_then(Deferred::Move, fn ? -1 : 1);
        return std::nullopt;
    }
    if ((!fn && (k == '\n' || k == '\r')) || (fn && k == KEY_ENTER)) {
        // In an editable multi-line text Enter is part of the text, so there it does not press the
        // default button.
        if (c && c->kind == ControlKind::Text && editing) {
            ed.buffer.insert(text::byte_offset(ed.buffer, ed.cursor), "\n");
            ++ed.cursor;
            ed.dirty = true;
            return std::nullopt;
        }
        if (c && (c->kind == ControlKind::Button || c->kind == ControlKind::Panel)) return Input{Input::Kind::Press, c->name};
        // Enter on a list presses the list only when the window has no usable default button;
        // otherwise that button gets it.
        if (c && c->kind == ControlKind::List && !default_button(w)) return Input{Input::Kind::Press, c->name};
        leave_then(Deferred::PressDefault);
        return std::nullopt;
    }
    if (!c) {
        if (fn && (k == KEY_DOWN || k == KEY_UP)) move_focus(w, k == KEY_DOWN ? 1 : -1);
        return std::nullopt;
    }
    // Lists and drop lists scroll.
    if (c->kind == ControlKind::List || c->kind == ControlKind::DropList) {
        // One row less than the list shows, so a page step in a list of 8 rows moves by 7 and one
        // row of the old page stays in view.
        int page = c->kind == ControlKind::List ? std::max(1, list_height(*c) - 1) : 1;
        int n = c->selected, rows = c->row_count();
        int to = n;
        // Only the keys that move the highlight get past this chain to the clamp; the others
        // return from within it. A list passes typed characters, Backspace, Delete and Shift+F10
        // on as Key inputs.
        if (fn && k == KEY_DOWN) to = n + 1;
        else if (fn && k == KEY_UP) to = n - 1;
        else if (fn && k == KEY_NPAGE) to = n + page;
        else if (fn && k == KEY_PPAGE) to = n - page;
        else if (fn && k == KEY_HOME) to = 1;
        else if (fn && k == KEY_END) to = rows;
        else if (!fn && k == ' ' && c->multi && n >= 1) return Input{Input::Kind::Mark, c->name, {}, n};
        else if (c->kind == ControlKind::List && ((fn && k == KEY_BACKSPACE) || (!fn && (k == 127 || k == 8))))
            return Input{Input::Kind::Key, c->name, {}, key::Backspace};
        else if (c->kind == ControlKind::List && fn && k == KEY_DC) return Input{Input::Kind::Key, c->name, {}, key::Delete};
        else if (c->kind == ControlKind::List && fn && k == static_cast<unsigned>(KEY_F(22)))  // Shift+F10
            return Input{Input::Kind::Key, c->name, {}, key::Menu};
        else if (c->kind == ControlKind::List && !fn && k > ' ') {
            std::string ch;
            text::append_char(ch, static_cast<char32_t>(k));
            return Input{Input::Kind::Key, c->name, ch, key::Char};
        }
        else if (fn && (k == KEY_LEFT || k == KEY_RIGHT)) {
            move_focus(w, k == KEY_RIGHT ? 1 : -1);
            return std::nullopt;
        } else return std::nullopt;
        // Keeps the target within 1 to rows. An empty list gives 0 and so no input, and neither
        // does a key that leaves the highlight where it is, such as Down on the last row.
        to = std::clamp(to, rows > 0 ? 1 : 0, rows);
        if (to == n || to < 1) return std::nullopt;
        return Input{Input::Kind::Select, c->name, {}, to};
    }
    if (c->kind == ControlKind::Sheet && fn && (k == KEY_LEFT || k == KEY_RIGHT)) {
        auto t = w.tabs(c->name);
        int n = static_cast<int>(c->number());
        int step = k == KEY_RIGHT ? 1 : -1;
        // Passes over disabled and hidden tabs: from tab 2 with tab 3 hidden, Right selects tab 4.
        // It does not wrap round at the ends.
        for (int to = n + step; to >= 1 && to <= static_cast<int>(t.size()); to += step)
            if (t[to - 1]->enabled && !t[to - 1]->hidden) return Input{Input::Kind::Select, c->name, {}, to};
        return std::nullopt;
    }
    if (c->kind == ControlKind::Spin && fn && (k == KEY_UP || k == KEY_DOWN) && editing) {
        // Steps from what has been typed, if anything: "5" typed over an old value, then Up with a
        // step of 1, gives 6. The range applies only when high is above low. The new number is
        // returned as a Type input, so the buffer no longer counts as changed.
        double v = (ed.dirty ? std::strtod(ed.buffer.c_str(), nullptr) : c->real()) + (k == KEY_UP ? c->step : -c->step);
        if (c->high > c->low) v = std::clamp(v, c->low, c->high);
        ed.dirty = false;
        return Input{Input::Kind::Type, c->name, format_real(v)};
    }
    if (fn && (k == KEY_DOWN || k == KEY_UP)) {
        // Up and Down leave the field just as Shift+Tab and Tab do, in a multi-line text too.
        leave_then(Deferred::Move, k == KEY_DOWN ? 1 : -1);
        return std::nullopt;
    }
    // While a field is being edited, a space falls through to the typing below.
    if (!fn && k == ' ' && !editing) {
        if (c->kind == ControlKind::Button || c->kind == ControlKind::Check || c->kind == ControlKind::Radio ||
            c->kind == ControlKind::Panel)
            return Input{Input::Kind::Press, c->name};
        return std::nullopt;
    }
    if (!editing) {
        if (fn && (k == KEY_LEFT || k == KEY_RIGHT)) move_focus(w, k == KEY_RIGHT ? 1 : -1);
        return std::nullopt;
    }
    // Editing a field.
    std::size_t len = text::char_count(ed.buffer);
    if (fn && k == KEY_LEFT) {
        if (ed.cursor > 0) --ed.cursor;
    } else if (fn && k == KEY_RIGHT) {
        if (ed.cursor < len) ++ed.cursor;
    } else if (fn && k == KEY_HOME) {
        ed.cursor = 0;
    } else if (fn && k == KEY_END) {
        ed.cursor = len;
    } else if ((fn && k == KEY_BACKSPACE) || (!fn && (k == 127 || k == 8))) {
        if (ed.cursor > 0) {
            // The cursor counts characters and erase needs bytes: with "żó" and the cursor at 2
            // the offsets are 2 and 4, so both bytes of "ó" go together.
            std::size_t a = text::byte_offset(ed.buffer, ed.cursor - 1), b = text::byte_offset(ed.buffer, ed.cursor);
            ed.buffer.erase(a, b - a);
            --ed.cursor;
            ed.dirty = true;
        }
    } else if (fn && k == KEY_DC) {
        if (ed.cursor < len) {
            std::size_t a = text::byte_offset(ed.buffer, ed.cursor), b = text::byte_offset(ed.buffer, ed.cursor + 1);
            ed.buffer.erase(a, b - a);
            ed.dirty = true;
        }
    } else if (!fn && k >= 32) {
        int lim = c->text_limit();
        // The global beep of curses, not the member: that one would take m_ again while next_input
        // holds it, and would also drop queued and deferred input.
        if (lim > 0 && static_cast<int>(len) >= lim) {
            ::beep();
            return std::nullopt;
        }
        std::string ch;
        text::append_char(ch, static_cast<char32_t>(k));
        ed.buffer.insert(text::byte_offset(ed.buffer, ed.cursor), ch);
        ++ed.cursor;
        ed.dirty = true;
    }
    return std::nullopt;
}

std::optional<Input> TerminalBackend::next_input(Window& w, int wait_ms) {
    std::unique_lock lock(m_);
    if (!s_) start_screen();
    // One screen: a window under another one (on another thread) waits, taking only its
    // mailbox, until it is on top again.
    if (!s_->stack.empty() && s_->stack.back() != &w) {
        // The lock is released before the sleep so that the window on top can go on using the
        // screen. The sleep lasts 1 to 100 ms even when wait_ms asks for an endless wait, so the
        // caller soon gets back to its mailbox.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(wait_ms, 1, 100)));
        return std::nullopt;
    }
    if (!queued_.empty()) {
        Input in = queued_.front();
        queued_.pop_front();
        return in;
    }
    // What was left for after the procedure handled the field: only when it kept the focus
    // where the person left it.
    if (s_->deferred != Deferred::None) {
        Deferred d = s_->deferred;
        // Cleared before the focus is compared, so a step that no longer applies is dropped and
        // not tried again later.
        s_->deferred = Deferred::None;
        if (same_name(s_->deferred_from, w.focus())) {
            if (d == Deferred::Move) {
                // The procedure may have hidden or disabled controls while handling the field;
                // drawing first renews the focus order that move_focus reads.
                draw(w);
                move_focus(w, s_->deferred_step);
            } else if (const Control* b = default_button(w)) {
                queued_.push_back(Input{Input::Kind::Press, b->name});
            }
            if (!queued_.empty()) {
                Input in = queued_.front();
                queued_.pop_front();
                return in;
            }
        }
    }
    // A field the procedure changed is shown with its new value unless the person is typing.
    Edit& ed = s_->edits[&w];
    const Control* f = w.find(w.focus());
    if (f && editable(*f)) {
        // The buffer is loaded anew when another field has the focus, or when nothing is being
        // typed and the value differs. The cursor then goes to the end of the text.
        if (ed.control != f->name || (!ed.dirty && ed.buffer != f->value)) {
            ed.control = f->name;
            ed.buffer = f->value;
            ed.cursor = text::char_count(ed.buffer);
            ed.dirty = false;
        }
    } else {
        // Without an editable field in focus no old buffer or dirty flag may remain, or
        // leave_field would report it.
        ed = Edit{};
    }
    draw(w);
    // A negative wait blocks until a key comes; otherwise get_wch returns ERR once the time is up,
    // and the caller gets an empty result.
    timeout(wait_ms < 0 ? -1 : wait_ms);
    wint_t ch = 0;
    int r = get_wch(&ch);
    if (r == ERR) return std::nullopt;
    // Nothing to report: the next call draws again, with the new LINES and COLS.
    if (r == KEY_CODE_YES && ch == KEY_RESIZE) return std::nullopt;
    auto in = key(w, static_cast<unsigned>(ch), r == KEY_CODE_YES);
    if (in) return in;
    // Keys such as Tab answer through the queue, so its first entry is handed out now instead of
    // on the next call.
    if (!queued_.empty()) {
        Input q = queued_.front();
        queued_.pop_front();
        return q;
    }
    return std::nullopt;
}

}  // namespace yeb::ui
