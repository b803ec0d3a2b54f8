// Fonts of the windows and the dialog units they give. The windows name Tahoma (8, 12
// and 16 points); a machine without it gets DejaVu Sans Condensed, whose characters are
// about as wide and high, so that layouts in dialog units hold, and so does a window
// naming a font the machine lacks. YEB_QT_FONTS=substitute takes the replacement even
// where Tahoma is installed, so that reference pictures are the same on every machine.
#pragma once

#include <QFont>
#include <QString>

namespace yeb::ui::qt {

// The font a window or control asks for (empty name: Tahoma; 0 points: 8), as installed.
QFont window_font(const QString& name, int points, int weight = 0);
// The family drawn for a family asked for.
QString drawn_family(const QString& name);

// Dialog units of a font: a horizontal unit is a quarter of the average character width,
// a vertical one an eighth of the character height.
struct DialogUnits {
    int base_x = 6, base_y = 13;
    static DialogUnits of(const QFont& f);
    int x(int du) const { return (du * base_x + 2) / 4; }
    int y(int du) const { return (du * base_y + 4) / 8; }
    int to_du_x(int px) const { return base_x ? (px * 4 + base_x / 2) / base_x : 0; }
    int to_du_y(int px) const { return base_y ? (px * 8 + base_y / 2) / base_y : 0; }
};

}  // namespace yeb::ui::qt
