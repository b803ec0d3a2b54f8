/*
 * Turns the font a window asks for into one the machine can draw, and measures it for layout.
 * window_font passes the name through drawn_family, which checks the installed families, and
 * DialogUnits::of then measures the resulting font.
 */
#include "ui/qt/fonts.hpp"

#include <QFontDatabase>
#include <QStringList>
#include <QFontMetrics>

#include <cstdlib>
#include <cstring>

namespace yeb::ui::qt {

namespace {

bool always_substitute() {
    const char* v = std::getenv("YEB_QT_FONTS");
    return v && std::strcmp(v, "substitute") == 0;
}

bool installed(const QString& family) {
    for (const QString& f : QFontDatabase::families())
        if (f.compare(family, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QString drawn_family(const QString& name) {
    const QString asked = name.trimmed().isEmpty() ? QStringLiteral("Tahoma") : name.trimmed();
    const bool tahoma = asked.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0;
    // The switch affects Tahoma only; another family that is installed is returned as it was asked
    // for.
    if (!(tahoma && always_substitute()) && installed(asked)) return asked;
    for (const char* f : {"DejaVu Sans Condensed", "DejaVu Sans"})
        if (installed(QString::fromLatin1(f))) return QString::fromLatin1(f);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont window_font(const QString& name, int points, int weight) {
    QFont f(drawn_family(name));
    f.setPointSize(points > 0 ? points : 8);
    if (weight >= 700) f.setBold(true);
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

DialogUnits DialogUnits::of(const QFont& f) {
    // The average of the 52 letters, rounded, as the desktop toolkit measured it.
    QFontMetrics m(f);
    const int w = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits u;
    // w / 26 is twice the average letter width, so adding 1 and halving rounds it: 338 px gives
    // 13, then 7 for an average of 6.5.
    u.base_x = (w / 26 + 1) / 2;
    u.base_y = m.height();
    if (u.base_x <= 0) u.base_x = 6;
    if (u.base_y <= 0) u.base_y = 13;
    return u;
}

}  // namespace yeb::ui::qt
