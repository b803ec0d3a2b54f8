/*
 * Carries one window from start to exit and keeps its placement, chosen tabs and focus between
 * openings in the settings store. WindowFrame drives the order: start() takes the thread's request
 * and registers the procedure, open() prepares and shows the window, accept() hands over events,
 * and finish() saves and closes. The flags set along the way tell finish() how much was begun, so
 * it undoes just that part. Placement and state share the key that WindowManager builds.
 */
#include "platform/ui/window_frame.hpp"

#include <cstdio>

#include "platform/ui/backend.hpp"
#include "platform/rt/thread.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/runtime_link.hpp"

namespace yeb::ui {

namespace {
constexpr const char* kPlacementSection = "PolozenieOkien";
constexpr const char* kStateSection = "StanOkien";

// Reads into a local copy, so p keeps its old value when the text is refused. "10,20,300,200" is
// accepted; an empty text, fewer than four numbers or a size of zero is not.
bool parse_placement(const std::string& s, Placement& p) {
    Placement q;
    if (std::sscanf(s.c_str(), "%d,%d,%d,%d", &q.x, &q.y, &q.width, &q.height) != 4) return false;
    if (q.width <= 0 || q.height <= 0) return false;
    p = q;
    return true;
}
}  // namespace

bool WindowManager::init(Window& w, const std::string& procedure) {
    w_ = &w;
    procedure_ = procedure;
    return true;
}

// A procedure "Proc" gives "Proc" for a window without an id and "Proc$A" for one with the id "A",
// so windows of one procedure are stored apart.
std::string WindowManager::key() const {
    std::string k = procedure_;
    if (w_ && !w_->id().empty()) k += "$" + w_->id();
    return k;
}

int WindowManager::send_event(const Event& e) {
    if (e.kind == EventKind::Rejected && w_) {
        // Rejected input: a beep, the control keeps the focus.
        w_->beep();
        w_->select(e.control);
        return 1;
    }
    return 0;
}

void WindowManager::restore_window_pos() {
    if (!w_) return;
    Placement p;
    if (parse_placement(get_setting(kPlacementSection, key(), ""), p)) w_->placement = p;
}

void WindowManager::save_window_pos() {
    if (!w_) return;
    const Placement& p = w_->placement;
    // restore_window_pos() would refuse such a size, so the placement stored earlier is left in
    // place.
    if (p.width <= 0 || p.height <= 0) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", p.x, p.y, p.width, p.height);
    put_setting(kPlacementSection, key(), buf);
}

void WindowStateSaver::init(Window& w, const std::string& key) {
    w_ = &w;
    key_ = key;
}

void WindowStateSaver::save() {
    if (!w_) return;
    for (auto& s : sheets_)
        if (Control* c = w_->find(s)) put_setting(kStateSection, key_ + ":" + c->name, c->value);
    put_setting(kStateSection, key_ + ":focus", w_->focus());
}

// Runs inside open(), so a sheet has to be added before that call to get its tab back. An empty
// setting means nothing was stored, and the tab stays as it is.
void WindowStateSaver::restore() {
    if (!w_) return;
    for (auto& s : sheets_)
        if (Control* c = w_->find(s)) {
            std::string v = get_setting(kStateSection, key_ + ":" + c->name, "");
            if (!v.empty()) w_->select_tab(c->name, std::atoi(v.c_str()));
        }
    std::string f = get_setting(kStateSection, key_ + ":focus", "");
    if (const Control* c = f.empty() ? nullptr : w_->find(f); c && w_->usable(*c)) w_->select(c->name);
}

void WindowResizer::init(Window& w) {
    w_ = &w;
    base_ = w.placement;
    rects_.clear();
    for (auto& c : w.controls()) rects_.push_back({c->x, c->y, c->width, c->height});
}

// Scales from the rectangles taken in init(), not from the current ones, so integer rounding does
// not build up over repeated resizing. With a base width of 400, x = 50 becomes 75 at width 600
// and is 50 again at 400.
void WindowResizer::resize(int width, int height) {
    if (!w_ || base_.width <= 0 || base_.height <= 0 || width <= 0 || height <= 0) return;
    auto& cs = w_->controls();
    for (std::size_t i = 0; i < cs.size() && i < rects_.size(); ++i) {
        const Rect& r = rects_[i];
        cs[i]->x = r.x * width / base_.width;
        cs[i]->width = r.w * width / base_.width;
        cs[i]->y = r.y * height / base_.height;
        cs[i]->height = r.h * height / base_.height;
    }
    w_->placement.width = width;
    w_->placement.height = height;
}

WindowFrame::WindowFrame(Window& w, std::string procedure) : w_(w) {
    ctx_.procedure = std::move(procedure);
    ctx_.window = &w;
}

WindowFrame::~WindowFrame() { finish(); }

bool WindowFrame::start() {
    if (started_) return hooks_started_;
    started_ = true;
    request_ = rt::GLOBALREQUEST();
    rt::GLOBALREQUEST() = 0;
    rt::GLOBALRESPONSE() = 0;
    if (message_window_open()) return false;
    rt::GlobalThreadRecord entry;
    entry.name = ctx_.procedure;
    rt::OGLOBALTHREADS().ADDRECORD(entry);
    // Set before the hooks are asked, so that finish() still runs the return and exit hooks and
    // removes the table entry when one of them answers 0.
    hooks_started_ = true;
    return CALLBACKONINIT(ctx_) != 0;
}

bool WindowFrame::open() {
    if (!hooks_started_ || finished_) return false;
    if (opened_) return true;
    if (!manager_.init(w_, ctx_.procedure)) return false;
    translator().translate_window(w_);
    std::vector<ControlId> ids;
    for (auto& c : w_.controls()) ids.push_back({c->index, c->name});
    CALLBACKSETCONTROLIDS(ctx_, ids);
    w_.set_property("Nazwa", "");
    w_.set_property("NazwaProcedury", ctx_.procedure);
    // The hooks are asked before the window is shown. On a refusal opened_ stays false, and
    // finish() then saves and closes nothing.
    if (CALLBACKAFTERWINDOWOPENING(ctx_) == 0) return false;
    manager_.restore_window_pos();
    state_.init(w_, manager_.key());
    state_.restore();
    w_.open();
    opened_ = true;
    return true;
}

Event* WindowFrame::accept() {
    if (!opened_ || finished_) return nullptr;
    for (;;) {
        Event* e = w_.next_event();
        if (!e) return nullptr;
        if (CALLBACKEVENTS(ctx_, *e) == 1) continue;
        if (manager_.send_event(*e) == 1) continue;
        return e;
    }
}

void WindowFrame::finish() {
    if (finished_) return;
    // Set first, so a second call, such as the destructor's, returns at once.
    finished_ = true;
    if (!started_) return;
    if (hooks_started_) CALLBACKONRETURN(ctx_);
    if (opened_) {
        manager_.save_window_pos();
        state_.save();
        w_.close();
        while (w_.next_event()) {
        }
    }
    // A response other than 1 is reported as 2.
    rt::GLOBALRESPONSE() = response_ == 1 ? 1 : 2;
    if (hooks_started_) {
        rt::OGLOBALTHREADS().DELETERECORD(ctx_.procedure, 0);
        CALLBACKONEXIT(ctx_);
    }
}

void stripe_rows(Control& list, bool on, std::int32_t colour1, std::int32_t colour2) {
    // Rows count from 1 here: of three striped rows, the second alone takes colour2.
    for (int i = 1; i <= list.row_count(); ++i)
        list.rows[i - 1].colours.background = (on && i % 2 == 0) ? colour2 : colour1;
}

}  // namespace yeb::ui
