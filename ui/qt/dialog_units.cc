#include "ui/qt/dialog_units.h"

#include <QFontMetrics>

namespace tavelo::ui {
namespace {

// units * base / divisor rounded to the nearest integer, halves away from zero.
int scale(int units, int base, int divisor) {
  const long long product = static_cast<long long>(units) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

}  // namespace

QFont dialogFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

BaseUnits baseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Half the width of 26 letters, rounded: the average over 52.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

int pixelsAcross(int units, BaseUnits base) { return scale(units, base.width, 4); }
int pixelsDown(int units, BaseUnits base) { return scale(units, base.height, 8); }

QRect controlRect(const resources::Control& control, BaseUnits base) {
  return {pixelsAcross(control.x, base), pixelsDown(control.y, base), pixelsAcross(control.width, base),
          pixelsDown(control.height, base)};
}

}  // namespace tavelo::ui
