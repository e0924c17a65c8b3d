// OutputFile on POSIX systems: what is left in the target's folder after every way a
// write can end. Failures the system gives only on a rare day (a close that loses bytes,
// no free inode) are made through the table of file calls; links, modes, owners and
// signals are the real ones.

#include "output/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/file_calls_posix.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using Status = OutputFile::Status;
using test::PrintTo;
using test::readFile;
using test::TempDir;

// Stands for another user, as both user id and group id. Giving a file to it needs root, so the
// tests that use it skip or leave that part out in other runs.
constexpr uid_t kNobody = 65534;
// No output written by these tests equals this text, so a target that still holds it was not
// touched and one that does not was replaced.
const std::string kEarlier = "earlier spectrum\r\n";

// Every name in the folder, sorted; a temporary file left behind shows here.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  // The iterator leaves out only "." and "..", so names that begin with a dot are listed as well.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The order a folder is read in is not fixed, and the tests compare the whole vector.
  std::sort(names.begin(), names.end());
  return names;
}

// An output of several flushes, so that bytes reach the temporary file before the end.
std::string largeOutput() {
  std::string text;
  // The numbers make each line different, so a piece lost, repeated or out of place shows in the
  // comparison. The loop stops with the line that reaches 3 MiB (3,145,728 bytes), so the text may
  // end a few bytes past it.
  for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Whether the file holds exactly `bytes`, told without printing megabytes.
testing::AssertionResult holds(const std::string& path, const std::string& bytes) {
  const auto content = readFile(path);
  // A missing file is told apart from one with other content, so a failed check says which of the
  // two happened.
  if (!content.exists) return testing::AssertionFailure() << path << " does not exist";
  if (content.bytes == bytes) return testing::AssertionSuccess();
  return testing::AssertionFailure() << path << " holds " << content.bytes.size() << " bytes beginning \""
                                     << content.bytes.substr(0, 40) << "\", not the " << bytes.size()
                                     << " expected beginning \"" << bytes.substr(0, 40) << "\"";
}

// Hands over the bytes in pieces of 4000, the last one shorter. A failed piece returns before
// commit(), so the caller's OutputFile is then destroyed uncommitted. The caller sees writeFailed
// for a failed write and commit()'s own status otherwise; with no bytes only commit() runs.
Status writeAndCommit(OutputFile& file, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += 4000) {
    if (file.write(std::string_view(bytes).substr(at, 4000)) != Status::ok) return Status::writeFailed;
  }
  return file.commit();
}

// The file calls with faults put in; the system's calls come back at the end of a test.
struct Faults {
  // The functions put into the table capture nothing, so all they read or count is in static
  // members. Only one Faults can be in use at a time, because each one resets these values and
  // replaces the same table.
  static inline int createError = 0;         // errno for every attempt to make a temporary file
  static inline bool refuseUnnamed = false;  // no O_TMPFILE, as on a file system without it
  // Lets the close below tell the temporary file from the folders and other descriptors that are
  // closed.
  static inline int temporaryFd = -1;        // the last temporary file opened
  static inline bool failTemporaryClose = false;
  static inline bool failRename = false;
  static inline bool failLink = false;
  // Below zero no write fails. With 2, the first two writes count it down to 1 and 0, and the
  // third and all later ones fail, since it then stays at 0.
  static inline int failWriteAfter = -1;       // writes that succeed before one fails with EIO
  static inline bool interruptWrites = false;  // every other write is interrupted, the others short
  static inline bool failSync = false;
  static inline int writesBeforeCut = 0;  // writes into the target before it was cut
  static inline bool cut = false;
  static inline bool lockedAtCut = false;
  static inline std::string lockProbe;  // the target, opened again to test its lock

