#include "app/print_text.h"

#include "run/messages.h"

namespace tavelo {

bool printText(std::FILE* stream, std::string_view text) {
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
  // A buffered write fails only at the flush; the error flag keeps an earlier failure.
  const bool flushed = std::fflush(stream) == 0;
  return written == text.size() && flushed && std::ferror(stream) == 0;
}

int printToStandardOutput(std::string_view text) {
  if (printText(stdout, text)) return 0;
  const std::string message = messages::couldNotWrite("standard output");
  std::fprintf(stderr, "tavelo: %s\n", message.c_str());
  return 1;
}

}  // namespace tavelo
