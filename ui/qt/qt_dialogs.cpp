/*
 * Turns each request of the dialog service into a Qt dialog built on the GUI thread, while the
 * thread that asked sleeps on a future. A method passes its building code to shown_and_answered,
 * which finds the parent window and shares one Answer between both threads; the dialog's closing
 * handler fills in the caller's request and then gives the answer. That order matters: giving the
 * answer wakes the caller, whose request may be gone a moment later. A call from the GUI thread
 * itself would hang, as it would block the loop that has to answer.
 */
#include "ui/qt/qt_dialogs.hpp"

#include <QColorDialog>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <future>
#include <map>
#include <memory>
#include <thread>

#include "platform/ui/model_dialogs.hpp"
#include "ui/qt/gui.hpp"
#include "ui/qt/views.hpp"

namespace yeb::ui::qt {

namespace {

// The lowest byte is red: 0x302010 gives red 0x10, green 0x20, blue 0x30. Bits above the third
// byte are ignored.
QColor colour(std::int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
std::int32_t rgb_of(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// "INI|*.INI;*.CFG|All|*.*" becomes "INI (*.INI *.CFG);;All (*.*)": Qt wants blanks between the
// patterns of one entry and two semicolons between entries.
QString filters(const std::string& filter) {
    QStringList out;
    for (const auto& f : parse_filter(filter)) {
        QStringList pats;
        for (const auto& p : f.patterns) pats << QString::fromStdString(p);
        out << QString::fromStdString(f.name) + " (" + pats.join(' ') + ")";
    }
    return out.join(QStringLiteral(";;"));
}

// A dialog is opened on the GUI thread and answered there, without a loop of its own:
// the GUI thread goes back to its loop and keeps serving every other window, while the
// calling thread waits here for the answer. The first answer counts.
template <class T>
struct Answer {
    std::promise<T> promise;
    bool given = false;  // GUI thread only
    void give(T v) {
        // A promise takes one value; setting it a second time would throw on the GUI thread.
        if (given) return;
        given = true;
        promise.set_value(std::move(v));
    }
};

template <class T>
T shown_and_answered(Gui& gui, const std::function<void(QWidget* parent, const std::shared_ptr<Answer<T>>&)>& open) {
    auto answer = std::make_shared<Answer<T>>();
    std::future<T> got = answer->promise.get_future();
    // Looked up before the hop to the GUI thread, since inside the lambda this_thread would name
    // the GUI thread and find the wrong window.
    auto owner = Registry::get().top_of(std::this_thread::get_id());
    // run returns once the dialog is built and shown, so the lambda may borrow locals; the answer
    // is waited for separately. With no open window of this thread the dialog gets no parent.
    gui.run([&] { open(owner && !owner->closed ? owner->top.data() : nullptr, answer); });
    return got.get();
}

// Window modality holds the parent's windows and leaves those of other threads usable. show()
// returns at once, where exec() would nest a loop inside the GUI thread's own.
void open_over(QDialog* d) {
    if (d->parentWidget()) d->setWindowModality(Qt::WindowModal);
    d->show();
}

// The path a file dialog gave into `out`; our own dialog, the same on every desktop.
void answer_path(QFileDialog* d, std::string& out, const std::shared_ptr<Answer<bool>>& answer) {
    d->setOption(QFileDialog::DontUseNativeDialog);
    QObject::connect(d, &QDialog::finished, d, [d, &out, answer](int result) {
        if (answer->given) return;  // `out` is the caller's, who has gone on
        // Accepting with nothing selected counts as a cancel, and `out` keeps what it held.
        const bool chosen = result == QDialog::Accepted && !d->selectedFiles().isEmpty();
        if (chosen) out = d->selectedFiles().front().toStdString();
        // The dialog is still sending the signal handled here, so it may be deleted only once
        // control is back in the loop.
        d->deleteLater();
        answer->give(chosen);
    });
    open_over(d);
}

}  // namespace

unsigned QtDialogs::message_box(const MessageBoxRequest& r) {
    return shown_and_answered<unsigned>(gui_, [&](QWidget* parent, const std::shared_ptr<Answer<unsigned>>& answer) {
        auto* box = new QMessageBox(parent);
        box->setWindowTitle(QString::fromStdString(r.caption));
        QStringList lines;
        for (const auto& l : split_lines(r.text)) lines << QString::fromStdString(l);
        box->setText(lines.join('\n'));
        switch (r.icon) {
        case Icon::Information: box->setIcon(QMessageBox::Information); break;
        case Icon::Warning: box->setIcon(QMessageBox::Warning); break;
        case Icon::Stop: box->setIcon(QMessageBox::Critical); break;
        case Icon::Question: box->setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        static const std::pair<unsigned, QMessageBox::ButtonRole> roles[] = {
            {button::Ok, QMessageBox::AcceptRole},    {button::Yes, QMessageBox::YesRole},
            {button::No, QMessageBox::NoRole},        {button::Abort, QMessageBox::RejectRole},
            {button::Retry, QMessageBox::AcceptRole}, {button::Ignore, QMessageBox::AcceptRole},
            {button::Cancel, QMessageBox::RejectRole}};
        // Shared with the closing handler, which runs long after this lambda has returned.
        auto made = std::make_shared<std::map<QAbstractButton*, unsigned>>();
        // A request without buttons still gets Ok, so that the box can be answered.
        const unsigned mask = r.buttons ? r.buttons : button::Ok;
        const unsigned def = default_answer(r);
        for (auto [b, role] : roles) {
            if (!(mask & b)) continue;
            QPushButton* pb = box->addButton(QString::fromUtf8(button_text(b)), role);
            (*made)[pb] = b;
            if (b == def) box->setDefaultButton(pb);
        }
        // Esc answers Cancel, else No, else the only button.
        for (unsigned esc : {button::Cancel, button::No, button::Ok})
            for (auto& [pb, b] : *made)
                if (b == esc && !box->escapeButton()) box->setEscapeButton(pb);
        QObject::connect(box, &QDialog::finished, box, [box, made, def, answer] {
            // Closing the box without a button leaves clickedButton() null or unlisted; the
            // default is answered then.
            auto it = made->find(box->clickedButton());
            box->deleteLater();
            answer->give(it == made->end() ? def : it->second);
        });
        open_over(box);
    });
}

bool QtDialogs::choose_colour(ColourRequest& r) {
    return shown_and_answered<bool>(gui_, [&](QWidget* parent, const std::shared_ptr<Answer<bool>>& answer) {
        // Qt keeps the custom colours for the whole process, so they are loaded before the dialog
        // is built and copied back when it closes, even after a cancel.
        if (r.custom)
            for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, colour((*r.custom)[i]));
        auto* d = new QColorDialog(parent);
        d->setOption(QColorDialog::DontUseNativeDialog);
        d->setWindowTitle(QString::fromStdString(r.title));
        d->setCurrentColor((r.flags & colour_flag::RgbInit) ? colour(r.colour) : QColor(Qt::black));
        QObject::connect(d, &QDialog::finished, d, [d, &r, answer](int result) {
            if (answer->given) return;  // `r` is the caller's, who has gone on
            const bool chosen = result == QDialog::Accepted;
            // The colour itself changes only on acceptance.
            if (chosen) r.colour = rgb_of(d->selectedColor());
            if (r.custom)
                for (int i = 0; i < 16; ++i) (*r.custom)[i] = rgb_of(QColorDialog::customColor(i));
            d->deleteLater();
            answer->give(chosen);
        });
        open_over(d);
    });
}

bool QtDialogs::choose_file(FileRequest& r) {
    return shown_and_answered<bool>(gui_, [&](QWidget* parent, const std::shared_ptr<Answer<bool>>& answer) {
        auto* d = new QFileDialog(parent, QString::fromStdString(r.title), QString::fromStdString(r.folder),
                                  filters(r.filter));
        d->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts a name that does not exist yet; opening insists on one existing file.
        d->setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // `r.file` is both the suggestion and the result: a cancel leaves the suggestion in place.
        if (!r.file.empty()) d->selectFile(QString::fromStdString(r.file));
        answer_path(d, r.file, answer);
    });
}

bool QtDialogs::choose_folder(FolderRequest& r) {
    return shown_and_answered<bool>(gui_, [&](QWidget* parent, const std::shared_ptr<Answer<bool>>& answer) {
        auto* d = new QFileDialog(parent, QString::fromStdString(r.title), QString::fromStdString(r.folder));
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
        answer_path(d, r.folder, answer);
    });
}

// Returns the position of the chosen item counted from 1, or 0 when the menu closes without a
// choice. Separators and disabled items use up positions: in {"A", "-", "~B", "C"} choosing C
// answers 4.
int QtDialogs::popup_menu(const std::vector<std::string>& items) {
    return shown_and_answered<int>(gui_, [&](QWidget*, const std::shared_ptr<Answer<int>>& answer) {
        auto* menu = new QMenu;
        auto chosen = std::make_shared<int>(0);
        int n = 0;
        for (const auto& i : items) {
            ++n;
            if (i == "-") {
                menu->addSeparator();
                continue;
            }
            // A leading "~" marks the item as unavailable and is cut from its text.
            const bool off = !i.empty() && i.front() == '~';
            QAction* a = menu->addAction(QString::fromStdString(off ? i.substr(1) : i));
            a->setEnabled(!off);
            // `n` is copied, so each action keeps its own position while the loop counts on.
            QObject::connect(a, &QAction::triggered, menu, [chosen, n] { *chosen = n; });
        }
        // The menu hides before it says which item was chosen: the answer waits a turn.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, chosen, answer] {
            QMetaObject::invokeMethod(menu, [menu, chosen, answer] {
                menu->deleteLater();
                answer->give(*chosen);
            }, Qt::QueuedConnection);
        });
        menu->popup(QCursor::pos());
    });
}

}  // namespace yeb::ui::qt
