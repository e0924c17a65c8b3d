// OutputFile on POSIX systems: open, and the file calls of output_file_platform.h.

#include "output/output_file.h"
#include "output/output_file_platform.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo {
namespace {

// Follows symbolic links to the file they finally name, so that the rename replaces that
// file and not the link. A dangling link resolves to the path it points to.
std::string resolveLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (length < 0) return path;
    std::string next(link.data(), static_cast<std::size_t>(length));
    if (!next.empty() && next[0] != '/') {
      const std::size_t slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = next;
  }
  return path;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::Status OutputFile::open(const std::string& path) {
  discard();
  failed_ = false;
  buffer_.clear();
  if (path.empty() || path.find('\0') != std::string::npos) return Status::openFailed;
  target_ = resolveLinks(path);

  struct stat info;
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Status::openFailed;
  if (exists && !S_ISREG(info.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ >= 0 ? Status::ok : Status::openFailed;
  }
  if (exists) {
    // The target must be writable as opening it would find it; the probe changes nothing.
    const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return Status::openFailed;
    ::close(probe);
  }

  std::string pattern = folderOf(target_) + "/.tavelo-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ >= 0) {
    temporary_ = pattern;
    if (exists) {
      ::fchmod(fd_, info.st_mode & 07777);
      // Replacing someone else's file as root keeps its owner; failing that is harmless.
      if (::geteuid() == 0 && ::fchown(fd_, info.st_uid, info.st_gid) != 0) errno = 0;
    } else {
      ::fchmod(fd_, newFileMode());
    }
    return Status::ok;
  }
  // A folder that holds no new file of ours may still let the target itself be written.
  if (errno == ENOENT || errno == ENOTDIR) return Status::openFailed;
  fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0 ? Status::ok : Status::openFailed;
}

namespace file_platform {

bool writeAll(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool closeFile(int fd) { return ::close(fd) == 0; }

bool replaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace file_platform
}  // namespace tavelo
