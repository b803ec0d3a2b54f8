// The window hooks other modules attach to every window of the system, and the
// translator of window texts (identity for Polish). Attached hooks are called in the
// order they were attached.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/event.hpp"

namespace yeb::ui {

class Window;
struct Control;

struct HookContext {
    std::string procedure;  // "Logowanie_UstalUsera"
    Window* window = nullptr;
};

struct ControlId {
    int number = 0;
    std::string name;
};

class WindowHooks {
public:
    virtual ~WindowHooks() = default;
    virtual int on_init(HookContext&) { return 1; }                 // CALLBACKONINIT: 0 = close
    virtual int after_window_opening(HookContext&) { return 1; }    // CALLBACKAFTERWINDOWOPENING: 0 = close
    virtual int events(HookContext&, const Event&) { return 0; }    // CALLBACKEVENTS: 1 = consumed
    virtual void on_return(HookContext&) {}                          // CALLBACKONRETURN
    virtual void on_exit(HookContext&) {}                            // CALLBACKONEXIT
    virtual void set_control_ids(HookContext&, const std::vector<ControlId>&) {}  // CALLBACKSETCONTROLIDS
};

void attach_hooks(std::shared_ptr<WindowHooks> h);
void detach_hooks(const std::shared_ptr<WindowHooks>& h);

// The calls a window frame makes: each runs every attached hook.
int CALLBACKONINIT(HookContext& ctx);               // 0 when any hook answers 0
int CALLBACKAFTERWINDOWOPENING(HookContext& ctx);   // 0 when any hook answers 0
int CALLBACKEVENTS(HookContext& ctx, const Event& e);  // 1 when a hook consumed it
void CALLBACKONRETURN(HookContext& ctx);
void CALLBACKONEXIT(HookContext& ctx);
void CALLBACKSETCONTROLIDS(HookContext& ctx, const std::vector<ControlId>& ids);

// TlumaczClass: the texts are Polish, so the default translation is the identity;
// another language attaches its own translator.
class Translator {
public:
    virtual ~Translator() = default;
    virtual void init() {}
    virtual std::string translate_text(const std::string& text) { return text; }
    // Title, captions, prompts, hints and column headers.
    virtual void translate_window(Window& w);
    virtual void translate_list_columns(Control& list);
    virtual void change_language(const std::string& language) { language_ = language; }
    const std::string& language() const { return language_; }
    // The interface language's id in the language dictionary; 0 = Polish.
    virtual int POBIERZJEZYKAKTUALNY() const { return 0; }

private:
    std::string language_;
};

Translator& translator();
void set_translator(std::shared_ptr<Translator> t);  // nullptr = the identity

}  // namespace yeb::ui
