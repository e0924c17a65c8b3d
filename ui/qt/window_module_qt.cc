// The window module's one export: the table of what it runs and paints with Qt.

#include "ui/qt/qt_entry_points.h"
#include "ui/window_module.h"

extern "C" __attribute__((visibility("default"))) const tavelo::WindowModule* tavelo_window_module() {
  static const tavelo::WindowModule module{
      tavelo::kWindowModuleInterface, tavelo::ui::runQtWindow,      tavelo::ui::prepareQtPngPictures,
      tavelo::ui::writeQtPlotPng,     tavelo::ui::writeQtFigurePng, tavelo::ui::writeQtHeatMapPng,
  };
  return &module;
}
