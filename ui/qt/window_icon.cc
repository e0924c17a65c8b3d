/*
 * Parses the icon's XPM data into a new pixmap at each call.
 */
#include "ui/qt/window_icon.h"

#include "resources/icon.h"

namespace tavelo::ui {

QPixmap taveloIconPixmap() { return QPixmap(resources::iconXpm().data()); }

}  // namespace tavelo::ui