  // The static values outlive each test, so all of them are reset here. A test must therefore set
  // its faults after it has made the object; anything set earlier is lost.
  Faults() {
    createError = 0;
    refuseUnnamed = false;
    temporaryFd = -1;
    failTemporaryClose = false;
    failRename = false;
    failLink = false;
    failWriteAfter = -1;
    interruptWrites = false;
    failSync = false;
    writesBeforeCut = 0;
    cut = false;
    lockedAtCut = false;
    lockProbe.clear();
    file_calls::Table& calls = file_calls::calls();
    calls.openAt = [](int folder, const char* name, int flags, mode_t mode) {
      // O_TMPFILE is made of several bits, one of them O_DIRECTORY. Testing for any of them would
      // take the plain opening of a folder for a temporary file, so all must be set.
      const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
      // An open that creates nothing goes to the system even when createError is set, so an
      // existing target can still be opened for a direct write.
      if (unnamed || (flags & O_CREAT) != 0) {
        // The comma sets errno first and then returns -1, as a failed system call does. This test
        // stands before the one for refuseUnnamed, so createError decides for both kinds of
        // temporary file.
        if (createError != 0) return errno = createError, -1;
        if (unnamed && refuseUnnamed) return errno = EOPNOTSUPP, -1;
        return temporaryFd = file_calls::systemCalls().openAt(folder, name, flags, mode);
      }
      return file_calls::systemCalls().openAt(folder, name, flags, mode);
    };
    calls.close = [](int fd) {
      // The descriptor is really closed before the failure is reported, so no descriptor is left
      // open and only the result differs. errno is set after the real call, which could change it.
      const int result = file_calls::systemCalls().close(fd);
      if (fd == temporaryFd && failTemporaryClose) return errno = EIO, -1;
      return result;
    };
    calls.renameAt = [](int fromFolder, const char* from, int toFolder, const char* to) {
      if (failRename) return errno = EXDEV, -1;
      return file_calls::systemCalls().renameAt(fromFolder, from, toFolder, to);
    };
    calls.linkAt = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
      // An unnamed file gets its name through a link, so this fault strikes at the moment it would
      // first appear in the folder.
      if (failLink) return errno = EMLINK, -1;
      return file_calls::systemCalls().linkAt(fromFolder, from, toFolder, to, flags);
    };
    calls.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
      if (failWriteAfter == 0) return errno = EIO, -1;
      if (failWriteAfter > 0) --failWriteAfter;
      // Counts attempts, interrupted ones included, until ftruncate sets `cut`. It does not look
      // at the descriptor, so the count stands for the target only in a test where no temporary
      // file can be made.
      if (!cut) ++writesBeforeCut;
      static bool interrupt = false;
      // The flag flips at each call: one call is interrupted with nothing written, the next goes
      // through, and so on.
      if (interruptWrites && (interrupt = !interrupt)) return errno = EINTR, -1;
      // Half the size, rounded up: 4000 becomes 2000 and 7 becomes 4. Rounded down, a last single
      // byte would become a write of 0 bytes, and a caller that repeats until all is written would
      // make no progress.
      if (interruptWrites) size = (size + 1) / 2;
      return file_calls::systemCalls().write(fd, data, size);
    };
    calls.fsync = [](int fd) {
      if (failSync) return errno = EIO, -1;
      return file_calls::systemCalls().fsync(fd);
    };
    calls.ftruncate = [](int fd, off_t length) {
      cut = true;
      // A flock lock belongs to the opened file, not to the process, so a second open of the same
      // path is refused even here in the process that holds the lock.
      const int other = ::open(lockProbe.c_str(), O_RDONLY | O_CLOEXEC);
      // LOCK_NB makes a held lock show as EWOULDBLOCK where a plain request would wait without
      // end. A path that cannot be opened counts as not locked. A lock won by this probe is
      // dropped again when `other` is closed, before the real cut.
      lockedAtCut = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (other >= 0) ::close(other);
      return file_calls::systemCalls().ftruncate(fd, length);
    };
  }
  // The tests declare Faults before OutputFile, so the OutputFile is destroyed first and its
  // clean-up still runs through the faulty calls. Once the table is restored, values left in the
  // static members have no effect.
  ~Faults() { file_calls::calls() = file_calls::systemCalls(); }
};

