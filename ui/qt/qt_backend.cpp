/*
 * Shows the program's windows as Qt widgets and brings back what the person does as a queue of
 * inputs. The program's thread copies a window into a Snapshot; on the GUI thread Builder makes
 * widgets from it and apply sets their state. Events and signals become Input values pushed to the
 * window's View, and next_input takes them out on the program's thread. The View links the two
 * sides: syncing marks changes the code itself makes, dirty marks typing not yet sent, and applied
 * holds the state last shown.
 */
#include "ui/qt/qt_backend.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/num/number_picture.hpp"
#include "ui/qt/gui.hpp"
#include "ui/qt/images.hpp"
#include "ui/qt/qt_dialogs.hpp"
#include "ui/qt/views.hpp"

namespace yeb::ui::qt {

// --- snapshots and the registry ---------------------------------------------------------

std::string lower(std::string s) {
    // Changes ASCII letters only, so the bytes of other UTF-8 characters stay as they are. The
    // result is the key of a View's widgets and dirty maps; look up there with lower(name), not
    // the bare name.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

Snapshot Snapshot::of(const Window& w) {
    Snapshot s{w.title(), w.focus(), w.placement, w.font_name, w.font_size, {}};
    s.controls.reserve(w.controls().size());
    // Controls are copied by value, so the GUI thread can go on reading the snapshot from its
    // event handlers while the program's thread changes the window.
    for (const auto& c : w.controls()) s.controls.push_back(*c);
    return s;
}

// The pointer leads into controls and is valid only as long as this snapshot is; for View::applied
// that means until the next apply.
const Control* Snapshot::find(const std::string& name) const {
    for (const auto& c : controls)
        if (same_name(c.name, name)) return &c;
    return nullptr;
}

QWidget* View::widget(const std::string& name) const {
    // Null for an unknown name, which callers have to check.
    auto it = widgets.find(lower(name));
    return it == widgets.end() ? nullptr : it->second.data();
}

Registry& Registry::get() {
    static Registry r;
    return r;
}

std::shared_ptr<View> Registry::of(const Window* w) {
    // The shared pointer is copied under the lock, so the view stays alive for the caller even if
    // it is taken out of the registry right after. Null means the window is not open.
    std::lock_guard l(m);
    for (auto& v : views)
        if (v->model == w) return v;
    return nullptr;
}

std::shared_ptr<View> Registry::top_of(std::thread::id t) {
    std::lock_guard l(m);
    // Searched from the newest, so the result is the last opened window of the thread that is
    // still open. open() uses it to find the window a new one goes over.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->owner == t && !(*it)->closed) return *it;
    return nullptr;
}

bool display_available(std::string* why) {
    auto say = [&](const std::string& s) {
        if (why) *why = s;
        return false;
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // These two platforms draw without a display server, so no display needs to be looked for.
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0)) return true;
    const char* x = std::getenv("DISPLAY");
    if (x && *x) {
        int screen = 0;
        // A real connection is tried because a set DISPLAY does not prove that a server answers,
        // and QApplication ends the process when it cannot reach one. Testing first lets the
        // caller get a reason instead.
        xcb_connection_t* c = xcb_connect(nullptr, &screen);
        const bool ok = c && xcb_connection_has_error(c) == 0;
        // xcb_connect returns an object even when the connection failed, and it has to be released
        // in that case too.
        if (c) xcb_disconnect(c);
        if (ok) return true;
        // A DISPLAY that is set but does not answer is final: WAYLAND_DISPLAY is looked at only
        // when DISPLAY is unset or empty.
        return say(std::string("cannot reach the X display ") + x);
    }
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if (wl && *wl) {
        const std::string plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
        if (std::filesystem::exists(plugins + "/platforms/libqwayland-generic.so")) return true;
        return say("WAYLAND_DISPLAY is set but Qt has no Wayland plugin here (qt6-wayland), and DISPLAY is not set");
    }
    return say("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

// --- building the widgets -----------------------------------------------------------------

namespace {

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. Negative values mean "no
// colour" and callers sort them out before coming here.
QColor colour(std::int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QString q(const std::string& s) { return QString::fromStdString(s); }

// Captions mark their access key with "&"; a label without a field shows it plainly.
QString plain(const std::string& s) {
    // Each "&" is dropped and the character after it is copied as it is: "&File" gives "File", "A
    // && B" gives "A & B", and an "&" at the very end disappears.
    QString out;
    const QString t = q(s);
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == '&' && i + 1 < t.size()) ++i;
        else if (t[i] == '&') continue;
        out += t[i];
    }
    return out;
}

bool is_field_kind(ControlKind k) {
    // The kinds that fill() puts beside a prompt standing just before them.
    return k == ControlKind::Entry || k == ControlKind::Spin || k == ControlKind::DropList || k == ControlKind::Text;
}

bool same_rows(const std::vector<ListRow>& a, const std::vector<ListRow>& b) {
    // Row order and colours count as well as the texts. apply_control refills a list only on a
    // difference, as refilling drops its current row.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].fields != b[i].fields || !(a[i].colours == b[i].colours)) return false;
    return true;
}

bool same_columns(const std::vector<Column>& a, const std::vector<Column>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].header != b[i].header || a[i].field != b[i].field || a[i].width != b[i].width || a[i].right != b[i].right)
            return false;
    return true;
}

// The shape of a window: when it changes, the window is built again.
bool same_shape(const Snapshot& a, const Snapshot& b) {
    // Controls are compared position by position, so a changed order also means building again.
    // apply relies on this when it pairs old and new controls by index. Text, value, enabled and
    // hidden are left out because apply_control can set them on the existing widget.
    if (a.controls.size() != b.controls.size()) return false;
    for (std::size_t i = 0; i < a.controls.size(); ++i) {
        const Control &x = a.controls[i], &y = b.controls[i];
        if (x.kind != y.kind || x.name != y.name || x.parent != y.parent || x.x != y.x || x.y != y.y ||
            x.width != y.width || x.height != y.height || x.image != y.image || x.icon != y.icon)
            return false;
    }
    return true;
}

std::string shown_value(const Control& c) {
    // An empty value stays empty rather than being formatted as a number.
    if (!c.numeric_picture() || c.value.empty()) return c.value;
    std::string t = num::format_number(c.real(), c.picture);
    // The blanks the picture puts in front are cut off; a result of blanks alone becomes empty.
    auto b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b);
}

std::string list_item_text(const Control& c, const ListRow& r) {
    if (c.kind == ControlKind::DropList || c.columns.empty()) return r.field(c.kind == ControlKind::DropList ? c.from : 1);
    return r.field(c.columns.front().field);
}

// A column of n characters: capitals take the most room in the codes lists show.
int column_px(const QFontMetrics& fm, int chars) {
    // With capitals 208 px wide in all, cap is 8 and a column of 10 characters gets 90 px. The
    // lower bound of 1 keeps a font without measurable width from giving every column the same 10
    // px.
    const int cap = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26;
    return chars * std::max(1, cap) + 10;
}

