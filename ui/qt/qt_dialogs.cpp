#include "ui/qt/qt_dialogs.hpp"

#include <QColorDialog>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <thread>

#include "platform/ui/model_dialogs.hpp"
#include "ui/qt/gui.hpp"
#include "ui/qt/views.hpp"

namespace yeb::ui::qt {

namespace {

QColor colour(std::int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
std::int32_t rgb_of(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Dialogs lie over the calling thread's newest window.
QWidget* over(const std::shared_ptr<View>& o) { return o && !o->closed ? o->top.data() : nullptr; }

// A dialog holds only the windows under it: the windows of other threads go on.
void keep_to_its_window(QDialog& d) {
    if (d.parentWidget()) d.setWindowModality(Qt::WindowModal);
}

QString filters(const std::string& filter) {
    QStringList out;
    for (const auto& f : parse_filter(filter)) {
        QStringList pats;
        for (const auto& p : f.patterns) pats << QString::fromStdString(p);
        out << QString::fromStdString(f.name) + " (" + pats.join(' ') + ")";
    }
    return out.join(QStringLiteral(";;"));
}

// Our own dialog, the same on every desktop; the path chosen into `out`.
bool ask(QFileDialog& d, std::string& out) {
    d.setOption(QFileDialog::DontUseNativeDialog);
    keep_to_its_window(d);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    out = d.selectedFiles().front().toStdString();
    return true;
}

}  // namespace

unsigned QtDialogs::message_box(const MessageBoxRequest& r) {
    auto owner = Registry::get().top_of(std::this_thread::get_id());
    unsigned answer = default_answer(r);
    gui_.run([&] {
        QMessageBox box(over(owner));
        box.setWindowTitle(QString::fromStdString(r.caption));
        QStringList lines;
        for (const auto& l : split_lines(r.text)) lines << QString::fromStdString(l);
        box.setText(lines.join('\n'));
        switch (r.icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        static const std::pair<unsigned, QMessageBox::ButtonRole> roles[] = {
            {button::Ok, QMessageBox::AcceptRole},    {button::Yes, QMessageBox::YesRole},
            {button::No, QMessageBox::NoRole},        {button::Abort, QMessageBox::RejectRole},
            {button::Retry, QMessageBox::AcceptRole}, {button::Ignore, QMessageBox::AcceptRole},
            {button::Cancel, QMessageBox::RejectRole}};
        std::vector<std::pair<QPushButton*, unsigned>> made;
        const unsigned mask = r.buttons ? r.buttons : button::Ok;
        const unsigned def = default_answer(r);
        for (auto [b, role] : roles) {
            if (!(mask & b)) continue;
            QPushButton* pb = box.addButton(QString::fromUtf8(button_text(b)), role);
            made.emplace_back(pb, b);
            if (b == def) box.setDefaultButton(pb);
        }
        // Esc answers Cancel, else No, else the only button.
        for (unsigned esc : {button::Cancel, button::No, button::Ok})
            for (auto& [pb, b] : made)
                if (b == esc && !box.escapeButton()) box.setEscapeButton(pb);
        keep_to_its_window(box);
        box.exec();
        for (auto& [pb, b] : made)
            if (box.clickedButton() == pb) answer = b;
    });
    return answer;
}

bool QtDialogs::choose_colour(ColourRequest& r) {
    auto owner = Registry::get().top_of(std::this_thread::get_id());
    bool chosen = false;
    gui_.run([&] {
        if (r.custom)
            for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, colour((*r.custom)[i]));
        QColorDialog d(over(owner));
        d.setOption(QColorDialog::DontUseNativeDialog);
        d.setWindowTitle(QString::fromStdString(r.title));
        d.setCurrentColor((r.flags & colour_flag::RgbInit) ? colour(r.colour) : QColor(Qt::black));
        keep_to_its_window(d);
        chosen = d.exec() == QDialog::Accepted;
        if (chosen) r.colour = rgb_of(d.selectedColor());
        if (r.custom)
            for (int i = 0; i < 16; ++i) (*r.custom)[i] = rgb_of(QColorDialog::customColor(i));
    });
    return chosen;
}

bool QtDialogs::choose_file(FileRequest& r) {
    auto owner = Registry::get().top_of(std::this_thread::get_id());
    bool chosen = false;
    gui_.run([&] {
        QFileDialog d(over(owner), QString::fromStdString(r.title),
                      QString::fromStdString(r.folder), filters(r.filter));
        d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!r.file.empty()) d.selectFile(QString::fromStdString(r.file));
        chosen = ask(d, r.file);
    });
    return chosen;
}

bool QtDialogs::choose_folder(FolderRequest& r) {
    auto owner = Registry::get().top_of(std::this_thread::get_id());
    bool chosen = false;
    gui_.run([&] {
        QFileDialog d(over(owner), QString::fromStdString(r.title),
                      QString::fromStdString(r.folder));
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        chosen = ask(d, r.folder);
    });
    return chosen;
}

int QtDialogs::popup_menu(const std::vector<std::string>& items) {
    int chosen = 0;
    gui_.run([&] {
        QMenu menu;
        std::vector<QAction*> actions;
        for (const auto& i : items) {
            if (i == "-") {
                actions.push_back(menu.addSeparator());
                continue;
            }
            const bool off = !i.empty() && i.front() == '~';
            QAction* a = menu.addAction(QString::fromStdString(off ? i.substr(1) : i));
            a->setEnabled(!off);
            actions.push_back(a);
        }
        QAction* got = menu.exec(QCursor::pos());
        for (std::size_t n = 0; n < actions.size(); ++n)
            if (got && actions[n] == got) chosen = static_cast<int>(n) + 1;
    });
    return chosen;
}

}  // namespace yeb::ui::qt
