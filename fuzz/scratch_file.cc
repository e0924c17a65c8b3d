/*
 * Keeps one memfd open for the object's lifetime and rewrites it in place, so the path stays valid
 * across refills.
 */
#include "fuzz/scratch_file.h"

#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace tavelo::fuzz {

ScratchFile::ScratchFile() : fd_(memfd_create("tavelo-fuzz", MFD_CLOEXEC)) {
  if (fd_ < 0) std::abort();
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

ScratchFile::~ScratchFile() { ::close(fd_); }

void ScratchFile::fill(std::string_view bytes) {
  // Emptied first, or a shorter input would keep the tail of a longer one.
  if (::ftruncate(fd_, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace tavelo::fuzz
