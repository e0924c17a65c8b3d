/*
 * Tells audio files from other input by fixed tags near the start of the bytes, without opening
 * anything.
 */
#include <cstring>
#include <string_view>

#include "input/audio_file.h"

namespace tavelo {
namespace {

bool at(std::string_view bytes, std::size_t offset, std::string_view tag) {
  // The size test comes first because compare throws when the offset lies past the end.
  return bytes.size() >= offset + tag.size() && bytes.compare(offset, tag.size(), tag) == 0;
}

}  // namespace

bool looksLikeAudio(std::string_view b) {
  // W64 opens with the GUID of its riff chunk rather than a four-letter tag.
  static constexpr char kW64Riff[] = {'r',    'i',    'f',    'f',    '\x2E', '\x91', '\xCF', '\x11',
                                      '\xA5', '\xD6', '\x28', '\xDB', '\x04', '\xC1', '\x00', '\x00'};
  // The length is explicit because the GUID ends in zero bytes, where a C string would stop.
  if (at(b, 0, std::string_view(kW64Riff, sizeof kW64Riff))) return true;
  if ((at(b, 0, "RIFF") || at(b, 0, "RIFX") || at(b, 0, "RF64") || at(b, 0, "BW64")) && at(b, 8, "WAVE")) return true;
  if (at(b, 0, "FORM") && (at(b, 8, "AIFF") || at(b, 8, "AIFC"))) return true;
  return at(b, 0, "fLaC") || at(b, 0, "OggS") || at(b, 0, "caff") || at(b, 0, ".snd");
}

}  // namespace tavelo
