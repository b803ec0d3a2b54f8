// The add-ons object as this system provides it. Its screenshot is the calling thread's
// open windows written out as text (this system draws no pixels), saved under the name
// asked for.
#include <fstream>
#include <span>
#include <string>

#include "platform/com/com.hpp"
#include "platform/ui/window.hpp"
#include "procs/startup/error_record.hpp"

namespace yeb::startup {

const char* const kAddOnsProgId = "Yeb.QZDodatki";
// The order of the entries sets the slot numbers, counted from 0: ZapiszZrzutDoPliku is slot 4, as
// the dispatch in AddOns expects. An entry put in before it would shift that number.
const char* const kAddOnsInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;|addRef|ADDREF(),LONG;|release|RELEASE(),LONG;"
    "|KonwertujPlikBmpNaPng|KONWERTUJPLIKBMPNAPNG(STRING,BOOL),STRING;"
    "|ZapiszZrzutDoPliku|ZAPISZZRZUTDOPLIKU(STRING,LONG),STRING;"
    "|RunVelmoraPalvioChecker|RUNVELMORAPALVIOCHECKER(STRING),LONG;";

namespace {

const char* kind_word(ui::ControlKind k) {
    switch (k) {
        case ui::ControlKind::Prompt: return "prompt";
        case ui::ControlKind::Entry: return "entry";
        case ui::ControlKind::Text: return "text";
        case ui::ControlKind::Check: return "check";
        case ui::ControlKind::Option: return "option";
        case ui::ControlKind::Radio: return "radio";
        case ui::ControlKind::Spin: return "spin";
        case ui::ControlKind::List: return "list";
        case ui::ControlKind::DropList: return "droplist";
        case ui::ControlKind::Sheet: return "sheet";
        case ui::ControlKind::Tab: return "tab";
        case ui::ControlKind::Button: return "button";
        case ui::ControlKind::Image: return "image";
        default: return "control";
    }
}

// Answers calls by slot: it saves a screenshot itself, refuses the two other add-on methods with
// an error, and leaves the remaining slots to the base class.
class AddOns final : public com::Object {
public:
    std::string_view interface_description() const override { return kAddOnsInterface; }

    com::Variant invoke(std::size_t slot, std::span<com::Variant> args) override {
        // Just the file name is read; the second argument, the mode, has no effect.
        if (slot == 4) return save_screenshot(args[0].as_string());
        if (slot == 3 || slot == 5) throw com::Error(com::kFail, "Operacja niedostępna");
        return com::Object::invoke(slot, args);
    }

private:
    // Every mode shows the whole screen: the thread's windows are all there is.
    static com::Variant save_screenshot(const std::string& file) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) throw com::Error(com::kFail, "Nie można zapisać pliku " + file);
        out << render_thread_windows();
        // Closing here writes out what is still buffered, so the check below also catches a
        // failure of that last write, which the destructor would hide.
        out.close();
        if (!out) throw com::Error(com::kFail, "Nie można zapisać pliku " + file);
        return com::Variant(file);
    }
};

// Initialising this flag runs the registration while the library loads; its value is not used.
const bool registered = (register_add_ons(), true);

}  // namespace

void register_add_ons() {
    // The factory makes a new object for each request.
    com::register_class(kAddOnsProgId, {}, [] { return std::make_shared<AddOns>(); });
}

// Each window gives its title in brackets, then a line for each control that is not hidden, such
// as: entry Name "Label" = 12 (disabled). The rows of a list follow their control, two columns
// reading as: | a | b |.
std::string render_thread_windows() {
    std::string out;
    for (const ui::Window* w : ui::thread_windows()) {
        out += "[" + w->title() + "]\n";
        for (const auto& c : w->controls()) {
            if (c->hidden) continue;
            out += "  " + std::string(kind_word(c->kind)) + " " + c->name;
            if (!c->text.empty()) out += " \"" + c->text + "\"";
            // The value of a password control stays out of the file; the stars appear even when it
            // is empty, so they do not tell whether one was typed.
            if (c->password)
                out += " = ***";
            else if (!c->value.empty())
                out += " = " + c->value;
            if (!c->enabled) out += " (disabled)";
            out += "\n";
            for (const auto& row : c->rows) {
                out += "    |";
                for (const auto& col : c->columns) out += " " + row.field(col.field) + " |";
                out += "\n";
            }
        }
    }
    // Keeps the screenshot file from being empty when the thread has no windows.
    if (out.empty()) out = "(no windows)\n";
    return out;
}

}  // namespace yeb::startup
