/*
 * Drives windows from a queue of scripted steps in place of a person. Script text is parsed into
 * steps and queued; a window asking for input takes steps from the front, and dialogs draw on the
 * same queue when its front step is an answer. An answer therefore has to stand directly behind
 * the step that brings up its dialog. Log lines, snapshots of closed windows and message requests
 * are gathered for the test to read. One non-recursive mutex guards the queue and these records,
 * so code holding it must not call a method that locks it.
 */
#include "platform/ui/headless.hpp"

#include <sstream>
#include <stdexcept>

#include "platform/rt/thread.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::ui {

namespace step {
// The step's kind stays at its default, Input, so only steps that are no user input set one
// themselves.
static Step input(Input::Kind k, std::string control, std::string text = {}, int n = 0) {
    Step s;
    s.input = Input{k, std::move(control), std::move(text), n};
    return s;
}
Step type(std::string control, std::string text) { return input(Input::Kind::Type, std::move(control), std::move(text)); }
Step press(std::string control) { return input(Input::Kind::Press, std::move(control)); }
Step select(std::string control, int n) { return input(Input::Kind::Select, std::move(control), {}, n); }
// Shares the Select kind with row selection: the tab goes into text and n stays 0, and a filled
// text tells the two apart in describe().
Step select_tab(std::string sheet, std::string tab) { return input(Input::Kind::Select, std::move(sheet), std::move(tab)); }
Step mark(std::string control, int n) { return input(Input::Kind::Mark, std::move(control), {}, n); }
Step focus(std::string control) { return input(Input::Kind::Focus, std::move(control)); }
Step key(std::string list, int code, std::string ch) { return input(Input::Kind::Key, std::move(list), std::move(ch), code); }
Step header(std::string list, int column, bool right) {
    return input(Input::Kind::Header, std::move(list), right ? "right" : "", column);
}
Step close() { return input(Input::Kind::Close, {}); }
Step timer() { return input(Input::Kind::Timer, {}); }
Step move(int x, int y, int width, int height) {
    return input(Input::Kind::Move, {},
                 std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," + std::to_string(height));
}
Step notify(int code, long param) {
    Step s;
    s.kind = Step::Kind::Notify;
    s.code = code;
    s.param = param;
    return s;
}
Step event(int code) {
    Step s;
    s.kind = Step::Kind::Post;
    s.code = code;
    return s;
}
Step answer(std::string a) {
    Step s;
    s.kind = Step::Kind::Answer;
    s.answer = std::move(a);
    return s;
}
// What f captures by reference has to outlive the queued step, since f runs only when a window
// reaches it.
Step call(std::function<void(Window&)> f) {
    Step s;
    s.kind = Step::Kind::Call;
    s.call = std::move(f);
    return s;
}
}  // namespace step

// Base 0 lets the prefix choose: "0x10" gives 16 and "010" gives 8. The whole string has to be
// used up, so "12a" is refused, and the errors std::stoi throws end in the same
// std::invalid_argument with the script line.
static int to_int(const std::string& s, const std::string& line) {
    try {
        std::size_t used = 0;
        int v = std::stoi(s, &used, 0);
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("not a number in script line: " + line);
}

// Splits each line at its first space into verb and rest, then rest into arg1 and arg2, so arg2
// keeps its inner spaces: "type ?X two words" gives "?X" and "two words". HeadlessBackend::script
// parses the whole text before it queues, so a throw here leaves the queue as it was.
std::vector<Step> parse_script(const std::string& text) {
    std::vector<Step> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        line = line.substr(b);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::string verb = line.substr(0, line.find(' '));
        std::string rest = verb.size() < line.size() ? line.substr(verb.size() + 1) : std::string();
        std::string arg1 = rest.substr(0, rest.find(' '));
        std::string arg2 = arg1.size() < rest.size() ? rest.substr(arg1.size() + 1) : std::string();
        auto need = [&](bool ok) {
            if (!ok) throw std::invalid_argument("bad script line: " + line);
        };
        if (verb == "type") {
            need(!arg1.empty());
            out.push_back(step::type(arg1, arg2));
        } else if (verb == "press") {
            need(!arg1.empty() && arg2.empty());
            out.push_back(step::press(arg1));
        } else if (verb == "select") {
            need(!arg1.empty() && !arg2.empty());
            out.push_back(step::select(arg1, to_int(arg2, line)));
        } else if (verb == "tab") {
            need(!arg1.empty() && !arg2.empty());
            out.push_back(step::select_tab(arg1, arg2));
        } else if (verb == "mark") {
            need(!arg1.empty() && !arg2.empty());
            out.push_back(step::mark(arg1, to_int(arg2, line)));
        } else if (verb == "focus") {
            need(!arg1.empty());
            out.push_back(step::focus(arg1));
        } else if (verb == "key") {
            need(!arg1.empty() && !arg2.empty());
            static const std::pair<const char*, int> names[] = {
                {"Backspace", key::Backspace}, {"Enter", key::Enter}, {"Delete", key::Delete}, {"Menu", key::Menu}};
            int code = -1;
            for (auto& [n, c] : names)
                if (arg2 == n) code = c;
            if (code >= 0) {
                out.push_back(step::key(arg1, code));
            } else if (arg2.size() == 6 && arg2.rfind("Ctrl+", 0) == 0 && arg2[5] >= '1' && arg2[5] <= '9') {
                // The digit is added to a base code, so Ctrl+3 becomes key::CtrlDigit + 3.
                out.push_back(step::key(arg1, key::CtrlDigit + (arg2[5] - '0')));
            } else if (arg2.size() == 12 && arg2.rfind("Ctrl+Shift+", 0) == 0 && arg2[11] >= '1' && arg2[11] <= '9') {
                out.push_back(step::key(arg1, key::CtrlShiftDigit + (arg2[11] - '0')));
            } else {
                // Counted in characters, not bytes, so a Polish letter of two UTF-8 bytes passes.
                need(text::char_count(arg2) == 1);
                out.push_back(step::key(arg1, key::Char, arg2));
            }
        } else if (verb == "header") {
            std::string col = arg2.substr(0, arg2.find(' '));
            std::string side = col.size() < arg2.size() ? arg2.substr(col.size() + 1) : std::string();
            need(!arg1.empty() && !col.empty() && (side.empty() || side == "right"));
            out.push_back(step::header(arg1, to_int(col, line), side == "right"));
        } else if (verb == "close") {
            out.push_back(step::close());
        } else if (verb == "timer") {
            out.push_back(step::timer());
        } else if (verb == "move") {
            int x, y, w, h;
            char c1, c2, c3;
            std::istringstream m(rest);
            need(static_cast<bool>(m >> x >> c1 >> y >> c2 >> w >> c3 >> h));
            out.push_back(step::move(x, y, w, h));
        } else if (verb == "notify" || verb == "post") {
            need(!arg1.empty());
            out.push_back(step::notify(to_int(arg1, line), arg2.empty() ? 0 : to_int(arg2, line)));
        } else if (verb == "event") {
            need(!arg1.empty());
            out.push_back(step::event(to_int(arg1, line)));
        } else if (verb == "answer") {
            need(!rest.empty());
            // Takes rest instead of arg1, so a path with spaces stays whole.
            out.push_back(step::answer(rest));
        } else {
            throw std::invalid_argument("unknown script verb: " + line);
        }
    }
    return out;
}

// The reference points into this snapshot, so keep the snapshot as long as the control is used.
const Control& WindowSnapshot::operator[](std::string_view name) const {
    for (auto& c : controls)
        if (same_name(c.name, name)) return c;
    throw std::out_of_range("no control " + std::string(name) + " in snapshot of " + title);
}

void HeadlessBackend::script(std::vector<Step> steps) {
    std::lock_guard lock(m_);
    for (auto& s : steps) steps_.push_back(std::move(s));
    idle_closes_ = 0;
}

bool HeadlessBackend::script_done() {
    std::lock_guard lock(m_);
    return steps_.empty();
}

std::vector<std::string> HeadlessBackend::log() {
    std::lock_guard lock(m_);
    return log_;
}

std::vector<MessageBoxRequest> HeadlessBackend::messages() {
    std::lock_guard lock(m_);
    return messages_;
}

WindowSnapshot HeadlessBackend::snapshot(const std::string& title) {
    std::lock_guard lock(m_);
    // Newest first, since a window opened several times leaves a snapshot at each close.
    for (auto it = snapshots_.rbegin(); it != snapshots_.rend(); ++it)
        if (it->title == title) return *it;
    throw std::out_of_range("no snapshot of window " + title);
}

void HeadlessBackend::note(std::string line) {
    std::lock_guard lock(m_);
    log_.push_back(std::move(line));
}

void HeadlessBackend::open(Window& w) { note("open " + w.title()); }

void HeadlessBackend::close(Window& w) {
    WindowSnapshot s{w.title(), w.focus(), w.placement, {}};
    for (auto& c : w.controls()) s.controls.push_back(*c);
    // The controls are copied before locking, and the log line is pushed directly because note()
    // would lock m_ a second time.
    std::lock_guard lock(m_);
    log_.push_back("close " + w.title());
    snapshots_.push_back(std::move(s));
}

void HeadlessBackend::beep() { note("beep"); }

void HeadlessBackend::set_application_frame(FrameSize f) {
    std::lock_guard l(m_);
    frame_ = f;
}

FrameSize HeadlessBackend::application_frame() {
    std::lock_guard l(m_);
    return frame_;
}

static std::string describe(const Input& in) {
    switch (in.kind) {
    case Input::Kind::Type: return "type " + in.control + " " + in.text;
    case Input::Kind::Press: return "press " + in.control;
    case Input::Kind::Select:
        return "select " + in.control + " " + (in.text.empty() ? std::to_string(in.n) : in.text);
    case Input::Kind::Mark: return "mark " + in.control + " " + std::to_string(in.n);
    case Input::Kind::Focus: return "focus " + in.control;
    case Input::Kind::Close: return "close";
    case Input::Kind::Timer: return "timer";
    case Input::Kind::Move: return "move " + in.text;
    case Input::Kind::Key: return "key " + in.control + " " + (in.text.empty() ? std::to_string(in.n) : in.text);
    case Input::Kind::Header: return "header " + in.control + " " + std::to_string(in.n);
    case Input::Kind::None: break;
    }
    return "none";
}

// Takes steps until one yields something for the window. An input is returned as it is, while
// notify, post and call steps return nullopt so that the caller's loop can run. Refused inputs and
// stray answers are logged and the next step is tried within the same call. The wait time is not
// used.
std::optional<Input> HeadlessBackend::next_input(Window& w, int) {
    for (;;) {
        Step s;
        {
            // The step leaves the queue and the lock is dropped before the step is carried out:
            // note() locks the same mutex, and a call step may use script() or log() itself.
            std::lock_guard lock(m_);
            if (steps_.empty()) {
                // A window that refuses to close would ask without end. The first 100 forced
                // closes since the last script() call are delivered, the 101st throws.
                if (++idle_closes_ > 100) throw std::logic_error("script ran out and window " + w.title() + " does not close");
                log_.push_back("script ran out: close " + w.title());
                return Input{Input::Kind::Close};
            }
            s = std::move(steps_.front());
            steps_.pop_front();
        }
        switch (s.kind) {
        case Step::Kind::Input:
            if (s.input.kind == Input::Kind::Close || s.input.kind == Input::Kind::Timer || s.input.kind == Input::Kind::Move)
                return s.input;
            {
                // A person can use only what the window lets them reach.
                const Control* c = w.find(s.input.control);
                bool ok = c && w.usable(*c);
                // Read-only stops typing only; other input still reaches a usable read-only
                // control.
                if (ok && s.input.kind == Input::Kind::Type) ok = !c->read_only;
                if (!ok) {
                    note("ignored " + describe(s.input));
                    continue;
                }
            }
            return s.input;
        case Step::Kind::Notify:
            rt::notify(rt::thread_number(), s.code, s.param);
            return std::nullopt;
        case Step::Kind::Post:
            rt::post(rt::thread_number(), s.code);
            return std::nullopt;
        case Step::Kind::Call:
            // Back to the loop, which looks at the mailbox before the next step.
            s.call(w);
            return std::nullopt;
        case Step::Kind::Answer:
            // A window is asking, so the answer found no dialog; dropping it keeps it from a
            // later, unrelated one.
            note("ignored answer " + s.answer + " (no dialog)");
            continue;
        }
    }
}

// Looks at the front step only. Any other kind stays queued, and the dialog then uses its default
// or counts as cancelled.
bool HeadlessBackend::take_answer(std::string& a) {
    std::lock_guard lock(m_);
    if (steps_.empty() || steps_.front().kind != Step::Kind::Answer) return false;
    a = steps_.front().answer;
    steps_.pop_front();
    return true;
}

unsigned HeadlessBackend::message_box(const MessageBoxRequest& r) {
    unsigned b = default_answer(r);
    std::string a;
    if (take_answer(a)) {
        unsigned v = static_cast<unsigned>(std::stoul(a, nullptr, 0));
        // A scripted value counts only if it shares a bit with the buttons offered; else the
        // default answer stands.
        if (r.buttons & v) b = v;
    }
    {
        std::lock_guard lock(m_);
        messages_.push_back(r);
    }
    note("message " + r.caption + ": " + r.text + " -> " + std::to_string(b));
    return b;
}

bool HeadlessBackend::choose_colour(ColourRequest& r) {
    std::string a;
    // A missing answer means cancel, as "cancel" itself does, but only the latter is taken off the
    // queue. r.colour changes only when chosen.
    bool chosen = take_answer(a) && a != "cancel";
    if (chosen) r.colour = static_cast<std::int32_t>(std::stol(a, nullptr, 0));
    note("colour " + r.title + " flags " + std::to_string(r.flags) + " -> " + (chosen ? std::to_string(r.colour) : "cancel"));
    return chosen;
}

bool HeadlessBackend::choose_file(FileRequest& r) {
    std::string a;
    bool chosen = take_answer(a) && a != "cancel";
    if (chosen) r.file = a;
    note(std::string(r.save ? "save file " : "open file ") + r.title + " [" + r.filter + "] -> " + (chosen ? a : "cancel"));
    return chosen;
}

bool HeadlessBackend::choose_folder(FolderRequest& r) {
    std::string a;
    bool chosen = take_answer(a) && a != "cancel";
    if (chosen) r.folder = a;
    note("folder " + r.title + " -> " + (chosen ? a : "cancel"));
    return chosen;
}

// The answer is a 1-based position that counts separators too; 0 means nothing chosen. With
// "Open", "-", "~Delete", answer 1 gives 1, while 2 (a separator), 3 (disabled by "~") and 4 (out
// of range) give 0.
int HeadlessBackend::popup_menu(const std::vector<std::string>& items) {
    std::string a;
    int n = 0;
    if (take_answer(a) && a != "cancel") {
        n = std::stoi(a);
        if (n < 1 || n > static_cast<int>(items.size()) || items[n - 1] == "-" ||
            (!items[n - 1].empty() && items[n - 1][0] == '~'))
            n = 0;
    }
    std::string all;
    for (auto& i : items) all += (all.empty() ? "" : "|") + i;
    note("popup " + all + " -> " + std::to_string(n));
    return n;
}

std::vector<std::string> HeadlessBackend::font_list() {
    // The flag, not emptiness, decides, so a test can set an empty font list.
    if (fonts_set_) return fonts_;
    return DialogService::font_list();
}

}  // namespace yeb::ui
