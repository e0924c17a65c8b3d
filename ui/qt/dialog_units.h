#pragma once

// Dialog units to pixels, as dialogs built from templates convert them: a horizontal unit
// is a quarter of the dialog font's average character width, a vertical unit an eighth
// of its height. The font is ours, not the template's, so the layout does not depend on
// the fonts of the desktop.

#include <QFont>
#include <QRect>

#include "resources/dialog_templates.h"

namespace tavelo::ui {

struct BaseUnits {
  int width = 0;   // average character width, pixels
  int height = 0;  // character height, pixels
  friend bool operator==(BaseUnits, BaseUnits) = default;
};

// Every dialog's font: DejaVu Sans at 11 pixels, whose base units are 7 by 13.
QFont dialogFont();

// The average width of the 52 letters A-Z and a-z, rounded to whole pixels, and the
// font's height (ascent plus descent).
BaseUnits baseUnits(const QFont& font);

// One length or coordinate in dialog units to pixels: units * base / 4 across,
// units * base / 8 down, rounded half away from zero.
int pixelsAcross(int units, BaseUnits base);
int pixelsDown(int units, BaseUnits base);

// A control's rectangle in pixels, relative to the dialog's client area.
QRect controlRect(const resources::Control& control, BaseUnits base);

}  // namespace tavelo::ui
