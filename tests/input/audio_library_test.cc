// The audio library opened by name: the real one gives every function, a name that is not
// there and a library without the functions are each refused with the loader's reason.

#include "input/audio_library.h"

#include <string>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

TEST(AudioLibrary, TheInstalledLibraryGivesEveryFunction) {
  const AudioLibraryLoad& load = audioLibrary();
  ASSERT_NE(load.library, nullptr) << load.problem;
  EXPECT_EQ(load.problem, "");
  const AudioLibrary& sf = *load.library;
  EXPECT_NE(sf.openVirtual, nullptr);
  EXPECT_NE(sf.close, nullptr);
  EXPECT_NE(sf.errorText, nullptr);
  EXPECT_NE(sf.error, nullptr);
  EXPECT_NE(sf.command, nullptr);
  EXPECT_NE(sf.readFramesDouble, nullptr);
  // The functions are the library's own: its version string comes through them.
  char version[128] = {};
  ASSERT_GT(sf.command(nullptr, SFC_GET_LIB_VERSION, version, sizeof version), 0);
  EXPECT_EQ(std::string(version).rfind("libsndfile", 0), 0u) << version;
  // Opened once: the same library on every call.
  EXPECT_EQ(&audioLibrary(), &load);
}

TEST(AudioLibrary, ALibraryThatIsNotThereIsRefusedWithTheReason) {
  const AudioLibraryLoad load = openAudioLibrary("libtavelo-no-such-audio.so.1");
  EXPECT_EQ(load.library, nullptr);
  EXPECT_NE(load.problem.find("libtavelo-no-such-audio.so.1"), std::string::npos) << load.problem;
  EXPECT_EQ(load.problem.find('\n'), std::string::npos) << load.problem;
}

TEST(AudioLibrary, ALibraryWithoutTheFunctionsIsRefused) {
  const AudioLibraryLoad load = openAudioLibrary("libc.so.6");
  EXPECT_EQ(load.library, nullptr);
  EXPECT_EQ(load.problem, "libc.so.6: has no sf_open_virtual");
}

}  // namespace
}  // namespace tavelo
