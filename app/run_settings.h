#pragma once

// RunSettings: the one record of a run's state. The launch creates one instance and
// passes it by reference to every operation; tests build their own.

#include <string>
#include <vector>

#include "spectrum/complex.h"

namespace tavelo {

// Capacities of the record's texts, each including a terminating NUL in the file
// format's terms: a path holds at most 299 characters, a title 99.
inline constexpr int kPathCapacity = 300;
inline constexpr int kTitleCapacity = 100;
inline constexpr int kLineCapacity = 1500;

// What the spectrum file's header describes: taken from the record at the moment a load
// succeeds, so that a later header read or a refused Input Data cannot change what the
// written file says about its own data.
struct LoadedHeader {
  std::string titleText;
  bool titleSeen = false;
  std::string namesText;
  bool namesSeen = false;
  std::string unitText;
  bool unitSeen = false;
  int column = 0;
  float frequency = 0.0f;
};

struct RunSettings {
  // From the command line or the window's fields. A path longer than 299 characters is
  // kept whole, so that a failure can name it, and is never opened.
  std::string inputPath;
  std::string outputPath;
  int column = 0;
  float frequency = 0.0f;
  int fieldCount = 0;

  // The header lines recorded by the last successful header scan.
  std::string titleText;  // at most 99 characters
  bool titleSeen = false;
  std::string namesText;  // at most 1496 characters
  bool namesSeen = false;
  std::string unitText;  // at most 1496 characters
  bool unitSeen = false;

  // The sample set: N elements, a power of two after a successful load. The transform
  // replaces the samples by their spectrum in place.
  std::vector<Complex> samples;
  int N = 0;
  int dataPoints = 0;
  int zerosPadded = 0;
  LoadedHeader loaded;

  // Statistics of the loaded samples, shown in the window.
  float average = 0.0f;
  float variance = 0.0f;
  float stdDev = 0.0f;

  // The window's two button states.
  bool computeEnabled = false;
  bool spectrumReady = false;
};

}  // namespace tavelo
