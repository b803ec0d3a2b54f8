/*
 * Finds the picture a window names and loads it as a pixmap. A name made of digits alone goes to
 * system_icon, which draws on the style's standard icons; any other name is compared with the
 * files of each folder from folders(), in order.
 */
#include "ui/qt/images.hpp"

#include <QApplication>
#include <QDir>
#include <QStyle>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace yeb::ui::qt {

namespace {

std::vector<std::filesystem::path> folders() {
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    if (const char* d = std::getenv("YEB_IMAGE_DIR"); d && *d) out.emplace_back(d);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Two levels up from the program: /opt/a/bin/yeb gives /opt/a/share/yeb/images.
    if (!ec) out.push_back(exe.parent_path().parent_path() / "share" / "yeb" / "images");
#ifdef YEB_QT_SOURCE_IMAGES
    out.emplace_back(YEB_QT_SOURCE_IMAGES);
#endif
    return out;
}

// The icons a window names by the desktop's own numbers.
QPixmap system_icon(long id) {
    QStyle::StandardPixmap sp;
    switch (id) {
    case 32513: sp = QStyle::SP_MessageBoxCritical; break;
    case 32514: sp = QStyle::SP_MessageBoxQuestion; break;
    case 32515: sp = QStyle::SP_MessageBoxWarning; break;
    case 32516: sp = QStyle::SP_MessageBoxInformation; break;
    case 32512:
    case 32517: sp = QStyle::SP_ComputerIcon; break;
    default: return {};
    }
    return QApplication::style()->standardIcon(sp).pixmap(32, 32);
}

}  // namespace

QPixmap picture(const std::string& asked) {
    std::string name = asked;
    // The mark is removed before the other tests, so "~" alone counts as an empty name.
    if (!name.empty() && name.front() == '~') name.erase(0, 1);  // a picture of the program's resources
    if (name.empty()) return {};
    if (name.find_first_not_of("0123456789") == std::string::npos) return system_icon(std::stol(name));
    const QString want = QString::fromStdString(name);
    for (const auto& dir : folders()) {
        QDir d(QString::fromStdString(dir.string()));
        if (!d.exists()) continue;
        for (const QString& f : d.entryList(QDir::Files))
            if (f.compare(want, Qt::CaseInsensitive) == 0) {
                QPixmap p(d.filePath(f));
                // A file that matches but cannot be decoded does not end the search; a later
                // folder may hold a readable one.
                if (!p.isNull()) return p;
            }
    }
    return {};
}

}  // namespace yeb::ui::qt
