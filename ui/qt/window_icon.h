#pragma once

#include <QPixmap>

namespace tavelo::ui {

// Tavelo's icon (resources/tavelo_icon.xpm), 32 by 32 pixels.
QPixmap taveloIconPixmap();

}  // namespace tavelo::ui
