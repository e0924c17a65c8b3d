#include "output/plot_figure.h"

#include <algorithm>

namespace tavelo {

double figureScale(int width, int height) { return std::max(1.0, std::min(width / 1200.0, height / 700.0)); }

// A first cut that lays out nothing yet: the picture's size and title only.
PlotFigure buildTracesFigure(const PlotTraces& traces, const PlotSettings& settings) {
  PlotFigure figure;
  figure.width = std::max(settings.width, 1);
  figure.height = std::max(settings.height, 1);
  figure.scale = figureScale(figure.width, figure.height);
  figure.title = traces.title;
  return figure;
}

PlotFigure buildCoherenceFigure(const PlotTraces& traces, const PlotSettings& settings) {
  return buildTracesFigure(traces, settings);
}

PlotFigure buildBodeFigure(const BodeTraces& traces, const PlotSettings& settings) {
  PlotTraces none;
  none.title = traces.title;
  return buildTracesFigure(none, settings);
}

const PlotPanel* panelAt(const PlotFigure& figure, double x, double y) {
  for (const PlotPanel& panel : figure.panels)
    if (panel.area.contains(x, y)) return &panel;
  return nullptr;
}

std::string figureReadout(const PlotFigure&, double, double) { return ""; }

}  // namespace tavelo