class Builder;

// Everything a widget of a view tells: keys, focus, clicks on pictures and panels, the
// close box, moves.
class Watcher : public QObject {
public:
    // Holds the view weakly: the watcher belongs to the window's top widget and must not keep the
    // view alive once the program has closed it.
    Watcher(std::weak_ptr<View> v, QObject* parent) : QObject(parent), view_(std::move(v)) {}
    // The reverse of View::widgets. A watched object missing here, such as the top widget, is
    // handled with an empty name.
    std::map<QObject*, std::string> names;  // widget -> control name
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool key(View& v, const std::string& name, QKeyEvent* k);
    std::weak_ptr<View> view_;
};

const Control* default_button(const Snapshot& s) {
    // Looks at the snapshot last shown, as it runs on the GUI thread, where the live window is not
    // read.
    for (const auto& c : s.controls)
        if (c.kind == ControlKind::Button && c.is_default && c.enabled && !c.hidden) return &c;
    return nullptr;
}

// The field being left: what was typed goes to the window.
void commit(View& v, const std::string& name) {
    auto it = v.dirty.find(lower(name));
    if (it == v.dirty.end() || !it->second) return;
    // Cleared before the push, so that a second trigger for the same edit, such as losing the
    // focus after Enter, sends nothing more.
    it->second = false;
    QWidget* w = v.widget(name);
    // The text is read from the widget at this moment; the dirty flag says only that something was
    // typed.
    std::string text;
    if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text().toStdString();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) text = t->toPlainText().toStdString();
    else if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) text = format_real(s->value());
    else return;
    v.push(Input{Input::Kind::Type, name, text});
}

// What the person does elsewhere leaves the fields typed into first, so that no typing
// is lost when a click hides its field (another tab) or closes the window.
void act(View& v, Input in) {
    // commit changes flags but adds no entries, so the loop over the map stays valid. The names
    // passed on here are the lower-case keys, so the resulting Type inputs carry lower-case
    // control names.
    for (auto& [name, dirty] : v.dirty)
        if (dirty) commit(v, name);
    v.push(std::move(in));
}

// Enter: the default button once the window has handled the field left.
void press_default_later(View& v, const std::string& from) { v.push(Input{Input::Kind::None, from, "default"}); }

// Turns a key press into an input. True means the key is used up and the widget does not see it;
// false leaves it to Qt's own handling. c describes the control as last shown, and is null when
// the key came to an object without a control name.
bool Watcher::key(View& v, const std::string& name, QKeyEvent* k) {
    const Control* c = v.applied.find(name);
    const int code = k->key();
    // Other modifiers, such as the keypad one, are masked out so that the comparison with Shift
    // alone below can hold.
    const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Tested before the control is looked up, so Escape also works when no named control has the
    // key. It is pushed directly, so pending typing is not sent ahead of it.
    if (code == Qt::Key_Escape) {
        v.push(Input{Input::Kind::Close});
        return true;
    }
    if (!c) return false;
    const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
    if (c->kind == ControlKind::List) {
        if (enter) {
            if (default_button(v.applied)) press_default_later(v, name);
            else v.push(Input{Input::Kind::Press, name});
            // Using the key up keeps the tree from emitting itemActivated as well, which would
            // send a second Press.
            return true;
        }
        if (code == Qt::Key_Backspace) return v.push(Input{Input::Kind::Key, name, {}, key::Backspace}), true;
        if (code == Qt::Key_Delete) return v.push(Input{Input::Kind::Key, name, {}, key::Delete}), true;
        if (code == Qt::Key_Menu || (code == Qt::Key_F10 && mods == Qt::ShiftModifier))
            return v.push(Input{Input::Kind::Key, name, {}, key::Menu}), true;
        if (mods & Qt::ControlModifier) {
            // Shifted digits by their key on the number row.
            static const int shifted[] = {Qt::Key_Exclam,     Qt::Key_At,        Qt::Key_NumberSign,
                                          Qt::Key_Dollar,     Qt::Key_Percent,   Qt::Key_AsciiCircum,
                                          Qt::Key_Ampersand,  Qt::Key_Asterisk,  Qt::Key_ParenLeft};
            // With Shift held, Qt reports the character rather than the digit. Ctrl+3 gives 3
            // straight away; Ctrl+Shift+3 on a layout with "#" there reports Key_NumberSign, at
            // index 2, and so gives 3 too. 0 means no digit, so Ctrl+0 is not handled.
            int digit = code >= Qt::Key_1 && code <= Qt::Key_9 ? code - Qt::Key_0 : 0;
            for (int i = 0; i < 9 && !digit; ++i)
                if (shifted[i] == code) digit = i + 1;
            if (digit) {
                const int base = (mods & Qt::ShiftModifier) ? key::CtrlShiftDigit : key::CtrlDigit;
                v.push(Input{Input::Kind::Key, name, {}, base + digit});
                return true;
            }
            return false;
        }
        const QString t = k->text();
        // Printable characters go to the window instead of the tree's built-in search by typing.
        // Space is left out because it marks rows below.
        if (t.size() >= 1 && t[0].isPrint() && t[0] != ' ') {
            v.push(Input{Input::Kind::Key, name, t.toStdString(), key::Char});
            return true;
        }
        // The row number counts from 1, and selected is 0 when no row is chosen. The check box is
        // not touched here: it changes when the window's new marks are applied.
        if (t == " " && c->multi && c->selected >= 1) {
            v.push(Input{Input::Kind::Mark, name, {}, c->selected});
            return true;
        }
        return false;
    }
    if (!enter) return false;
    switch (c->kind) {
    case ControlKind::Text: return false;  // a new line
    case ControlKind::Button:
    case ControlKind::Panel: v.push(Input{Input::Kind::Press, name}); return true;
    default:
        // The typed text is queued first and the request for the default button after it, so the
        // window handles the field before next_input decides whether the button is pressed.
        commit(v, name);
        press_default_later(v, name);
        return true;
    }
}

