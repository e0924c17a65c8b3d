#include "output/target_walk_posix.h"

#include <deque>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tavelo {
namespace {

// As the kernel allows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;
constexpr long kProcMagic = 0x9fa0;  // PROC_SUPER_MAGIC
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The components of `path` in order; "." adds nothing.
void pushFront(std::deque<std::string>& pending, const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

// The protected-links rule: in a sticky folder that everyone may write, only the user's
// own links and the folder owner's are followed.
bool mayFollow(int folder, const struct stat& link) {
  struct stat info;
  if (::fstat(folder, &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

bool inProcessFileSystem(int folder) {
  struct statfs info;
  return ::fstatfs(folder, &info) == 0 && static_cast<long>(info.f_type) == kProcMagic;
}

std::optional<std::string> linkText(int folder, const std::string& name, std::size_t size) {
  std::string text(size + 1, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<std::size_t>(length) > size) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Owns the folder descriptor of the walk; hands it over at the end.
class HeldFolder {
 public:
  explicit HeldFolder(int fd) : fd_(fd) {}
  ~HeldFolder() { reset(-1); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<FoundTarget> findTarget(const std::string& path) {
  if (path.empty() || path.back() == '/') return std::nullopt;
  HeldFolder folder(::open(path[0] == '/' ? "/" : ".", kFolderFlags));
  if (folder.get() < 0) return std::nullopt;
  std::deque<std::string> pending;
  pushFront(pending, path);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    struct stat info;
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // A new file may be made in a folder that exists.
      if (!last || errno != ENOENT || name == "..") return std::nullopt;
      return FoundTarget{folder.release(), name, false, false};
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks || !mayFollow(folder.get(), info)) return std::nullopt;
      if (last && inProcessFileSystem(folder.get())) return FoundTarget{folder.release(), name, true, true};
      const auto text = linkText(folder.get(), name, static_cast<std::size_t>(info.st_size) + 4096);
      if (!text) return std::nullopt;
      // A link that ends in a slash names a folder, which is no output file.
      if (last && text->back() == '/') return std::nullopt;
      if ((*text)[0] == '/') {
        folder.reset(::open("/", kFolderFlags));
        if (folder.get() < 0) return std::nullopt;
      }
      pushFront(pending, *text);
      // A link to "." or to "/" leaves nothing to name: it is a folder.
      if (pending.empty()) return std::nullopt;
      continue;
    }
    if (last) {
      if (name == "..") return std::nullopt;
      return FoundTarget{folder.release(), name, true, false};
    }
    if (!S_ISDIR(info.st_mode)) return std::nullopt;
    // O_NOFOLLOW: a folder swapped for a link since it was looked at is not entered.
    const int next = ::openat(folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) return std::nullopt;
    folder.reset(next);
  }
  return std::nullopt;
}

}  // namespace tavelo
