/*
 * Keeps a window as a list of named controls plus a queue of events, and turns a person's input
 * into changes to both. apply() checks an input against the control it names, changes values or
 * focus at once and queues the resulting events. next_event() hands these out one at a time,
 * turning to the mailbox, the timer and the backend when the queue is empty. A window must be
 * opened before its loop gives any event, and closing just sets a flag that the loop acts on at
 * its next call.
 */
#include "platform/ui/window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/text/utf8.hpp"
#include "platform/ui/backend.hpp"
#include "platform/num/number_picture.hpp"
#include "platform/rt/thread.hpp"

namespace yeb::ui {

const char* event_name(EventKind k) {
    switch (k) {
    case EventKind::OpenWindow: return "OpenWindow";
    case EventKind::Accepted: return "Accepted";
    case EventKind::Selected: return "Selected";
    case EventKind::NewSelection: return "NewSelection";
    case EventKind::TabChanging: return "TabChanging";
    case EventKind::Completed: return "Completed";
    case EventKind::Rejected: return "Rejected";
    case EventKind::Timer: return "Timer";
    case EventKind::CloseWindow: return "CloseWindow";
    case EventKind::Notify: return "Notify";
    case EventKind::Posted: return "Posted";
    case EventKind::Key: return "Key";
    case EventKind::HeaderPressed: return "HeaderPressed";
    }
    // Reached for a value that is none of the listed enumerators, so the caller still gets a
    // printable string.
    return "?";
}

// The length check comes first so that b[i] stays in range. Just A to Z are folded; other bytes
// must match exactly, so "?Lista" equals "?LISTA" but the UTF-8 letters "Ż" and "ż" differ.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The steady clock does not jump when the system time is changed, so timer ticks keep their
// distance.
static long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Windows belong to the thread that runs them, so the list needs no lock.
static thread_local std::vector<Window*> t_windows;

// A window stays in the thread's list until it is destroyed, so closed ones are filtered out here.
// The result is a copy of raw pointers, each valid as long as its window lives.
std::vector<Window*> thread_windows() {
    std::vector<Window*> out;
    for (Window* w : t_windows)
        if (w->is_open()) out.push_back(w);
    return out;
}

Window::Window(std::string title, std::string id) : title_(std::move(title)), id_(std::move(id)) {}

// Must run on the thread that opened the window, because the list it is removed from is
// thread-local. The backend is told to close just when the loop did not reach its end;
// next_event() clears open_ after closing, so the backend is not told twice.
Window::~Window() {
    std::erase(t_windows, this);
    if (open_ && backend_) backend_->close(*this);
}

// Throws when the name is taken, also when it differs in case alone. The returned reference stays
// valid as more controls are added, since the vector holds pointers and not the controls
// themselves. Indexes count from 1.
Control& Window::add(ControlKind kind, std::string name, std::string text, std::string parent) {
    if (find(name)) throw std::invalid_argument("control already in the window: " + name);
    auto c = std::make_unique<Control>();
    c->kind = kind;
    c->name = std::move(name);
    c->text = std::move(text);
    c->parent = std::move(parent);
    c->index = static_cast<int>(controls_.size()) + 1;
    // An unchecked box holds its own false value and a sheet starts on its first tab, so both have
    // a meaningful value before any input.
    if (kind == ControlKind::Check) c->value = c->false_value;
    if (kind == ControlKind::Sheet) c->value = "1";
    controls_.push_back(std::move(c));
    return *controls_.back();
}

Control* Window::find(std::string_view name) {
    for (auto& c : controls_)
        if (same_name(c->name, name)) return c.get();
    return nullptr;
}

const Control* Window::find(std::string_view name) const {
    return const_cast<Window*>(this)->find(name);
}

Control& Window::operator[](std::string_view name) {
    if (Control* c = find(name)) return *c;
    throw std::out_of_range("no control " + std::string(name) + " in window " + title_);
}

// Direct children only, in window order; an empty parent name gives the controls that have no
// parent.
std::vector<const Control*> Window::children(std::string_view parent) const {
    std::vector<const Control*> out;
    for (auto& c : controls_)
        if (same_name(c->parent, parent)) out.push_back(c.get());
    return out;
}

std::vector<const Control*> Window::tabs(std::string_view sheet) const {
    std::vector<const Control*> out;
    for (const Control* c : children(sheet))
        if (c->kind == ControlKind::Tab) out.push_back(c);
    return out;
}

const Control* Window::tab_of(const Control& c) const {
    const Control* p = &c;
    // The depth limit ends the walk if parent names form a loop. A control that is itself a tab is
    // its own answer.
    for (int depth = 0; depth < 32 && p; ++depth) {
        if (p->kind == ControlKind::Tab) return p;
        p = p->parent.empty() ? nullptr : find(p->parent);
    }
    return nullptr;
}

const Control* Window::sheet_of_tab(const Control& tab) const {
    return tab.parent.empty() ? nullptr : find(tab.parent);
}

bool Window::usable(const Control& c) const {
    const Control* p = &c;
    for (int depth = 0; depth < 32 && p; ++depth) {
        if (!p->enabled || p->hidden) return false;
        // The test is skipped for the control asked about, so a tab that is not shown can still be
        // pressed. For a control inside a tab, the tab's 1-based place must equal the sheet's
        // number: on the second tab with the sheet at 1, 2 != 1 and the control is not usable.
        // Hidden tabs count in that place too.
        if (p->kind == ControlKind::Tab && p != &c) {
            const Control* sheet = sheet_of_tab(*p);
            if (sheet) {
                auto t = tabs(sheet->name);
                auto it = std::find(t.begin(), t.end(), p);
                if (it == t.end() || static_cast<long long>(it - t.begin()) + 1 != sheet->number())
                    return false;
            }
        }
        p = p->parent.empty() ? nullptr : find(p->parent);
    }
    return true;
}

// An unknown name leaves the focus as it was, yet still ends a running validation. Its queued
// events, the final Completed among them, are dropped, so a handler that finds a bad field can
// call this and Completed will not arrive.
void Window::select(std::string_view name) {
    if (const Control* c = find(name)) focus_ = c->name;
    if (validating_) {
        validating_ = false;
        std::erase_if(pending_, [](const Event& e) { return e.validating; });
    }
}

// An unknown sheet throws through operator[], while a tab number out of range is ignored.
void Window::select_tab(std::string_view sheet, int n) {
    Control& s = (*this)[sheet];
    if (n >= 1 && n <= static_cast<int>(tabs(s.name).size())) s.set_number(n);
}

std::string Window::property(const std::string& name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? std::string() : it->second;
}

// Does nothing on a window already open. The backend is held from here on, so the window stays on
// it even if another one becomes current.
void Window::open() {
    if (open_) return;
    backend_ = ui::backend();
    open_ = true;
    closed_ = false;
    // A focus set by select() before opening is kept; otherwise the first usable field, button or
    // list gets it.
    if (focus_.empty()) {
        for (auto& c : controls_)
            if ((c->is_field() || c->kind == ControlKind::Button || c->kind == ControlKind::List) && usable(*c)) {
                focus_ = c->name;
                break;
            }
    }
    backend_->open(*this);
    t_windows.push_back(this);
    push(Event{EventKind::OpenWindow});
    // The timer is in hundredths of a second and the clock in milliseconds: a timer of 50 ticks
    // first after 500 ms.
    next_tick_ms_ = now_ms() + timer_ * 10;
}

void Window::refuse() { refused_ = true; }

void Window::post(int code, long param) {
    Event e{EventKind::Posted};
    e.code = code;
    e.param = param;
    push(std::move(e));
}

// Only the field's own flags are tested, not its parents or the tab shown, so fields on other tabs
// are validated as well. With three fields, the second disabled, the queue gets Accepted,
// Accepted, Completed.
void Window::validate_all() {
    // Any validation still queued is replaced by this one.
    std::erase_if(pending_, [](const Event& e) { return e.validating; });
    validating_ = true;
    for (auto& c : controls_) {
        if (!c->is_field() || !c->enabled || c->hidden) continue;
        Event e{EventKind::Accepted, c->name};
        e.validating = true;
        push(std::move(e));
    }
    Event done{EventKind::Completed};
    done.validating = true;
    push(std::move(done));
}

void Window::close() { closed_ = true; }

void Window::beep() {
    if (backend_) backend_->beep();
}

void Window::run_default(const Event& e) {
    // Done before the refusal test, so a refused Completed also ends the validation.
    if (e.kind == EventKind::Completed) validating_ = false;
    if (refused_) return;
    switch (e.kind) {
    case EventKind::TabChanging:
        // The sheet changes here and not in apply(), so while TabChanging is handled the old tab
        // is still shown and refuse() can keep it. The new tab number travels in the event's code.
        if (Control* s = find(e.control)) {
            s->set_number(e.code);
            push(Event{EventKind::NewSelection, s->name});
        }
        break;
    case EventKind::CloseWindow:
        closed_ = true;
        break;
    case EventKind::Notify:
        if (e.code == kForcedLogout) closed_ = true;
        break;
    default:
        break;
    }
}

// The returned pointer refers to a member that the next call overwrites, so copy the event to keep
// it. The default action of the previous event runs first, and then the refusal is cleared so that
// it counts for that one event alone. Events still queued when the window closes are discarded.
Event* Window::next_event() {
    if (!open_) return nullptr;
    if (has_current_) {
        has_current_ = false;
        run_default(current_);
    }
    refused_ = false;
    while (!closed_) {
        if (!pending_.empty()) {
            current_ = std::move(pending_.front());
            pending_.pop_front();
            has_current_ = true;
            return &current_;
        }
        // Mail is looked at once the window's own queue is empty, and is left untouched when the
        // window does not take it.
        if (auto m = takes_mail_ ? rt::take_event() : std::nullopt) {
            current_ = Event{m->kind == rt::EventKind::notification ? EventKind::Notify : EventKind::Posted};
            current_.code = m->code;
            current_.param = m->param;
            has_current_ = true;
            return &current_;
        }
        // Waiting at most 100 ms at a time lets the loop come back to the mailbox. A nearer tick
        // shortens it: with 30 ms left the wait is 30, with 450 left it stays 100.
        int wait = 100;
        // On a backend without real time no ticks are made here; Timer events then come in as
        // inputs through apply().
        bool timed = timer_ > 0 && backend_->real_time();
        if (timed) {
            long long left = next_tick_ms_ - now_ms();
            if (left <= 0) {
                // The next tick is counted from now and not from the one due, so a slow handler
                // does not cause a burst of late ticks.
                next_tick_ms_ = now_ms() + timer_ * 10;
                push(Event{EventKind::Timer});
                continue;
            }
            wait = static_cast<int>(std::min<long long>(left, wait));
        }
        if (auto in = backend_->next_input(*this, wait)) apply(*in);
    }
    backend_->close(*this);
    open_ = false;
    pending_.clear();
    validating_ = false;
    return nullptr;
}

// Empty text passes, and so do trailing spaces: "12 " is a number, "12a" is not.
static bool is_number(const std::string& s) {
    if (s.empty()) return true;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    while (*end == ' ') ++end;
    return *end == '\0';
}

// Returns true for rejected text too, because the window did take the input; the Rejected event
// carries the text and the control keeps its old value.
bool Window::apply_type(Control& c, const std::string& text) {
    if (c.kind == ControlKind::Spin || c.numeric_picture()) {
        // A number as the picture shows it ("1 234,50", "8.00 MB") or plainly.
        std::optional<double> v;
        if (c.numeric_picture()) {
            if (auto d = num::deformat_number(text, c.picture)) v = d->to_double();
        } else if (is_number(text)) {
            v = text.empty() ? 0 : std::strtod(text.c_str(), nullptr);
        }
        // The range applies when high is above low, so equal bounds mean no limit. With a range of
        // 1 to 10, "11" is rejected, and so is empty text in a spin without a numeric picture,
        // since it counts as 0.
        if (v && c.kind == ControlKind::Spin && c.high > c.low && (*v < c.low || *v > c.high)) v.reset();
        if (!v) {
            Event e{EventKind::Rejected, c.name};
            e.text = text;
            push(std::move(e));
            return true;
        }
        c.set_real(*v);
    } else {
        std::string t = text;
        if (c.kind == ControlKind::Entry) {
            // One line: the first line break ends the text.
            auto nl = t.find_first_of("\r\n");
            if (nl != std::string::npos) t.resize(nl);
        }
        // The limit is turned into a byte offset first, because resize() counts bytes and one
        // UTF-8 letter can take several.
        if (int lim = c.text_limit(); lim > 0) t.resize(text::byte_offset(t, static_cast<std::size_t>(lim)));
        c.value = std::move(t);
    }
    push(Event{EventKind::Accepted, c.name});
    return true;
}

bool Window::apply(const Input& in) {
    if (in.kind == Input::Kind::Close) {
        // Closing is just queued, so the window procedure sees CloseWindow and can refuse it.
        push(Event{EventKind::CloseWindow});
        return true;
    }
    if (in.kind == Input::Kind::Move) {
        Placement p;
        // Read into a local first, so text without four numbers leaves the window's placement
        // unchanged.
        if (std::sscanf(in.text.c_str(), "%d,%d,%d,%d", &p.x, &p.y, &p.width, &p.height) != 4) return false;
        placement = p;
        return true;
    }
    if (in.kind == Input::Kind::Timer) {
        push(Event{EventKind::Timer});
        return true;
    }
    Control* c = find(in.control);
    if (!c || !usable(*c)) return false;
    switch (in.kind) {
    case Input::Kind::Type:
        if (c->read_only) return false;
        if (c->kind != ControlKind::Entry && c->kind != ControlKind::Text && c->kind != ControlKind::Spin) return false;
        focus_ = c->name;
        return apply_type(*c, in.text);
    case Input::Kind::Press:
        switch (c->kind) {
        case ControlKind::Button:
        case ControlKind::Panel:
        case ControlKind::Image:
            push(Event{EventKind::Accepted, c->name});
            return true;
        case ControlKind::Check:
            if (c->read_only) return false;
            focus_ = c->name;
            c->set_checked(!c->checked());
            push(Event{EventKind::Accepted, c->name});
            return true;
        case ControlKind::Radio: {
            // The choice is stored in the radio's parent, which also gets the Accepted event,
            // while the focus goes to the radio itself. A radio without a parent control is not
            // taken.
            Control* opt = find(c->parent);
            if (!opt || c->read_only || opt->read_only) return false;
            focus_ = c->name;
            opt->value = c->radio_value;
            push(Event{EventKind::Accepted, opt->name});
            return true;
        }
        case ControlKind::List:
        case ControlKind::DropList:
            focus_ = c->name;
            push(Event{EventKind::Accepted, c->name});
            return true;
        case ControlKind::Tab: {
            // No number is needed, as Select works out a tab's place from the control itself.
            Input sel{Input::Kind::Select, c->name};
            return apply(sel);
        }
        default:
            return false;
        }
    case Input::Kind::Select:
        if (c->kind == ControlKind::List || c->kind == ControlKind::DropList) {
            if (in.n < 1 || in.n > c->row_count()) return false;
            focus_ = c->name;
            c->selected = in.n;
            if (c->kind == ControlKind::DropList) {
                // Rows are numbered from 1, hence the minus one. Choosing in a drop list also sets
                // its value and so sends Accepted after NewSelection; a plain list sends Accepted
                // on a press.
                c->value = c->rows[in.n - 1].field(c->from);
                push(Event{EventKind::NewSelection, c->name});
                push(Event{EventKind::Accepted, c->name});
            } else {
                push(Event{EventKind::NewSelection, c->name});
            }
            return true;
        }
        if (c->kind == ControlKind::Tab || c->kind == ControlKind::Sheet) {
            Control* sheet = c->kind == ControlKind::Sheet ? c : find(c->parent);
            if (!sheet) return false;
            auto t = tabs(sheet->name);
            int n = in.n;
            if (c->kind == ControlKind::Tab) {
                auto it = std::find(t.begin(), t.end(), c);
                n = static_cast<int>(it - t.begin()) + 1;
            } else if (!in.text.empty()) {
                // Tabs can be picked by name or by caption. Zero stands for no match and fails the
                // range check below.
                n = 0;
                for (std::size_t i = 0; i < t.size(); ++i)
                    if (same_name(t[i]->name, in.text) || t[i]->text == in.text) n = static_cast<int>(i) + 1;
            }
            // The tab is checked on its own because the earlier usable() test covers just the
            // control named, which may be the sheet.
            if (n < 1 || n > static_cast<int>(t.size()) || !t[n - 1]->enabled || t[n - 1]->hidden) return false;
            if (n == sheet->number()) return true;
            Event e{EventKind::TabChanging, sheet->name};
            e.code = n;
            push(std::move(e));
            return true;
        }
        return false;
    case Input::Kind::Mark:
        if (c->kind != ControlKind::List || !c->multi || in.n < 1 || in.n > c->row_count()) return false;
        // Toggles the mark: erase() returns 0 when the row was not marked, and it is then
        // inserted.
        if (!c->marks.erase(in.n)) c->marks.insert(in.n);
        return true;
    case Input::Kind::Focus:
        focus_ = c->name;
        push(Event{EventKind::Selected, c->name});
        return true;
    case Input::Kind::Key: {
        if (c->kind != ControlKind::List) return false;
        focus_ = c->name;
        Event e{EventKind::Key, c->name};
        e.code = in.n;
        e.text = in.text;
        push(std::move(e));
        return true;
    }
    case Input::Kind::Header: {
        if (c->kind != ControlKind::List || in.n < 1 || in.n > static_cast<int>(c->columns.size())) return false;
        Event e{EventKind::HeaderPressed, c->name};
        e.code = in.n;
        // The code holds the 1-based column, and param tells a "right" press (1) from any other
        // (0).
        e.param = in.text == "right" ? 1 : 0;
        push(std::move(e));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace yeb::ui