bool Watcher::eventFilter(QObject* o, QEvent* e) {
    // Events can still arrive while a window is being taken down. Without a view, or with a closed
    // one, they pass on to Qt and nothing is reported.
    auto v = view_.lock();
    if (!v || v->closed) return false;
    auto it = names.find(o);
    const std::string name = it == names.end() ? std::string() : it->second;
    switch (e->type()) {
    case QEvent::KeyPress:
        return key(*v, name, static_cast<QKeyEvent*>(e));
    case QEvent::FocusOut:
        // The focus also moves when the code itself changes widgets; syncing keeps that from
        // counting as the person leaving the field. The event goes on, since the widget needs it
        // too.
        if (!name.empty() && !v->syncing) commit(*v, name);
        return false;
    case QEvent::MouseButtonPress:
        if (const Control* c = v->applied.find(name);
            c && (c->kind == ControlKind::Panel || c->kind == ControlKind::Image) && !v->syncing) {
            v->push(Input{Input::Kind::Press, name});
            return true;
        }
        return false;
    case QEvent::Close:
        if (o == v->top.data()) {
            // The close box only asks. The window stays until the program answers the Close input
            // by calling close().
            e->ignore();
            v->push(Input{Input::Kind::Close});
            return true;
        }
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        if (o == v->top.data() && v->top->isVisible() && !v->syncing) {
            const QRect g = v->top->geometry();
            Placement p{v->du.to_du_x(g.x()), v->du.to_du_y(g.y()), v->du.to_du_x(g.width()), v->du.to_du_y(g.height())};
            // Compared in dialog units, so a move too small to change them is not reported: with
            // base_x 6, 100 px and 101 px both give 67. This also filters the repeated events of
            // one move.
            if (!(p == v->reported)) {
                v->reported = p;
                // The text carries x, y, width and height in dialog units, separated by commas.
                v->push(Input{Input::Kind::Move, {},
                              std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.width) + "," +
                                  std::to_string(p.height)});
            }
        }
        return false;
    default:
        return false;
    }
}

class Builder {
public:
    // The snapshot is held by reference and must outlive the builder, which is why a Builder is
    // made, used and dropped within one call on the GUI thread.
    Builder(std::shared_ptr<View> v, const Snapshot& s) : v_(std::move(v)), s_(s) {}

    void build() {
        View& v = *v_;
        // The font and its dialog units come first, because every size and margin set in fill()
        // and make() is computed from them.
        v.font = window_font(q(s_.font_name), s_.font_size);
        v.du = DialogUnits::of(v.font);
        auto* top = new QWidget(nullptr, Qt::Window);
        v.top = top;
        top->setFont(v.font);
        top->setAttribute(Qt::WA_DeleteOnClose, false);
        // The watcher is a child of the top widget, so it goes with the window and is made anew
        // when the window is built again. It has to exist before fill(), which registers controls
        // with it.
        watcher_ = new Watcher(v_, top);
        top->installEventFilter(watcher_);
        fill(top, "", true);
        // A window of pictures and their captions alone (the splash) has no frame.
        const bool picture_only = std::all_of(s_.controls.begin(), s_.controls.end(), [](const Control& c) {
            return c.kind == ControlKind::Image || c.kind == ControlKind::Prompt;
        });
        // all_of is true for an empty list, so a window without controls is excluded by hand and
        // keeps its frame. The flags are set before the window is shown, as changing them hides
        // it.
        if (picture_only && !s_.controls.empty()) top->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
        // The focus the person moves: Selected for the control that took it.
        std::weak_ptr<View> wv = v_;
        Watcher* watcher = watcher_;
        // The signal belongs to the whole application, so this runs for focus changes in other
        // windows too; those find no name here. With top as context the connection ends when the
        // window is deleted.
        QObject::connect(qApp, &QApplication::focusChanged, top, [wv, watcher](QWidget*, QWidget* now) {
            auto view = wv.lock();
            if (!view || view->syncing || view->closed || !now) return;
            // Qt may give the focus to an inner part of a control, so the search climbs to the
            // nearest ancestor with a control name.
            for (QObject* o = now; o; o = o->parent()) {
                auto it = watcher->names.find(o);
                if (it == watcher->names.end()) continue;
                if (!same_name(it->second, view->applied.focus)) {
                    // Noted at once so that the next apply compares against where the focus really
                    // is. If the window accepts the move, nothing is set again; if it keeps its
                    // old focus, apply sees a difference and moves it back.
                    view->applied.focus = it->second;
                    view->push(Input{Input::Kind::Focus, it->second});
                }
                return;
            }
        });
    }

private:
    View& v() { return *v_; }
    int px_x(int du) { return v().du.x(du); }
    int px_y(int du) { return v().du.y(du); }

    void watch(QWidget* w, const std::string& name) {
        // Registers both directions: widget to name for events, and lower-case name to widget for
        // applying state. A control not registered here is neither updated nor heard.
        watcher_->names[w] = name;
        w->installEventFilter(watcher_);
        v().widgets[lower(name)] = w;
    }

    std::vector<const Control*> kids(const std::string& parent) {
        // Pointers into the snapshot, in window order. An empty parent name gives the controls
        // lying directly in the window.
        std::vector<const Control*> out;
        for (const auto& c : s_.controls)
            if (same_name(c.parent, parent)) out.push_back(&c);
        return out;
    }

    void size(QWidget* w, const Control& c) {
        // A size of 0 or less leaves that direction to the layout.
        if (c.width > 0) w->setFixedWidth(px_x(c.width));
        if (c.height > 0) w->setFixedHeight(px_y(c.height));
    }