// No temporary file can be made beside an existing target. Running out of something
// keeps the earlier file and fails; only a folder that forbids new files gets a direct
// write of the whole output.
struct NoTemporaryCase {
  const char* name;
  // Given to createError, so it strikes the unnamed and the named attempt alike.
  int error;
  bool targetExists;
  // What open() itself must return; a failure to make the temporary file is reported there and not
  // put off to the first write.
  Status opened;
  bool written;  // the target ends up holding the new output
};

class NoTemporary : public testing::TestWithParam<NoTemporaryCase> {};

TEST_P(NoTemporary, KeepsTheEarlierFileUnlessTheFolderForbidsNewFiles) {
  const NoTemporaryCase& c = GetParam();
  TempDir dir;
  const std::string target = c.targetExists ? dir.write("out.txt", kEarlier) : dir.file("out.txt");
  Faults faults;
  // Set after `faults` is made, whose constructor would clear it, and before open(), which makes
  // the temporary file.
  Faults::createError = c.error;
  OutputFile file;
  ASSERT_EQ(file.open(target), c.opened);
  const std::string output = largeOutput();
  // Runs even when open() failed: a file that is not open must refuse the bytes with writeFailed,
  // whichever status open() gave.
  const Status committed = writeAndCommit(file, output);
  EXPECT_EQ(committed, c.written ? Status::ok : Status::writeFailed);
  if (c.written) {
    EXPECT_TRUE(holds(target, output));
  } else if (c.targetExists) {
    EXPECT_TRUE(holds(target, kEarlier));
  }
  // The folder must hold the target alone, or nothing when there was none, so a failed open may
  // not leave an empty new target either.
  EXPECT_EQ(filesIn(dir.path()), c.targetExists ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{});
}

// The error and the target decide together. EACCES with an existing target opens and is written
// directly; EACCES without one gives openFailed, as there is no file to write into; ENOSPC gives
// writeFailed in both cases.
INSTANTIATE_TEST_SUITE_P(
    Errors, NoTemporary,
    testing::Values(NoTemporaryCase{"NoSpaceOrNoFreeInode", ENOSPC, true, Status::writeFailed, false},
                    NoTemporaryCase{"Quota", EDQUOT, true, Status::writeFailed, false},
                    NoTemporaryCase{"NameTooLong", ENAMETOOLONG, true, Status::writeFailed, false},
                    NoTemporaryCase{"NoDescriptorLeft", EMFILE, true, Status::writeFailed, false},
                    NoTemporaryCase{"NoSpaceForANewTarget", ENOSPC, false, Status::writeFailed, false},
                    NoTemporaryCase{"FolderForbidsNewFiles", EACCES, true, Status::ok, true},
                    NoTemporaryCase{"FolderOperationNotPermitted", EPERM, true, Status::ok, true},
                    NoTemporaryCase{"FolderForbidsANewTarget", EACCES, false, Status::openFailed, false}),
    test::RowName());

TEST(DirectWrite, TouchesTheTargetOnlyOnceTheWholeOutputIsReadyAndLocked) {
  TempDir dir;
  const std::string target = dir.write("out.txt", kEarlier);
  Faults faults;
  Faults::createError = EACCES;
  // The ftruncate fault opens this path to see whether the lock is held at the moment of the cut.
  Faults::lockProbe = target;
  OutputFile file;
  ASSERT_EQ(file.open(target), Status::ok);
  const std::string output = largeOutput();
  // The pieces are written here and not through writeAndCommit(), because the target has to be
  // looked at between the last write and commit().
  for (std::size_t at = 0; at < output.size(); at += 4000) {
    ASSERT_EQ(file.write(std::string_view(output).substr(at, 4000)), Status::ok);
  }
  EXPECT_TRUE(holds(target, kEarlier)) << "written before the output was complete";
  EXPECT_EQ(file.commit(), Status::ok);
  EXPECT_TRUE(Faults::cut);
  // A write before the cut would have changed the earlier bytes while the file still had its old
  // length.
  EXPECT_EQ(Faults::writesBeforeCut, 0);
  EXPECT_TRUE(Faults::lockedAtCut) << "cut without holding the lock";
  EXPECT_TRUE(holds(target, output));
}

