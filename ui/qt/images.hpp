// The pictures and icons windows name ("winpustaQZ.bmp", "~aboutQZStart.bmp" with the
// resource mark, a system icon by its number), looked up without regard to case in
// YEB_IMAGE_DIR, then the install folder's share/yeb/images, then the source tree's.
#pragma once

#include <QPixmap>
#include <string>

namespace yeb::ui::qt {

// A null pixmap when the picture is nowhere.
QPixmap picture(const std::string& name);

}  // namespace yeb::ui::qt
