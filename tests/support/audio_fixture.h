#pragma once

// Audio fixtures written with libsndfile itself: whole-number samples, so that the value
// every reader must find is known exactly (a 16-bit sample k is k / 32768 of full scale,
// a 24-bit one k / 2^23, a 32-bit one k / 2^31).

#include <string>
#include <vector>

namespace tavelo::test {

struct AudioFixture {
  int format = 0;  // libsndfile's major format | subtype
  int channels = 1;
  int rate = 48000;
  // Interleaved frames: whole numbers within the subtype's range for PCM (as read back
  // in 32-bit ints, so a 16-bit k is written k << 16), any double for float and double.
  std::vector<double> samples;
};

// Writes the fixture to `path`; false when the library refuses it.
bool writeAudio(const std::string& path, const AudioFixture& fixture);

// The fixture's samples as fractions of full scale, by the subtype's own rule, not the
// library's reading.
std::vector<double> fullScaleValues(const AudioFixture& fixture);

// A fixture of `frames` frames: a tone and a ramp of odd steps in each channel, spanning
// most of the subtype's range.
AudioFixture patternFixture(int format, int channels, int rate, int frames);

}  // namespace tavelo::test