TEST(DirectWrite, ALostSyncIsAWriteError) {
  TempDir dir;
  const std::string target = dir.write("out.txt", kEarlier);
  Faults faults;
  Faults::createError = EACCES;
  Faults::failSync = true;
  OutputFile file;
  ASSERT_EQ(file.open(target), Status::ok);
  // Only the status is checked. What the target holds after a failed sync is left open here,
  // unlike after a failure with a temporary file.
  EXPECT_EQ(writeAndCommit(file, largeOutput()), Status::writeFailed);
}

// Each system write is either interrupted or takes half of what it is given, so the output is
// whole only if the rest is offered again from the right place. With `direct` set, EACCES stops
// both kinds of temporary file, so `unnamed` makes no difference in those rounds.
TEST(Writing, GoesOnAfterInterruptedAndShortWrites) {
  for (const bool unnamed : {true, false}) {
    for (const bool direct : {false, true}) {
      TempDir dir;
      const std::string target = dir.write("out.txt", kEarlier);
      Faults faults;
      Faults::refuseUnnamed = !unnamed;
      Faults::createError = direct ? EACCES : 0;
      Faults::interruptWrites = true;
      OutputFile file;
      ASSERT_EQ(file.open(target), Status::ok);
      const std::string output = largeOutput();
      EXPECT_EQ(writeAndCommit(file, output), Status::ok);
      EXPECT_TRUE(holds(target, output)) << (unnamed ? "unnamed" : "named") << (direct ? ", direct" : "");
    }
  }
}

// The temporary file fails at its last steps: nothing of it may stay, and the earlier
// file (or the absence of one) is kept. Each row runs with the unnamed and the named
// temporary file.
struct LateFailureCase {
  const char* name;
  bool targetExists;
  bool unnamed;
  // Sets one fault. It is called once the Faults object exists, since the constructor would undo
  // it.
  void (*inject)();
};

class LateFailure : public testing::TestWithParam<LateFailureCase> {};

TEST_P(LateFailure, LeavesNoPartOfTheNewFile) {
  const LateFailureCase& c = GetParam();
  TempDir dir;
  const std::string target = c.targetExists ? dir.write("out.txt", kEarlier) : dir.file("out.txt");
  Faults faults;
  Faults::refuseUnnamed = !c.unnamed;
  c.inject();
  OutputFile file;
  // The fault lies in a later step, so open() must succeed; the failure has to come out of write()
  // or commit().
  ASSERT_EQ(file.open(target), Status::ok);
  EXPECT_EQ(writeAndCommit(file, largeOutput()), Status::writeFailed);
  // A new target that failed must not exist at all, not even empty or in part.
  EXPECT_EQ(readFile(target).exists, c.targetExists);
  if (c.targetExists) {
    EXPECT_TRUE(holds(target, kEarlier));
  }
  EXPECT_EQ(filesIn(dir.path()), c.targetExists ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{});
}

void failClose() { Faults::failTemporaryClose = true; }
void failRename() { Faults::failRename = true; }
void failLink() { Faults::failLink = true; }
// Two writes pass and the third fails, so some bytes are already in the temporary file. This needs
// an output large enough for three writes, which largeOutput() gives.
void failThirdWrite() { Faults::failWriteAfter = 2; }

// An unnamed file over an existing target appears with both failLink and failRename: a link cannot
// replace an existing name, so the file is first linked under a temporary name and then renamed.
// For a new target only the link is made to fail.
INSTANTIATE_TEST_SUITE_P(Steps, LateFailure,
                         testing::Values(LateFailureCase{"CloseUnnamed", true, true, failClose},
                                         LateFailureCase{"CloseNamed", true, false, failClose},
                                         LateFailureCase{"CloseUnnamedOfANewTarget", false, true, failClose},
                                         LateFailureCase{"CloseNamedOfANewTarget", false, false, failClose},
                                         LateFailureCase{"RenameUnnamed", true, true, failRename},
                                         LateFailureCase{"NamingTheUnnamed", true, true, failLink},
                                         LateFailureCase{"NamingTheUnnamedAsANewTarget", false, true, failLink},
                                         LateFailureCase{"RenameNamed", true, false, failRename},
                                         LateFailureCase{"WriteUnnamed", true, true, failThirdWrite},
                                         LateFailureCase{"WriteNamed", false, false, failThirdWrite}),
                         test::RowName());

