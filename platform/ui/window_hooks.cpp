/*
 * Keeps the process-wide list of window hooks and the current translator, each behind its own
 * mutex. Every CALLBACK function works on a copy of the list and calls the hooks with the lock
 * released. The translator walks a window's controls and passes each text through
 * translate_text(), so overriding that one method is enough to translate a whole window.
 */
#include "platform/ui/window_hooks.hpp"

#include <algorithm>
#include <mutex>

#include "platform/ui/window.hpp"

namespace yeb::ui {

namespace {
std::mutex hooks_mutex;
std::vector<std::shared_ptr<WindowHooks>>& hook_list() {
    static std::vector<std::shared_ptr<WindowHooks>> list;
    return list;
}
// A copy, so that a hook may attach or detach hooks while it runs.
std::vector<std::shared_ptr<WindowHooks>> snapshot() {
    std::lock_guard lock(hooks_mutex);
    return hook_list();
}

std::mutex translator_mutex;
std::shared_ptr<Translator>& translator_slot() {
    static std::shared_ptr<Translator> t = std::make_shared<Translator>();
    return t;
}
}  // namespace

void attach_hooks(std::shared_ptr<WindowHooks> h) {
    std::lock_guard lock(hooks_mutex);
    hook_list().push_back(std::move(h));
}

// A callback already under way holds its own copy of the list, so it may still call the detached
// hook; the shared pointer keeps the hook alive until then.
void detach_hooks(const std::shared_ptr<WindowHooks>& h) {
    std::lock_guard lock(hooks_mutex);
    std::erase(hook_list(), h);
}

// A refusal does not stop the loop: the remaining hooks still run, and one 0 decides the result.
int CALLBACKONINIT(HookContext& ctx) {
    int r = 1;
    for (auto& h : snapshot())
        if (h->on_init(ctx) == 0) r = 0;
    return r;
}

int CALLBACKAFTERWINDOWOPENING(HookContext& ctx) {
    int r = 1;
    for (auto& h : snapshot())
        if (h->after_window_opening(ctx) == 0) r = 0;
    return r;
}

// Stops at the first hook that answers 1, so hooks attached later do not see a consumed event.
int CALLBACKEVENTS(HookContext& ctx, const Event& e) {
    for (auto& h : snapshot())
        if (h->events(ctx, e) == 1) return 1;
    return 0;
}

void CALLBACKONRETURN(HookContext& ctx) {
    for (auto& h : snapshot()) h->on_return(ctx);
}

void CALLBACKONEXIT(HookContext& ctx) {
    for (auto& h : snapshot()) h->on_exit(ctx);
}

void CALLBACKSETCONTROLIDS(HookContext& ctx, const std::vector<ControlId>& ids) {
    for (auto& h : snapshot()) h->set_control_ids(ctx, ids);
}

void Translator::translate_window(Window& w) {
    w.set_title(translate_text(w.title()));
    for (auto& c : w.controls()) {
        if (!c->text.empty()) c->text = translate_text(c->text);
        if (!c->hint.empty()) c->hint = translate_text(c->hint);
        if (!c->message.empty()) c->message = translate_text(c->message);
        if (c->kind == ControlKind::List || c->kind == ControlKind::DropList) translate_list_columns(*c);
    }
}

void Translator::translate_list_columns(Control& list) {
    for (auto& col : list.columns)
        if (!col.header.empty()) col.header = translate_text(col.header);
}

Translator& translator() {
    std::lock_guard lock(translator_mutex);
    return *translator_slot();
}

void set_translator(std::shared_ptr<Translator> t) {
    std::lock_guard lock(translator_mutex);
    // The slot is never left empty, which lets translator() dereference it without a check.
    translator_slot() = t ? std::move(t) : std::make_shared<Translator>();
}

}  // namespace yeb::ui