    // The controls lying in `parent`, in window order, into `host`.
    void fill(QWidget* host, const std::string& parent, bool window_level) {
        // Lays the controls out in a grid of two columns, prompts on the left and fields on the
        // right, with most other controls across both. make() calls back into fill() for boxes and
        // tab pages, so nesting follows the parent names.
        auto list = kids(parent);
        bool picture_only = window_level;
        for (const Control* c : list)
            if (c->kind != ControlKind::Image && c->kind != ControlKind::Prompt) picture_only = false;
        auto* outer = new QVBoxLayout(host);
        if (picture_only) {
            outer->setContentsMargins(0, 0, 0, 0);
            outer->setSpacing(0);
        } else {
            outer->setContentsMargins(px_x(7), px_y(7), px_x(7), px_y(7));
            outer->setSpacing(px_y(4));
        }
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(px_x(4));
        grid->setVerticalSpacing(px_y(3));
        outer->addLayout(grid);
        int row = 0;
        std::vector<QWidget*> bottom;
        QHBoxLayout* buttons = nullptr;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Control& c = *list[i];
            // Tabs are made by their Sheet in make(), and radio buttons are made inside the box
            // that is their parent.
            if (c.kind == ControlKind::Tab || (c.kind == ControlKind::Radio && parent.empty())) continue;
            // Buttons lying directly in the window are collected and put in one row at the bottom
            // right after the grid; those inside a box stay where they come.
            if (window_level && c.kind == ControlKind::Button) {
                bottom.push_back(make(c, host));
                continue;
            }
            // Consecutive buttons share a row, and a control of another kind ends that row.
            if (c.kind != ControlKind::Button) buttons = nullptr;
            // A control with a position of its own is placed by hand and takes no grid cell, so
            // the layout neither moves it nor reserves room for it. For a picture, x only asks for
            // centring in the grid.
            if ((c.x > 0 || c.y > 0) && c.kind != ControlKind::Image) {
                QWidget* w = make(c, host);
                w->setGeometry(px_x(c.x), px_y(c.y), c.width > 0 ? px_x(c.width) : w->sizeHint().width(),
                               c.height > 0 ? px_y(c.height) : w->sizeHint().height());
                continue;
            }
            if (c.kind == ControlKind::Image) {
                QWidget* w = make(c, host);
                // Prompts after a picture are its captions, drawn on it.
                std::vector<const Control*> captions;
                while (i + 1 < list.size() && list[i + 1]->kind == ControlKind::Prompt) captions.push_back(list[++i]);
                if (!captions.empty()) caption(static_cast<QLabel*>(w), c, captions);
                grid->addWidget(w, row++, 0, 1, 2, c.x > 0 ? Qt::AlignHCenter : Qt::Alignment());
                continue;
            }
            if (c.kind == ControlKind::Prompt && i + 1 < list.size() && is_field_kind(list[i + 1]->kind) &&
                list[i + 1]->x == 0 && list[i + 1]->y == 0) {
                auto* label = static_cast<QLabel*>(make(c, host));
                // Advancing i here keeps the loop from placing the field a second time; below,
                // list[i] is therefore the field and not the prompt.
                QWidget* field = make(*list[++i], host);
                label->setBuddy(field);
                // make() has set the text without its mark. With a field as buddy the raw caption
                // is used, so that "&" becomes a working access key. apply_control makes the same
                // distinction by asking for the buddy.
                label->setText(q(c.text));
                // Beside a text of several lines the prompt stands at its first line.
                grid->addWidget(label, row, 0, list[i]->kind == ControlKind::Text ? Qt::AlignTop : Qt::Alignment());
                grid->addWidget(field, row++, 1);
                continue;
            }
            if (c.kind == ControlKind::Button) {
                if (!buttons) {
                    buttons = new QHBoxLayout;
                    grid->addLayout(buttons, row++, 0, 1, 2);
                }
                buttons->addWidget(make(c, host));
                continue;
            }
            grid->addWidget(make(c, host), row++, 0, 1, 2);
        }
        // Extra width goes to the fields, while the prompts keep their natural width.
        grid->setColumnStretch(1, 1);
        if (!bottom.empty()) {
            auto* b = new QHBoxLayout;
            b->addStretch(1);
            for (QWidget* w : bottom) b->addWidget(w);
            outer->addLayout(b);
        }
        // Takes up the spare height, so that the rows stay together at the top when the window is
        // taller than its contents.
        if (!picture_only) outer->addStretch(1);
    }

    void caption(QLabel* picture, const Control& image, const std::vector<const Control*>& captions) {
        // The layout sits on the picture's own label, so the captions are drawn over it.
        auto* lay = new QVBoxLayout(picture);
        const int h = picture->pixmap().isNull() ? px_y(80) : picture->pixmap().height();
        // The captions start two fifths down: 80 px for a picture 200 px high. A missing picture
        // counts as 80 dialog units.
        lay->setContentsMargins(px_x(8), h * 2 / 5, px_x(8), px_y(6));
        lay->setSpacing(0);
        const int right_edge = image.width > 0 ? image.width : v().du.to_du_x(picture->sizeHint().width());
        for (const Control* c : captions) {
            auto* l = static_cast<QLabel*>(make(*c, picture));
            l->setAttribute(Qt::WA_TranslucentBackground);
            // A caption is as wide as its text in its own font; its place says the side.
            l->setMinimumWidth(0);
            l->setMaximumWidth(QWIDGETSIZE_MAX);
            // A caption counts as right-aligned when it ends at the picture's right edge, within
            // one unit: x 120 and width 80 in a picture 200 wide gives 200 >= 199. Otherwise x
            // becomes an indent.
            const bool right = c->x > 0 && c->x + c->width >= right_edge - 1;
            l->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
            if (!right && c->x > 0) l->setIndent(px_x(c->x));
            lay->addWidget(l);
        }
        lay->addStretch(1);
    }

    // Makes the widget of one control, connects its signals and registers it. Values, check marks,
    // colours and the enabled state are left to apply_control, which runs on every control after
    // building. The handlers keep the view weakly and the control by name, not by pointer, since
    // the snapshot used here is gone when they run.
    QWidget* make(const Control& c, QWidget* host) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Prompt: w = new QLabel(plain(c.text), host); break;
        case ControlKind::Entry: {
            auto* e = new QLineEdit(host);
            if (int lim = c.text_limit(); lim > 0) {
                e->setMaxLength(lim);
                // Four horizontal units are one average character, so a limit of 10 gives 48
                // units. Limits below 6 are widened to 6, and 240 units is the most.
                e->setMinimumWidth(std::min(px_x(4 * std::max(lim, 6) + 8), px_x(240)));
            }
            if (c.numeric_picture()) e->setAlignment(Qt::AlignRight);
            const std::string name = c.name;
            std::weak_ptr<View> wv = v_;
            // textEdited comes from the person's typing and not from setText, so syncing need not
            // be tested here.
            QObject::connect(e, &QLineEdit::textEdited, e, [wv, name] {
                if (auto v = wv.lock()) v->dirty[lower(name)] = true;
            });
            w = e;
            break;
        }
        case ControlKind::Text: {
            auto* t = new QPlainTextEdit(host);
            t->setFixedHeight(px_y(c.height > 0 ? c.height : 36));
            const std::string name = c.name;
            std::weak_ptr<View> wv = v_;
            // Unlike textEdited, this signal also follows setPlainText, so changes made by apply
            // must be told apart by syncing.
            QObject::connect(t, &QPlainTextEdit::textChanged, t, [wv, name] {
                if (auto v = wv.lock(); v && !v->syncing) v->dirty[lower(name)] = true;
            });
            w = t;
            break;
        }
        case ControlKind::Check: {
            auto* b = new QCheckBox(q(c.text), host);
            press_on_click(b, c.name);
            w = b;
            break;
        }
        case ControlKind::Option:
        case ControlKind::Group: {
            auto* g = new QGroupBox(plain(c.text), host);
            fill(g, c.name, false);
            w = g;
            break;
        }
        case ControlKind::Radio: {
            auto* r = new QRadioButton(q(c.text), host);
            // The window's value decides which button is on. In an exclusive group Qt would refuse
            // to turn off the checked button, and apply_control sets each one separately.
            r->setAutoExclusive(false);
            press_on_click(r, c.name);
            w = r;
            break;
        }
        case ControlKind::Spin: {
            auto* s = new QDoubleSpinBox(host);
            // Step 1 from a low of 0 shows no decimals; step 0.5 shows two.
            const bool whole = std::floor(c.step) == c.step && std::floor(c.low) == c.low;
            s->setDecimals(whole ? 0 : 2);
            s->setSingleStep(c.step > 0 ? c.step : 1);
            // Limits count only when high is above low; equal limits, such as both 0, leave the
            // field practically open.
            if (c.high > c.low) s->setRange(c.low, c.high);
            else s->setRange(-1e9, 1e9);
            // Keeps valueChanged from firing for each digit while a number is being typed.
            s->setKeyboardTracking(false);
            const std::string name = c.name;
            std::weak_ptr<View> wv = v_;
            QObject::connect(s, &QDoubleSpinBox::valueChanged, s, [wv, name] {
                if (auto v = wv.lock(); v && !v->syncing) v->dirty[lower(name)] = true;
            });
            QObject::connect(s, &QDoubleSpinBox::editingFinished, s, [wv, name] {
                if (auto v = wv.lock(); v && !v->syncing) commit(*v, name);
            });
            w = s;
            break;
        }
        case ControlKind::List: w = list(c, host); break;
        case ControlKind::DropList: {
            auto* d = new QComboBox(host);
            const std::string name = c.name;
            std::weak_ptr<View> wv = v_;
            // activated comes only when the person picks an item, not when the index is set by
            // code. Qt counts from 0, the window's rows from 1.
            QObject::connect(d, &QComboBox::activated, d, [wv, name](int i) {
                if (auto v = wv.lock(); v && !v->syncing) act(*v, Input{Input::Kind::Select, name, {}, i + 1});
            });
            w = d;
            break;
        }
        case ControlKind::Sheet: {
            auto* t = new QTabWidget(host);
            for (const Control* tab : kids(c.name)) {
                if (tab->kind != ControlKind::Tab) continue;
                auto* page = new QWidget;
                // Pages are filled and registered here without passing through make(). Their order
                // in the sheet gives the page number that Select reports.
                fill(page, tab->name, false);
                t->addTab(page, q(tab->text));
                watcher_->names[page] = tab->name;
                v().widgets[lower(tab->name)] = page;
            }
            const std::string name = c.name;
            std::weak_ptr<View> wv = v_;
            // Connected after the pages are added, because adding the first one already changes
            // the current tab. An index of -1 means there is no tab.
            QObject::connect(t, &QTabWidget::currentChanged, t, [wv, name](int i) {
                if (auto v = wv.lock(); v && !v->syncing && i >= 0) act(*v, Input{Input::Kind::Select, name, {}, i + 1});
            });
            w = t;
            break;
        }
        case ControlKind::Button: {
            auto* b = new QPushButton(q(c.text), host);
            b->setAutoDefault(false);
            if (!c.icon.empty()) {
                QPixmap p = picture(c.icon);
                if (!p.isNull()) b->setIcon(QIcon(p));
            }
            press_on_click(b, c.name);
            w = b;
            break;
        }
        case ControlKind::Image: {
            auto* l = new QLabel(host);
            QPixmap p = picture(c.image);
            // Only the width is taken from the control; the height follows from the picture's
            // proportions. For this reason size() is not called for pictures at the end of make().
            if (!p.isNull() && c.width > 0) p = p.scaledToWidth(px_x(c.width), Qt::SmoothTransformation);
            if (!p.isNull()) {
                l->setPixmap(p);
                l->setFixedSize(p.size());
            } else {
                // A missing picture keeps its place, so that the window keeps its shape.
                l->setFrameShape(QFrame::Box);
                l->setText(q(c.image));
                l->setAlignment(Qt::AlignCenter);
                size(l, c);
            }
            w = l;
            break;
        }
        case ControlKind::Panel: {
            auto* p = new QLabel(plain(c.text), host);
            p->setAutoFillBackground(true);
            p->setFrameShape(QFrame::Panel);
            p->setFrameShadow(QFrame::Sunken);
            p->setMinimumSize(px_x(20), px_y(12));
            w = p;
            break;
        }
        case ControlKind::Toolbar: {
            auto* bar = new QFrame(host);
            auto* lay = new QHBoxLayout(bar);
            lay->setContentsMargins(0, 0, 0, 0);
            // Children of a toolbar go in one row in window order, outside the grid rules of
            // fill().
            for (const Control* k : kids(c.name)) lay->addWidget(make(*k, bar));
            lay->addStretch(1);
            w = bar;
            break;
        }
        case ControlKind::Tab: w = new QWidget(host); break;
        }
        if (c.kind != ControlKind::Image) size(w, c);
        watch(w, c.name);
        return w;
    }

    void press_on_click(QAbstractButton* b, const std::string& name) {
        std::weak_ptr<View> wv = v_;
        // clicked follows a click or key press, not setChecked. A check box has by then already
        // flipped on screen; apply_control later sets it to what the window decided.
        QObject::connect(b, &QAbstractButton::clicked, b, [wv, name] {
            if (auto v = wv.lock(); v && !v->syncing) act(*v, Input{Input::Kind::Press, name});
        });
    }

    QWidget* list(const Control& c, QWidget* host) {
        auto* t = new QTreeWidget(host);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setAllColumnsShowFocus(true);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->header()->setSectionsClickable(true);
        t->header()->setStretchLastSection(false);
        t->header()->setContextMenuPolicy(Qt::CustomContextMenu);
        const QFontMetrics fm(v().font);
        // Without a given height the list makes room for its rows within bounds: 3 rows give 6, 40
        // rows give 12. With a given height this is 0 and size() fixes it instead.
        const int shown_rows = c.height > 0 ? 0 : std::clamp(c.row_count(), 6, 12);
        if (shown_rows) t->setMinimumHeight(fm.height() * (shown_rows + 2) + 8);
        if (c.width <= 0 && !c.columns.empty()) {
            // Every column in sight, as wide as its characters (fill_list sets the same).
            int all = 0;
            for (const auto& col : c.columns) all += column_px(fm, col.width);
            // Adds the frame and the vertical scroll bar to the columns, so that the bar does not
            // cover the last one. Very wide lists stop at 600 units and scroll.
            t->setMinimumWidth(std::min(all + t->frameWidth() * 2 + t->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4,
                                        px_x(600)));
        }
        const std::string name = c.name;
        std::weak_ptr<View> wv = v_;
        QObject::connect(t, &QTreeWidget::currentItemChanged, t, [wv, name, t](QTreeWidgetItem* now) {
            auto v = wv.lock();
            // fill_list and setCurrentItem change the current row as well; syncing keeps those
            // changes from coming back as choices of the person. Without a current item there is
            // no row to report.
            if (!v || v->syncing || !now) return;
            act(*v, Input{Input::Kind::Select, name, {}, t->indexOfTopLevelItem(now) + 1});
        });
        QObject::connect(t, &QTreeWidget::itemActivated, t, [wv, name] {
            if (auto v = wv.lock(); v && !v->syncing) act(*v, Input{Input::Kind::Press, name});
        });
        QObject::connect(t, &QTreeWidget::itemChanged, t, [wv, name, t](QTreeWidgetItem* item) {
            auto v = wv.lock();
            if (!v || v->syncing) return;
            const Control* m = v->applied.find(name);
            const int n = t->indexOfTopLevelItem(item) + 1;
            // itemChanged is sent for a change of text or colour too, so a Mark goes out only if
            // the check box differs from the marks last applied.
            if (m && m->multi && (item->checkState(0) == Qt::Checked) != (m->marks.count(n) > 0))
                v->push(Input{Input::Kind::Mark, name, {}, n});
        });
        QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [wv, name](int i) {
            if (auto v = wv.lock(); v && !v->syncing) act(*v, Input{Input::Kind::Header, name, {}, i + 1});
        });
        QObject::connect(t->header(), &QHeaderView::customContextMenuRequested, t, [wv, name, t](const QPoint& p) {
            // logicalIndexAt gives -1 beside the columns, so a right click there is reported as
            // column 0.
            if (auto v = wv.lock(); v && !v->syncing)
                act(*v, Input{Input::Kind::Header, name, "right", t->header()->logicalIndexAt(p) + 1});
        });
        return t;
    }

    std::shared_ptr<View> v_;
    const Snapshot& s_;
    Watcher* watcher_ = nullptr;
};

