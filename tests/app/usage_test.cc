#include "app/usage.h"

#include <string>

#include <gtest/gtest.h>

#include "app/options.h"

namespace tavelo {
namespace {

// Every option the parser takes is documented, and the parser takes every option shown.
TEST(Usage, DocumentsEveryOption) {
  const std::string text(usageText());
  for (const char* option : {"--help",      "--version",    "--column",
                             "--frequency", "--output",     "--format",
                             "--accurate",  "--window",     "--detrend",
                             "--scaling",   "--segment",    "--overlap",
                             "--average",   "--nfft",       "--peaks",
                             "--plot",      "--db",         "--log-frequency",
                             "--plot-size", "--missing",    "--decimal-comma",
                             "--separator", "--output-dir", "-c,",
                             "-f,",         "-o,",          "-h,"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
  std::size_t at = 0;
  while ((at = text.find("\n      --", at)) != std::string::npos) {
    at += 7;
    const std::size_t end = text.find_first_of("=[ \n", at + 2);
    const std::string option = text.substr(at, end - at);
    const std::string argument = text[end] == '=' ? option + "=1" : option;
    const OptionsResult result = parseOptions(std::vector<std::string_view>{argument});
    EXPECT_EQ(result.error.find("unknown option"), std::string::npos) << option;
  }
}

TEST(Usage, GivesTheDefaultsAndTheExitStatuses) {
  const std::string text(usageText());
  for (const char* part :
       {"legacy (default)", "constant (default)", "density (default", "mean (default)", "error (default)",
        "default N/2", "default 1200x700", "(default 10)", "boxcar for the whole record", "0 when the run succeeded",
        "1 when a step failed", "2 for a command"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

TEST(Usage, FitsEightyColumns) {
  const std::string text(usageText());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace tavelo
