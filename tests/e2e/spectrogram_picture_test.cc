// The spectrogram's heat map end to end: the SVG is well-formed XML, the PNG's brightest
// pixel of every column in a tone burst lies at the burst's frequency, a burst shorter than
// one pixel column still shows, and the pictures do not depend on the thread count.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/heat_map_accumulator.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::runProgram;
using test::taveloBinary;
using test::TempDir;

constexpr double kFs = 8000.0;
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// A minute of low noise with a 2 kHz burst from 10 s to 12 s and a 3 kHz one of 10 ms
// inside the segment centred on 30.004 s alone: about four segments share each pixel
// column, and the short burst is in one of them.
std::string burstsText() {
  std::string text = "T: Bursts\nC: signal\nU: V\n";
  char line[32];
  for (int n = 0; n < 60 * 8000; ++n) {
    const double t = n / kFs;
    const double noise = std::sin(12.9898 * n) * 43758.5453;
    double x = 0.01 * (noise - std::floor(noise) - 0.5);
    if (t >= 10.0 && t < 12.0) x += std::sin(2.0 * M_PI * 2000.0 * t);
    if (n >= 239992 && n < 240072) x += std::sin(2.0 * M_PI * 3000.0 * t);
    std::snprintf(line, sizeof line, "%.6g\n", x);
    text += line;
  }
  return text;
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned> rgba;
  // Viridis's green channel rises from its darkest colour to its brightest.
  int brightness(int x, int y) const { return static_cast<int>(rgba[std::size_t(y) * width + x] >> 16 & 0xff); }
};

Pixels decoded(const std::string& path) {
  Pixels pixels;
  const auto run = test::runPython(std::string(TAVELO_SOURCE_DIR) + "/tests/desktop/png_pixels.py", {path});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  std::istringstream in(run.standardOutput);
  in >> pixels.width >> pixels.height;
  std::string value;
  while (in >> value) pixels.rgba.push_back(static_cast<unsigned>(std::stoul(value, nullptr, 16)));
  EXPECT_EQ(pixels.rgba.size(), std::size_t(pixels.width) * pixels.height);
  return pixels;
}

class SpectrogramPicture : public testing::Test {
 protected:
  static void SetUpTestSuite() { input_ = new std::string(dir().write("bursts.dat", burstsText())); }
  static void TearDownTestSuite() {
    delete input_;
    delete dir_;
  }
  static TempDir& dir() {
    if (dir_ == nullptr) dir_ = new TempDir;
    return *dir_;
  }

  // The picture at `path` with the thread count given; the status of the run.
  static test::ProgramResult draw(const std::string& path, const char* threads) {
    return runProgram(taveloBinary(),
                      {"--spectrogram", *input_, "-c", "1", "-f", "8000", "-o", dir().file("rows.csv"),
                       "--plot=" + path, "--plot-size=600x400"},
                      [threads] { return setenv("TAVELO_THREADS", threads, 1) == 0; });
  }

  static std::string* input_;
  static TempDir* dir_;
};

std::string* SpectrogramPicture::input_ = nullptr;
TempDir* SpectrogramPicture::dir_ = nullptr;

TEST_F(SpectrogramPicture, SvgIsWellFormedAndTheSameOnAnyThreads) {
  const std::string one = dir().file("one.svg");
  const std::string three = dir().file("three.svg");
  ASSERT_EQ(draw(one, "1").exitStatus, 0);
  ASSERT_EQ(draw(three, "3").exitStatus, 0);
  EXPECT_TRUE(test::readFile(one).bytes == test::readFile(three).bytes);
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  EXPECT_EQ(runProgram("/bin/sh", {"-c", "xmllint --noout \"$0\"", one}).exitStatus, 0);
}

TEST_F(SpectrogramPicture, PngShowsEachBurstAtItsFrequency) {
  const std::string one = dir().file("one.png");
  const auto run = draw(one, "1");
  if (run.exitStatus == 2 && run.standardError.find("PNG pictures need") != std::string::npos) {
    GTEST_SKIP() << "this build paints no PNG";
  }
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string three = dir().file("three.png");
  ASSERT_EQ(draw(three, "3").exitStatus, 0);
  EXPECT_TRUE(test::readFile(one).bytes == test::readFile(three).bytes);

  const Pixels pixels = decoded(one);
  ASSERT_EQ(pixels.width, kWidth);
  ASSERT_EQ(pixels.height, kHeight);
  const PlotRect area = heatMapArea(kWidth, kHeight);
  const int left = static_cast<int>(std::ceil(area.left));
  const int right = static_cast<int>(std::floor(area.right())) - 1;
  const int top = static_cast<int>(std::ceil(area.top));
  const int bottom = static_cast<int>(std::floor(area.bottom())) - 1;
  // The segments' centres run from 128 / fs to about 60 s across the area.
  const double first = 128.0 / kFs;
  const double last = 60.0 - 128.0 / kFs;
  const auto columnAt = [&](double t) {
    return left + static_cast<int>((t - first) / (last - first) * (right - left));
  };
  const auto rowAt = [&](double f) { return bottom - static_cast<int>(f / 4000.0 * (bottom - top)); };
  const auto brightestRow = [&](int x) {
    int best = top;
    for (int y = top; y <= bottom; ++y) best = pixels.brightness(x, y) > pixels.brightness(x, best) ? y : best;
    return best;
  };
  for (int x = columnAt(10.2); x <= columnAt(11.8); ++x) {
    EXPECT_NEAR(brightestRow(x), rowAt(2000.0), 3) << "column " << x;
  }
  // The short burst is one segment of the four or so in its column: the largest is kept.
  bool shown = false;
  for (int x = columnAt(30.0) - 2; x <= columnAt(30.0) + 2; ++x) {
    shown = shown || std::abs(brightestRow(x) - rowAt(3000.0)) <= 3;
  }
  EXPECT_TRUE(shown);
  // Away from the bursts the noise is far dimmer than a burst.
  EXPECT_LT(pixels.brightness(columnAt(45.0), rowAt(2000.0)) + 60, pixels.brightness(columnAt(11.0), rowAt(2000.0)));
}

}  // namespace
}  // namespace tavelo