// --- bringing the widgets to the model's state ------------------------------------------

void set_colours(QWidget* w, const Colours& c, bool field) {
    // A field paints with the palette's Base and Text, other widgets with Window and WindowText;
    // colours set on the wrong pair would not show. Where the text or background colour is
    // negative, the application's own is put back, so a colour the window gives up disappears
    // again.
    QPalette p = w->palette();
    const QPalette base = QApplication::palette();
    p.setColor(field ? QPalette::Text : QPalette::WindowText,
               c.text >= 0 ? colour(c.text) : base.color(field ? QPalette::Text : QPalette::WindowText));
    p.setColor(QPalette::ButtonText, c.text >= 0 ? colour(c.text) : base.color(QPalette::ButtonText));
    if (c.background >= 0) p.setColor(field ? QPalette::Base : QPalette::Window, colour(c.background));
    else p.setColor(field ? QPalette::Base : QPalette::Window, base.color(field ? QPalette::Base : QPalette::Window));
    if (c.selected_background >= 0) p.setColor(QPalette::Highlight, colour(c.selected_background));
    if (c.selected_text >= 0) p.setColor(QPalette::HighlightedText, colour(c.selected_text));
    w->setPalette(p);
}

void fill_list(QTreeWidget* t, const Control& c) {
    // Clearing and filling emit selection and item signals, so this must run while syncing is set,
    // as it is under apply.
    t->clear();
    QStringList headers;
    for (const auto& col : c.columns) headers << q(col.header);
    // A list without columns still needs one to show field 1 of its rows; its header stays hidden,
    // as no caption is set.
    if (headers.isEmpty()) headers << QString();
    t->setColumnCount(static_cast<int>(headers.size()));
    t->setHeaderLabels(headers);
    const bool any_header = std::any_of(c.columns.begin(), c.columns.end(), [](const Column& k) { return !k.header.empty(); });
    t->setHeaderHidden(!any_header);
    const QFontMetrics fm(t->font());
    for (int i = 0; i < static_cast<int>(c.columns.size()); ++i) t->setColumnWidth(i, column_px(fm, c.columns[i].width));
    int n = 0;
    for (const auto& r : c.rows) {
        ++n;
        auto* item = new QTreeWidgetItem;
        if (c.columns.empty()) item->setText(0, q(r.field(1)));
        for (int i = 0; i < static_cast<int>(c.columns.size()); ++i) {
            item->setText(i, q(r.field(c.columns[i].field)));
            if (c.columns[i].right) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
            if (r.colours.text >= 0) item->setForeground(i, colour(r.colours.text));
            if (r.colours.background >= 0) item->setBackground(i, colour(r.colours.background));
        }
        // Marks hold row numbers counted from 1, which is why n is raised before use. The check
        // box sits in the first column.
        if (c.multi) item->setCheckState(0, c.marks.count(n) ? Qt::Checked : Qt::Unchecked);
        t->addTopLevelItem(item);
    }
}