// A new file gets the permissions the umask leaves of rw-rw-rw-, with either kind of
// temporary file.
struct ModeCase {
  const char* name;
  mode_t umask;
  bool unnamed;
  // 0666 without the bits of the mask: 022 leaves 0644, 077 leaves 0600 and 002 leaves 0664.
  mode_t expected;
};

class NewFileMode : public testing::TestWithParam<ModeCase> {};

TEST_P(NewFileMode, IsWhatTheUmaskLeaves) {
  const ModeCase& c = GetParam();
  TempDir dir;
  Faults faults;
  Faults::refuseUnnamed = !c.unnamed;
  // The mask belongs to the whole process. It is put back before the first ASSERT, which would
  // leave the test early and pass the changed mask on to later tests.
  const mode_t earlierMask = ::umask(c.umask);
  OutputFile file;
  const Status opened = file.open(dir.file("new.txt"));
  const Status committed = writeAndCommit(file, "abc");
  ::umask(earlierMask);
  ASSERT_EQ(opened, Status::ok);
  ASSERT_EQ(committed, Status::ok);
  struct stat info;
  ASSERT_EQ(::stat(dir.file("new.txt").c_str(), &info), 0);
  // 07777 drops the file type from st_mode and keeps the permissions with the set-id and sticky
  // bits, so an extra one of those would show too.
  EXPECT_EQ(info.st_mode & 07777, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, NewFileMode,
                         testing::Values(ModeCase{"Usual", 022, true, 0644}, ModeCase{"UsualNamed", 022, false, 0644},
                                         ModeCase{"Private", 077, true, 0600},
                                         ModeCase{"PrivateNamed", 077, false, 0600},
                                         ModeCase{"Group", 002, false, 0664}),
                         test::RowName());

TEST(ReplacedFile, KeepsItsModeAndAsRootItsOwner) {
  TempDir dir;
  const std::string target = dir.write("out.txt", kEarlier);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
  }
  // The mode is set after the owner, because a change of owner can clear the set-group-id bit.
  // That bit (02000) is part of the test only as root.
  ASSERT_EQ(::chmod(target.c_str(), root ? 02640 : 0640), 0);
  OutputFile file;
  ASSERT_EQ(file.open(target), Status::ok);
  ASSERT_EQ(writeAndCommit(file, "new"), Status::ok);
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(readFile(target).bytes, "new");
  EXPECT_EQ(info.st_mode & 07777, root ? 02640u : 0640u);
  // The content and the mode have been checked by now, so a run without root skips only the two
  // owner checks.
  if (!root) GTEST_SKIP() << "the owner is kept only by a run as root";
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
}

// Symbolic links at the output, in a test folder: each row builds its links, opens
// `output` and says which file the new bytes must reach (nothing when the open fails).
struct LinkCase {
  const char* name;
  // Gets the test folder, in which private/secret.txt already exists. Each link it makes must have
  // a name beginning with "link", which is how the test finds the links again.
  std::function<void(const fs::path&)> build;
  // Only the pointer is kept, so the text must live as long as the row.
  const char* output;
  Status opened;
  const char* written;  // relative to the folder; null when nothing is written
  bool needsRoot = false;
};

class Links : public testing::TestWithParam<LinkCase> {};

