/*
 * Draws a spectrogram as a heat map while its segments arrive. The maker returned at the end
 * builds one picture for each layout it is given; add then feeds every segment to an accumulator,
 * and finish turns what was gathered into a labelled map and writes it. Since nothing is written
 * before finish, that call has to come after the last add.
 */
#include "app/spectrogram_picture.h"

#include <memory>
#include <span>

#include "base/default_unit.h"
#include "output/heat_map.h"
#include "output/heat_map_accumulator.h"
#include "output/plot_svg.h"
#include "output/spectrogram_writer.h"
#include "ui/png_pictures.h"

namespace tavelo {
namespace {

// What the picture needs of the options (which hold every input's path).
struct PictureSpec {
  std::string path;
  bool png = false;
  double dbRange = 100.0;
  HeatMapSettings settings;
};

class HeatMapPicture final : public SpectrogramPicture {
 public:
  HeatMapPicture(const PictureSpec& spec, const SpectrogramLayout& layout)
      : path_(spec.path),
        png_(spec.png),
        dbRange_(spec.dbRange),
        mode_(layout.mode),
        scaling_(layout.scaling),
        cells_(spec.settings, layout.frequencies) {}

  void add(double time, std::span<const double> values) override { cells_.add(time, values); }

  StepResult finish(const AnalysisSource& source) override {
    HeatMapLabels labels;
    labels.title = source.title;
    const std::string unit = unitOrDefault(source.unit);
    const double reference = source.decibelReference;
    const bool density = scaling_ == Scaling::kDensity;
    // Power densities are per hertz, while the densities of the other modes are per square root of
    // hertz; this flag selects the suffix, the form of the reference and how the map takes its
    // levels.
    const bool power = mode_ == SpectrogramMode::kPsd;
    // "dB re (X V)^2/Hz" or "dB re X V/sqrt(Hz)" with a reference, as the file's column.
    labels.levelTitle = reference > 0.0
                            ? decibelUnit(reference, unit, power) + (density ? (power ? "/Hz" : "/sqrt(Hz)") : "")
                            : "dB re 1 " + spectrogramUnit(mode_, scaling_, unit);
    // Set only when positive, the same condition as for the title above, so the label and the
    // levels use one reference.
    if (reference > 0.0) labels.dbReference = reference;
    labels.power = power;
    labels.dbRange = dbRange_;
    const HeatMap map = buildHeatMap(cells_, labels);
    return outputResult(png_ ? writeHeatMapPng(path_, map) : writeHeatMapSvg(path_, map), path_);
  }

 private:
  std::string path_;
  bool png_;
  double dbRange_;
  SpectrogramMode mode_;
  Scaling scaling_;
  HeatMapAccumulator cells_;
};

}  // namespace

SpectrogramPictureMaker spectrogramPicture(const Options& options, const std::string& path) {
  if (options.plotPath.empty()) return {};
  PictureSpec spec;
  spec.path = path;
  spec.png = options.plotFormat == PlotFormat::png;
  spec.dbRange = options.dbRange;
  spec.settings.width = options.plotWidth;
  spec.settings.height = options.plotHeight;
  spec.settings.logFrequency = options.logFrequency;
  // The settings are captured by value, so the maker outlives the options, and each call starts
  // with an accumulator of its own.
  return [spec](const SpectrogramLayout& layout) -> std::unique_ptr<SpectrogramPicture> {
    return std::make_unique<HeatMapPicture>(spec, layout);
  };
}

}  // namespace tavelo