void apply_control(View& v, const Control& c, const Control* was) {
    QWidget* w = v.widget(c.name);
    if (!w) return;
    const bool all = was == nullptr;
    // Compares one member of the new and the old state. Without an old state everything counts as
    // changed, so a newly built widget gets all its properties.
    auto changed = [&](auto member) { return all || c.*member != was->*member; };

    if (c.kind == ControlKind::Tab) {
        // The caption, state and visibility of a tab belong to the tab bar of its sheet, so they
        // are set through the sheet and not on the page.
        auto* sheet = qobject_cast<QTabWidget*>(v.widget(c.parent));
        const int i = sheet ? sheet->indexOf(w) : -1;
        if (i >= 0) {
            if (changed(&Control::text)) sheet->setTabText(i, q(c.text));
            if (changed(&Control::enabled)) sheet->setTabEnabled(i, c.enabled);
            if (changed(&Control::hidden)) sheet->setTabVisible(i, !c.hidden);
            if (changed(&Control::hint)) sheet->setTabToolTip(i, q(c.hint));
        }
        return;
    }
    if (changed(&Control::enabled)) w->setEnabled(c.enabled);
    if (changed(&Control::hidden)) w->setVisible(!c.hidden);
    if (changed(&Control::hint)) w->setToolTip(q(c.hint));
    if (changed(&Control::font) && (!c.font.name.empty() || c.font.size > 0 || c.font.style > 0))
        w->setFont(window_font(q(c.font.name.empty() ? v.applied.font_name : c.font.name), c.font.size, c.font.style));
    const bool field = c.kind == ControlKind::Entry || c.kind == ControlKind::Text || c.kind == ControlKind::Spin ||
                       c.kind == ControlKind::List || c.kind == ControlKind::DropList;
    // On a new widget, colours left at their defaults are skipped, so it keeps the palette of the
    // style.
    if (changed(&Control::colours) && (!all || !(c.colours == Colours{}))) set_colours(w, c.colours, field);

    const auto dirty = v.dirty.find(lower(c.name));
    // While typing is pending, the value in the window is older than the field, and writing it
    // back would wipe out what the person is entering.
    const bool typing = dirty != v.dirty.end() && dirty->second;
    switch (c.kind) {
    case ControlKind::Prompt:
        if (changed(&Control::text)) {
            auto* l = static_cast<QLabel*>(w);
            l->setText(l->buddy() ? q(c.text) : plain(c.text));
        }
        break;
    case ControlKind::Entry: {
        auto* e = static_cast<QLineEdit*>(w);
        if (changed(&Control::password)) e->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
        if (changed(&Control::read_only)) e->setReadOnly(c.read_only);
        const QString shown = q(shown_value(c));
        // The text is set only when it differs, because setText moves the cursor and drops the
        // selection.
        if (!typing && (changed(&Control::value) || all) && e->text() != shown) e->setText(shown);
        break;
    }
    case ControlKind::Text: {
        auto* t = static_cast<QPlainTextEdit*>(w);
        if (changed(&Control::read_only)) t->setReadOnly(c.read_only);
        if (!typing && changed(&Control::value) && t->toPlainText() != q(c.value)) t->setPlainText(q(c.value));
        break;
    }
    case ControlKind::Check:
        if (changed(&Control::text)) static_cast<QCheckBox*>(w)->setText(q(c.text));
        // Set on every pass, even without a change in the window: the click has flipped the box on
        // screen, and a window that refused it has an unchanged state.
        static_cast<QCheckBox*>(w)->setChecked(c.checked());
        break;
    case ControlKind::Option:
    case ControlKind::Group:
        if (changed(&Control::text)) static_cast<QGroupBox*>(w)->setTitle(plain(c.text));
        break;
    case ControlKind::Radio: {
        auto* r = static_cast<QRadioButton*>(w);
        if (changed(&Control::text)) r->setText(q(c.text));
        const Control* opt = v.applied.find(c.parent);
        // The value lies in the parent control, so the button's own data does not change when
        // another choice is made. It is therefore worked out on every pass, from v.applied, which
        // already holds the new state.
        r->setChecked(opt && opt->value == c.radio_value);
        break;
    }
    case ControlKind::Spin: {
        auto* s = static_cast<QDoubleSpinBox*>(w);
        if (changed(&Control::read_only)) s->setReadOnly(c.read_only);
        // The tolerance avoids setting the number again for mere rounding differences.
        if (!typing && std::abs(s->value() - c.real()) > 1e-9) s->setValue(c.real());
        break;
    }
    case ControlKind::List: {
        auto* t = static_cast<QTreeWidget*>(w);
        if (all || !same_rows(c.rows, was->rows) || !same_columns(c.columns, was->columns) || c.marks != was->marks)
            fill_list(t, c);
        // A refill has lost the current row, so it is found again here. selected counts from 1; 0
        // gives no item, and so no current row.
        QTreeWidgetItem* want = c.selected >= 1 ? t->topLevelItem(c.selected - 1) : nullptr;
        if (t->currentItem() != want) t->setCurrentItem(want);
        if (want) t->scrollToItem(want);
        break;
    }
    case ControlKind::DropList: {
        auto* d = static_cast<QComboBox*>(w);
        if (all || !same_rows(c.rows, was->rows) || c.from != was->from) {
            d->clear();
            for (const auto& r : c.rows) d->addItem(q(list_item_text(c, r)));
        }
        // Corrects the index after a refill too, since a combo box selects its first item when
        // filled. A selected of 0 becomes -1, which shows nothing chosen.
        if (d->currentIndex() != c.selected - 1) d->setCurrentIndex(c.selected - 1);
        break;
    }
    case ControlKind::Sheet: {
        auto* t = static_cast<QTabWidget*>(w);
        // The sheet's value is the page number from 1; a number outside the existing pages leaves
        // the current one in place.
        const int want = static_cast<int>(c.number()) - 1;
        if (want >= 0 && want < t->count() && t->currentIndex() != want) t->setCurrentIndex(want);
        break;
    }
    case ControlKind::Button:
        if (changed(&Control::text)) static_cast<QPushButton*>(w)->setText(q(c.text));
        break;
    case ControlKind::Panel: {
        if (changed(&Control::text)) static_cast<QLabel*>(w)->setText(plain(c.text));
        break;
    }
    default: break;
    }
}