TEST_P(Links, AreFollowedAsASharedFolderAllows) {
  const LinkCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  TempDir dir;
  fs::create_directory(dir.path() / "private");
  dir.write("private/secret.txt", kEarlier);
  c.build(dir.path());
  const auto before = readFile(dir.file("private/secret.txt"));
  OutputFile file;
  ASSERT_EQ(file.open(dir.file(c.output)), c.opened);
  if (c.opened == Status::ok) {
    EXPECT_EQ(writeAndCommit(file, "new"), Status::ok);
  }
  if (c.written != nullptr) {
    EXPECT_EQ(readFile(dir.file(c.written)).bytes, "new");
  }
  // When the bytes belong elsewhere or nowhere, the existing file must be as it was, even if a
  // link of the row leads to it.
  if (c.written == nullptr || std::string(c.written) != "private/secret.txt") {
    EXPECT_EQ(readFile(dir.file("private/secret.txt")).bytes, before.bytes);
  }
  // Whatever was a link is still one: a link is never replaced by a file.
  std::error_code ignored;
  // This iterator does not enter linked folders, so "linkdir" is looked at as a link and its
  // content is not visited a second time through it.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path(), ignored)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 can match only at the start of the name, so this asks whether the name
    // begins with "link".
    if (name.rfind("link", 0) == 0) {
      EXPECT_TRUE(entry.is_symlink()) << name;
    }
    EXPECT_EQ(name.rfind(".tavelo-", 0), std::string::npos) << "temporary left: " << name;
  }
}

// The target comes first, then the place of the link. A relative target is stored as written and
// is resolved from the folder the link is in.
void link(const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }
void linkOwnedBy(const fs::path& to, const fs::path& at, uid_t owner) {
  fs::create_symlink(to, at);
  // lchown changes the link itself; chown would follow it and give away the file it leads to.
  ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
}
// A shared folder like the system temporary one: sticky, everyone may write, owned by `owner`.
void sharedFolder(const fs::path& dir, uid_t owner, mode_t mode = 01777) {
  fs::create_directory(dir);
  // The mode is set on its own because the umask would take bits from a folder as it is created.
  ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
  ASSERT_EQ(::chown(dir.c_str(), owner, owner), 0);
}

std::string chain(int links) { return "chain/link" + std::to_string(links); }
void buildChain(const fs::path& dir, int links) {
  fs::create_directory(dir / "chain");
  // link1 leads to the file and each later link to the one before it, so opening link40 follows
  // exactly 40 links and link41 one more.
  link("../private/secret.txt", dir / "chain" / "link1");
  for (int i = 2; i <= links; ++i) link("link" + std::to_string(i - 1), dir / "chain" / ("link" + std::to_string(i)));
}
// Kept as named strings because the rows below store their c_str(); the text of a temporary string
// would be gone by the time a test runs.
const std::string kChain40 = chain(40);
const std::string kChain41 = chain(41);

