// OutputFile on POSIX systems: finding and opening the target, the temporary file beside
// it, and putting the finished file in its place (output_file_platform.h).

#include "output/output_file_platform.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output/earlier_file.h"
#include "output/file_calls_posix.h"
#include "output/target_walk_posix.h"
#include "output/write_signals_posix.h"

namespace tavelo::file_platform {
namespace {

using file_calls::calls;

constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
constexpr int kNameAttempts = 100;

void closeQuietly(int& fd) {
  if (fd >= 0) calls().close(fd);
  fd = -1;
}

// A hidden name in the target's folder that is unlikely to exist: ".tavelo-" and six
// letters or digits.
std::string temporaryName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned> counter{0};
  unsigned char noise[6];
  if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    unsigned value = static_cast<unsigned>(::getpid()) * 2654435761u + counter.fetch_add(1) * 40503u;
    for (unsigned char& c : noise) {
      c = static_cast<unsigned char>(value);
      value = value * 1103515245u + 12345u;
    }
  }
  std::string name = ".tavelo-";
  for (unsigned char c : noise) name += kLetters[c % (sizeof kLetters - 1)];
  return name;
}

// A new file of that name in `folder`, made with every permission the umask leaves: the
// name is remembered, so that a fatal signal removes the file.
int createNamed(Target& target) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName();
    const int fd = calls().openAt(target.folder, name.c_str(), kWriteFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      target.temporary = std::move(name);
      target.cleanupSlot = write_signals::track(target.folder, target.temporary.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The path through which an unnamed temporary file gets its name at the end.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed temporary file (O_TMPFILE) in the folder, when the file system has them and
// the process file system is there to give it a name at the end.
int createUnnamed(const Target& target) {
  const int fd = calls().openAt(target.folder, ".", O_TMPFILE | kWriteFlags, 0666);
  if (fd < 0) return -1;
  struct stat info;
  if (::stat(descriptorPath(fd).c_str(), &info) != 0) {
    calls().close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

// Gives the unnamed temporary file a name in the target's folder: the target's own when
// there was none (linking never replaces a file), else a temporary one to rename.
bool giveName(Target& target) {
  const std::string from = descriptorPath(target.fd);
  if (!target.existed &&
      calls().linkAt(AT_FDCWD, from.c_str(), target.folder, target.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    target.unnamed = false;
    return true;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName();
    if (calls().linkAt(AT_FDCWD, from.c_str(), target.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      target.temporary = std::move(name);
      target.cleanupSlot = write_signals::track(target.folder, target.temporary.c_str());
      target.unnamed = false;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// A replaced file keeps what it was: its permissions, and as root its owner and group.
// The owner goes first, since a change of owner clears the set-user-id bits.
void takeOverAttributes(int fd, const struct stat& earlier) {
  if (::geteuid() == 0 && ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) errno = 0;
  ::fchmod(fd, earlier.st_mode & 07777);
}

// Cannot make a file here because the folder forbids it, not because something ran out.
bool forbidden(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// A file in a sticky folder can be replaced only by its owner, the folder's owner or root.
bool mayReplace(int folder, const struct stat& file) {
  struct stat info;
  if (::fstat(folder, &info) != 0) return false;
  const uid_t user = ::geteuid();
  return (info.st_mode & S_ISVTX) == 0 || user == 0 || user == file.st_uid || user == info.st_uid;
}

Opening openFound(const FoundTarget& found, Target& target) {
  target.folder = found.folder;
  target.name = found.name;
  target.existed = found.exists;

  if (found.openFileLink) {
    // Standard output through /dev/stdout and the like: what the link stands for is
    // opened by the kernel. A regular file behind it is then written whole at the end.
    target.fd = calls().openAt(target.folder, target.name.c_str(), kWriteFlags, 0);
    struct stat info;
    if (target.fd < 0 || ::fstat(target.fd, &info) != 0 || S_ISDIR(info.st_mode)) return Opening::refused;
    target.way = S_ISREG(info.st_mode) ? Way::whenReady : Way::direct;
    return Opening::ok;
  }

  struct stat earlier {};
  if (found.exists) {
    if (::fstatat(target.folder, target.name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(earlier.st_mode)) {
      return Opening::refused;
    }
    if (!S_ISREG(earlier.st_mode)) {
      target.fd = calls().openAt(target.folder, target.name.c_str(), kWriteFlags | O_NOFOLLOW, 0);
      target.way = Way::direct;
      return target.fd >= 0 ? Opening::ok : Opening::refused;
    }
    // The target must be writable as opening it would find it. This descriptor changes
    // nothing; it is kept for a direct write when no temporary file can be made.
    target.fd = calls().openAt(target.folder, target.name.c_str(), kWriteFlags | O_NOFOLLOW, 0);
    if (target.fd < 0) return Opening::refused;
    if (!mayReplace(target.folder, earlier)) {
      target.way = Way::whenReady;
      return Opening::ok;
    }
  }

  int temporary = createUnnamed(target);
  target.unnamed = temporary >= 0;
  if (temporary < 0) temporary = createNamed(target);
  if (temporary < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Opening::refused;
    // A folder that takes no new file may still let the existing target be written.
    if (forbidden(error)) return found.exists ? (target.way = Way::whenReady, Opening::ok) : Opening::refused;
    // Out of space, inodes, a quota, descriptors, or a name the folder cannot hold: the
    // earlier file is kept rather than written over.
    return Opening::notSafely;
  }
  // The earlier file stays open: the rename then only unlinks it, and its blocks are
  // freed when this descriptor is released after the rename.
  if (found.exists) {
    target.earlier = target.fd;
  } else {
    closeQuietly(target.fd);
  }
  target.fd = temporary;
  target.way = Way::replace;
  if (found.exists) takeOverAttributes(target.fd, earlier);
  return Opening::ok;
}

}  // namespace

Opening openTarget(const std::string& path, Target& target) {
  discard(target);
  write_signals::hold();
  target.signalsHeld = true;
  const auto found = findTarget(path);
  if (!found) return Opening::refused;
  return openFound(*found, target);
}

Opening openStandardOutput(Target& target) {
  discard(target);
  write_signals::hold();
  target.signalsHeld = true;
  target.fd = STDOUT_FILENO;
  target.ownsFd = false;
  target.way = Way::direct;
  return ::fcntl(STDOUT_FILENO, F_GETFL) >= 0 ? Opening::ok : Opening::refused;
}

bool writeAll(const Target& target, const char* data, std::size_t left) {
  while (left > 0) {
    const ssize_t written = calls().write(target.fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

void startDiskWrites(int fd, std::uint64_t offset, std::uint64_t length) {
#if defined(__linux__)
  ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

bool putInPlace(Target& target) {
  if (target.unnamed && !giveName(target)) return false;
  const int fd = target.fd;
  target.fd = -1;
  // A close that fails may have lost written bytes (a network file system reports them
  // only here): whatever name the file got is taken back.
  if (calls().close(fd) != 0) {
    if (target.temporary.empty()) ::unlinkat(target.folder, target.name.c_str(), 0);
    return false;
  }
  if (target.temporary.empty()) return true;  // linked in under the target's name
  // rename replaces the target in one step: a reader sees the earlier file or the new one.
  if (calls().renameAt(target.folder, target.temporary.c_str(), target.folder, target.name.c_str()) != 0) {
    return false;
  }
  write_signals::forget(target.cleanupSlot);
  target.cleanupSlot = -1;
  target.temporary.clear();
  releaseEarlierFile(target.earlier);
  target.earlier = -1;
  return true;
}

bool writeWhole(Target& target, const std::string& bytes) {
  // No temporary file protects this target, so it is cut and written only now that the
  // whole output is at hand, under a lock that keeps two runs from mixing their bytes.
  // What remains: a run killed (or a system that fails) between the cut and the end of
  // the write leaves the target short; the earlier bytes are gone by then.
  const int fd = target.fd;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return false;
  if (calls().ftruncate(fd, 0) != 0) return false;
  if (!writeAll(target, bytes.data(), bytes.size())) return false;
  if (calls().fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return false;
  target.fd = -1;
  return calls().close(fd) == 0;  // the lock goes with the descriptor
}

bool closeDirect(Target& target) {
  const int fd = target.fd;
  target.fd = -1;
  if (!target.ownsFd) return true;
  return calls().close(fd) == 0;
}

void discard(Target& target) {
  if (target.ownsFd) closeQuietly(target.fd);
  target.fd = -1;
  closeQuietly(target.earlier);  // still linked under the target's name: nothing is freed
  if (!target.temporary.empty()) {
    ::unlinkat(target.folder, target.temporary.c_str(), 0);
    target.temporary.clear();
  }
  write_signals::forget(target.cleanupSlot);
  target.cleanupSlot = -1;
  if (target.folder >= 0) ::close(target.folder);
  target.folder = -1;
  if (target.signalsHeld) write_signals::release();
  target = Target{};
}

}  // namespace tavelo::file_platform
