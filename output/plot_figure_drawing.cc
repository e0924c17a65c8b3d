#include "output/plot_figure_drawing.h"

#include "output/plot_drawing.h"

namespace tavelo {

void drawFigure(const PlotFigure& figure, PlotCanvas& canvas) {
  canvas.fillRectangle({0.0, 0.0, static_cast<double>(figure.width), static_cast<double>(figure.height)},
                       kPlotBackground);
}

}  // namespace tavelo