// In the rows with shared folders a link is refused only when three things meet: the folder is
// sticky, everyone may write in it, and the link belongs neither to the folder's owner nor to the
// user of the run. Each row after the two refused ones changes one of these and is followed.
INSTANTIATE_TEST_SUITE_P(
    Setups, Links,
    testing::Values(LinkCase{"LoopOfTwo",
                             [](const fs::path& d) {
                               link("linkb", d / "linka");
                               link("linka", d / "linkb");
                             },
                             "linka", Status::openFailed, nullptr},
                    LinkCase{"LinkToItself", [](const fs::path& d) { link("linkself", d / "linkself"); }, "linkself",
                             Status::openFailed, nullptr},
                    LinkCase{"FortyLinksAreFollowed", [](const fs::path& d) { buildChain(d, 40); }, kChain40.c_str(),
                             Status::ok, "private/secret.txt"},
                    LinkCase{"FortyOneAreTooMany", [](const fs::path& d) { buildChain(d, 41); }, kChain41.c_str(),
                             Status::openFailed, nullptr},
                    LinkCase{"DanglingLinkMakesTheFileItNames",
                             [](const fs::path& d) { link("private/new.txt", d / "link"); }, "link", Status::ok,
                             "private/new.txt"},
                    LinkCase{"LinkEndingInASlashNamesAFolder",
                             [](const fs::path& d) { link("private/new.txt/", d / "link"); }, "link",
                             Status::openFailed, nullptr},
                    LinkCase{"LinkToAFolder", [](const fs::path& d) { link("private", d / "link"); }, "link",
                             Status::openFailed, nullptr},
                    LinkCase{"LinkThroughALinkedFolder",
                             [](const fs::path& d) {
                               link("private", d / "linkdir");
                               link("../linkdir/secret.txt", d / "private" / "linkfile");
                             },
                             "linkdir/linkfile", Status::ok, "private/secret.txt"},
                    LinkCase{"OthersLinkInASharedFolderIsRefused",
                             [](const fs::path& d) {
                               sharedFolder(d / "shared", 0);
                               linkOwnedBy(d / "private/secret.txt", d / "shared/link", kNobody);
                             },
                             "shared/link", Status::openFailed, nullptr, true},
                    LinkCase{"OthersLinkToAFolderInASharedFolderIsRefused",
                             [](const fs::path& d) {
                               sharedFolder(d / "shared", 0);
                               // Here the link is a folder in the middle of the path, so the rule
                               // must hold for each part and not only for the last name.
                               linkOwnedBy(d / "private", d / "shared/linkdir", kNobody);
                             },
                             "shared/linkdir/secret.txt", Status::openFailed, nullptr, true},
                    LinkCase{"FolderOwnersLinkInASharedFolderIsFollowed",
                             [](const fs::path& d) {
                               // Folder and link have the same owner, who could replace anything
                               // in that folder in any case.
                               sharedFolder(d / "shared", kNobody);
                               linkOwnedBy(d / "private/secret.txt", d / "shared/link", kNobody);
                             },
                             "shared/link", Status::ok, "private/secret.txt", true},
                    LinkCase{"OwnLinkInASharedFolderIsFollowed",
                             [](const fs::path& d) {
                               sharedFolder(d / "shared", kNobody);
                               // This link is made by the run itself, as root, so its owner is the
                               // user who opens it, although the folder is another's.
                               link(d / "private/secret.txt", d / "shared/link");
                             },
                             "shared/link", Status::ok, "private/secret.txt", true},
                    LinkCase{"OthersLinkInAStickyFolderOnlyTheOwnerWritesIsFollowed",
                             [](const fs::path& d) {
                               // 01755 has the sticky bit but lets only the owner write.
                               sharedFolder(d / "shared", 0, 01755);
                               linkOwnedBy(d / "private/secret.txt", d / "shared/link", kNobody);
                             },
                             "shared/link", Status::ok, "private/secret.txt", true},
                    LinkCase{"OthersLinkInAFolderEveryoneWritesWithoutStickyBitIsFollowed",
                             [](const fs::path& d) {
                               // 0777 lets everyone write but has no sticky bit.
                               sharedFolder(d / "shared", 0, 0777);
                               linkOwnedBy(d / "private/secret.txt", d / "shared/link", kNobody);
                             },
                             "shared/link", Status::ok, "private/secret.txt", true}),
    test::RowName());