void apply(View& v, const Snapshot& s) {
    // Setting widgets emits the same signals as the person's actions. Handlers test this flag,
    // without which each update would come back as new input.
    v.syncing = true;
    const bool first = v.applied.controls.empty();
    Snapshot was = std::move(v.applied);
    // Replaced before the controls are gone through, because a radio button looks up its parent's
    // new value there. The old state moves to was for the comparisons.
    v.applied = s;
    if (first || s.title != was.title) {
        v.top->setWindowTitle(q(s.title));
        std::lock_guard l(v.m);
        v.title = s.title;
    }
    // Pairing by index is valid because sync() calls this on existing widgets only when same_shape
    // held, and empties applied before a rebuild.
    for (std::size_t i = 0; i < s.controls.size(); ++i)
        apply_control(v, s.controls[i], first || i >= was.controls.size() ? nullptr : &was.controls[i]);
    // Done after the controls, so that a field enabled in this same pass can take the focus.
    if (first || s.focus != was.focus) {
        if (QWidget* f = v.widget(s.focus); f && f->isEnabled()) f->setFocus(Qt::OtherFocusReason);
    }
    v.syncing = false;
}

void place(View& v, const Snapshot& s) {
    QWidget* top = v.top;
    // Needs the texts and lists already in place, as they decide how much room the contents ask
    // for.
    top->adjustSize();
    QSize size = top->sizeHint().expandedTo(top->minimumSizeHint());
    // The given size is a lower bound: 200 units at base_x 6 are 300 px, but contents needing 320
    // px get 320.
    if (s.placement.width > 0) size.setWidth(std::max(size.width(), v.du.x(s.placement.width)));
    if (s.placement.height > 0) size.setHeight(std::max(size.height(), v.du.y(s.placement.height)));
    top->resize(size);
    // A position of 0, 0 counts as none given, and the window is centred in the free area of the
    // primary screen.
    if (s.placement.x > 0 || s.placement.y > 0) {
        top->move(v.du.x(s.placement.x), v.du.y(s.placement.y));
    } else if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        top->move(a.x() + (a.width() - size.width()) / 2, a.y() + (a.height() - size.height()) / 2);
    }
}

}  // namespace

// --- the backend --------------------------------------------------------------------------

struct QtBackend::Views {
    // Views of this backend's windows.
    std::mutex m;
    // The registry holds the windows of all backends; this list tells the destructor which ones to
    // take down.
    std::vector<std::shared_ptr<View>> mine;
};

std::shared_ptr<QtBackend> QtBackend::start(std::string* why) { return std::shared_ptr<QtBackend>(create(why)); }

// The caller owns the result; start() puts it in a shared pointer. Null, with the reason in why,
// when the GUI thread could not start.
QtBackend* QtBackend::create(std::string* why) {
    Gui* g = Gui::instance(why);
    if (!g) return nullptr;
    auto* b = new QtBackend;
    b->gui_ptr_ = g;
    b->views_ = std::make_unique<Views>();
    b->dialogs_ = std::make_unique<QtDialogs>(*g);
    return b;
}

QtBackend::~QtBackend() {
    if (!views_) return;
    std::vector<std::shared_ptr<View>> left;
    {
        std::lock_guard l(views_->m);
        // The list is taken over under the lock and worked through without it, so the lock is not
        // held while waiting for the GUI thread.
        left.swap(views_->mine);
    }
    for (auto& v : left) {
        // Set first, so that events from the widgets being deleted are no longer reported.
        v->closed = true;
        gui_ptr_->run([&] { delete v->top.data(); });
        std::lock_guard l(Registry::get().m);
        std::erase(Registry::get().views, v);
    }
}

DialogService& QtBackend::dialogs() { return *dialogs_; }

