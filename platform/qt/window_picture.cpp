/*
 * Saves a window's grab as an image after five rounds of pending events; QPixmap::save takes the
 * file type from the path's suffix.
 */
#include "platform/qt/window_picture.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace zuv {

void SaveWindowPicture(QWidget* window, const std::string& path) {
    window->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    window->grab().save(QString::fromStdString(path));
    std::printf("%s\n", path.c_str());
}

}  // namespace zuv