TEST(Links, RelativeLinkIsFollowedFromAnotherWorkingFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  fs::create_directories(dir.path() / "elsewhere");
  dir.write("b/real.txt", kEarlier);
  // Counted from "a", where the link is, this gives b/real.txt.
  link("../b/real.txt", dir.path() / "a" / "link");
  const fs::path earlier = fs::current_path();
  fs::current_path(dir.path() / "elsewhere");
  OutputFile file;
  const Status opened = file.open("../a/link");
  const Status committed = writeAndCommit(file, "new");
  // The working folder belongs to the whole process, so it is put back before the checks and
  // before the temporary folder is removed.
  fs::current_path(earlier);
  EXPECT_EQ(opened, Status::ok);
  EXPECT_EQ(committed, Status::ok);
  EXPECT_EQ(readFile(dir.file("b/real.txt")).bytes, "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a" / "link"));
  // Neither the folder the run was started in nor the one with the link may receive a file.
  EXPECT_EQ(filesIn(dir.path() / "elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path() / "a"), std::vector<std::string>{"link"});
}

// A run ended by a signal it can catch, in a child process: the temporary file goes,
// the earlier file stays, and the process still ends by that signal. A signal set to be
// ignored stays ignored.
struct SignalCase {
  const char* name;
  int signal;
  bool unnamed;
  bool ignoredBefore;
};

class EndingSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, RemovesTheTemporaryFileAndEndsTheRunAsBefore) {
  const SignalCase& c = GetParam();
  TempDir dir;
  const std::string target = dir.write("out.txt", kEarlier);
  // The signal has to end a process, so the file is written in a child and the parent reads how it
  // ended. The child leaves only by the signal or by _exit, so it never runs the destructor of its
  // copy of `dir`, and the folder stays for the parent to look at. The codes 10 to 13 tell which
  // step failed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Faults faults;
    Faults::refuseUnnamed = !c.unnamed;
    // Set before open(), so that the file finds the signal already ignored.
    if (c.ignoredBefore) ::signal(c.signal, SIG_IGN);
    OutputFile file;
    if (file.open(target) != Status::ok) ::_exit(10);
    const std::string output = largeOutput();
    // Enough is written to reach the temporary file, but nothing is committed, so the signal
    // arrives in the middle of an output.
    if (file.write(output) != Status::ok) ::_exit(11);
    // The named temporary file is there to be removed.
    if (!c.unnamed && filesIn(dir.path()).size() != 2) ::_exit(12);
    ::raise(c.signal);
    ::_exit(file.commit() == Status::ok && readFile(target).bytes == output ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An ignored signal lets the child go on after raise(), commit and compare the target itself; 0
  // means all of that went well. The target then holds the new output, so the checks below do not
  // apply.
  if (c.ignoredBefore) {
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return;
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_TRUE(holds(target, kEarlier));
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

// An unnamed file has no name to remove and goes when its descriptor is closed, so one signal
// stands for that kind, while the named kind is tried with four.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         testing::Values(SignalCase{"TermNamed", SIGTERM, false, false},
                                         SignalCase{"HangUpNamed", SIGHUP, false, false},
                                         SignalCase{"InterruptNamed", SIGINT, false, false},
                                         SignalCase{"QuitNamed", SIGQUIT, false, false},
                                         SignalCase{"TermUnnamed", SIGTERM, true, false},
                                         SignalCase{"IgnoredHangUpStaysIgnored", SIGHUP, false, true}),
                         test::RowName());

// A closed pipe and a file-size limit are write errors only while a file is written;
// afterwards (a window goes on running) both signals have their default action again.
TEST(WriteSignals, AreIgnoredWhileAFileIsOpenAndRestoredAfter) {
  TempDir dir;
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    for (const bool commit : {true, false}) {
      struct sigaction action {};
      {
        // The inner block ends the life of the OutputFile. With `commit` false its destructor is
        // the only thing that can restore the signals.
        OutputFile file;
        ASSERT_EQ(file.open(dir.file("out.txt")), Status::ok);
        // With a null new action, sigaction only reads the present one.
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_IGN) << signal;
        if (commit) {
          EXPECT_EQ(file.commit(), Status::ok);
        }
      }
      // The expected default is what the process had before open(), so this holds only if nothing
      // else in the test program has changed these two signals.
      ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
      EXPECT_EQ(action.sa_handler, SIG_DFL) << signal << (commit ? " after commit" : " after discard");
    }
  }
}

// The child's standard output is a pipe, so the parent can see every byte and the test program's
// own output is not touched. The child's last write of "+" goes straight to the descriptor and
// fails if commit() closed it.
TEST(StandardOutput, IsWrittenInPlaceAndLeftOpen) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    OutputFile file;
    if (file.openStandardOutput() != Status::ok || file.write("spectrum") != Status::ok ||
        file.commit() != Status::ok) {
      ::_exit(10);
    }
    ::_exit(::write(STDOUT_FILENO, "+", 1) == 1 ? 0 : 11);
  }
  ::close(pipeEnds[1]);
  std::string received;
  char buffer[256];
  // read() returns 0 only when all writing ends are closed. The parent has closed its own above
  // and the child's goes at its exit; with one left open here, this loop would wait without end.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The order matters: "spectrum" comes before "+" only if commit() has passed on everything that
  // was buffered.
  EXPECT_EQ(received, "spectrum+");
}

}  // namespace
}  // namespace tavelo