void QtBackend::open(Window& w) {
    auto v = std::make_shared<View>();
    v->model = &w;
    v->owner = std::this_thread::get_id();
    Snapshot s = Snapshot::of(w);
    // Looked up before the new view is registered; afterwards the search would find the new window
    // itself.
    std::shared_ptr<View> under = Registry::get().top_of(v->owner);
    {
        std::lock_guard l(views_->m);
        views_->mine.push_back(v);
    }
    {
        std::lock_guard l(Registry::get().m);
        Registry::get().views.push_back(v);
    }
    // Capturing by reference works because run() waits until the function has finished.
    gui_ptr_->run([&] {
        Builder(v, s).build();
        // A window over another of its thread keeps that one until it closes.
        if (under && under->top) {
            v->top->setParent(under->top, Qt::Window);
            v->top->setWindowModality(Qt::WindowModal);
        }
        apply(*v, s);
        // Comes after apply, because the size depends on the texts and values just set.
        place(*v, s);
        // Showing a window moves it and shifts the focus; none of that is the person's doing, so
        // it is not reported.
        v->syncing = true;
        v->top->show();
        v->top->raise();
        v->top->activateWindow();
        const QRect g = v->top->geometry();
        // Records the starting place, so that a later move event without a real change is
        // recognised as old.
        v->reported = {v->du.to_du_x(g.x()), v->du.to_du_y(g.y()), v->du.to_du_x(g.width()), v->du.to_du_y(g.height())};
        v->syncing = false;
        // Asked for again now that the window is visible. applied.focus already names this
        // control, so no Focus input results.
        if (QWidget* f = v->widget(s.focus); f && f->isEnabled()) f->setFocus(Qt::OtherFocusReason);
        v->shown = true;
    });
}

void QtBackend::close(Window& w) {
    std::shared_ptr<View> v = Registry::get().of(&w);
    if (!v) return;
    // Set before the GUI thread is asked, so that input arriving meanwhile is dropped and top_of
    // passes this window over.
    v->closed = true;
    gui_ptr_->run([&] {
        QWidget* top = v->top;
        if (!top) return;
        // Windows opened over this one live on without it.
        for (QObject* o : top->children())
            if (auto* child = qobject_cast<QWidget*>(o); child && child->isWindow()) {
                const bool shown = child->isVisible();
                child->setParent(nullptr, Qt::Window);
                if (shown) child->show();
            }
        top->hide();
        delete top;
    });
    {
        // The view leaves both lists; the local pointer keeps it alive until this function ends.
        std::lock_guard l(views_->m);
        std::erase(views_->mine, v);
    }
    std::lock_guard l(Registry::get().m);
    std::erase(Registry::get().views, v);
}

void QtBackend::sync(Window& w) {
    std::shared_ptr<View> v = Registry::get().of(&w);
    if (!v) return;
    // Copied on the calling thread, before the work passes to the GUI thread.
    Snapshot s = Snapshot::of(w);
    gui_ptr_->run([&] {
        if (!v->top) return;
        if (!same_shape(v->applied, s)) {
            // Controls came or went: the window is built again where it stands.
            const QRect g = v->top->geometry();
            QWidget* parent = v->top->parentWidget();
            delete v->top.data();
            v->widgets.clear();
            // An empty applied state makes the following apply treat the window as new and set
            // every property of the fresh widgets.
            v->applied = Snapshot{};
            Builder(v, s).build();
            if (parent) {
                v->top->setParent(parent, Qt::Window);
                v->top->setWindowModality(Qt::WindowModal);
            }
            apply(*v, s);
            // The old geometry is restored instead of calling place(), so a window the person has
            // moved or resized stays where it was.
            v->top->setGeometry(g);
            v->top->show();
            return;
        }
        apply(*v, s);
    });
}

void QtBackend::refresh(Window& w) { sync(w); }

std::optional<Input> QtBackend::next_input(Window& w, int wait_ms) {
    std::shared_ptr<View> v = Registry::get().of(&w);
    // A window that is not open answers Close, so that a loop waiting for its input can end.
    if (!v) return Input{Input::Kind::Close};
    // Brings the screen up to date before waiting. It must come before v->m is locked: apply takes
    // that mutex on the GUI thread for the title, and run() waits for it, so holding it here would
    // block both.
    sync(w);
    std::unique_lock l(v->m);
    // One deadline for the whole call: a None input that leads to nothing does not extend the
    // wait. A negative wait counts as 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    for (;;) {
        while (v->inputs.empty()) {
            // Announces that the queue is empty and the program is waiting, for a thread that
            // watches v->cv for it.
            v->waiting = true;
            v->cv.notify_all();
            const bool got = v->cv.wait_until(l, until, [&] { return !v->inputs.empty(); });
            v->waiting = false;
            if (!got) return std::nullopt;
        }
        Input in = std::move(v->inputs.front());
        v->inputs.pop_front();
        // None inputs are settled here and not returned. By now the Type input queued before it
        // has been handed out, so the live window's focus shows whether that field was accepted.
        // If the focus has moved elsewhere, or no default button is usable, the request is dropped
        // and the loop goes on.
        if (in.kind != Input::Kind::None) return in;
        // Enter in a field: the default button, when the window kept the focus there.
        if (in.text == "default" && same_name(w.focus(), in.control))
            for (const auto& c : w.controls())
                if (c->kind == ControlKind::Button && c->is_default && w.usable(*c)) return Input{Input::Kind::Press, c->name};
    }
}

void QtBackend::beep() {
    // Posted without waiting, so the program is not held up by the sound.
    gui_ptr_->post([] { QApplication::beep(); });
    // A beep refuses what the person did: Enter presses nothing after it.
    std::lock_guard l(Registry::get().m);
    // Locks are taken in the order registry, then view. Only windows of the calling thread are
    // touched, and of their inputs only the pending requests for the default button; real keys and
    // clicks stay queued.
    for (auto& v : Registry::get().views) {
        if (v->owner != std::this_thread::get_id()) continue;
        std::lock_guard vl(v->m);
        std::erase_if(v->inputs, [](const Input& in) { return in.kind == Input::Kind::None; });
    }
}

}  // namespace yeb::ui::qt

extern "C" yeb::ui::Backend* yeb_ui_qt_create(char* why, unsigned long why_size) {
    std::string cause;
    yeb::ui::Backend* b = nullptr;
    try {
        b = yeb::ui::qt::QtBackend::create(&cause);
    } catch (const std::exception& e) {
        cause = e.what();
    }
    // The reason is written only on failure and only into a buffer with room. strncpy leaves a
    // text that is too long without its end mark, so the last byte is set by hand.
    if (!b && why && why_size) {
        std::strncpy(why, cause.c_str(), why_size - 1);
        why[why_size - 1] = '\0';
    }
    return b;
}

extern "C" void yeb_ui_qt_shutdown() { yeb::ui::qt::Gui::shutdown(); }
