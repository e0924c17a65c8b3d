// OutputFile on Windows: the same contract as on POSIX systems, with the Win32 file API.
// fd_ holds a C runtime descriptor over the Win32 handle, so the class is the same on
// both platforms.

#include "output/output_file.h"

#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tavelo {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The folder part of `path`, with its separator, or empty for a bare name ("C:" stays
// with its name's drive).
std::string folderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A descriptor that owns `handle`; closing it closes the handle.
int descriptorOf(HANDLE handle) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

OutputFile::Status OutputFile::open(const std::string& path) {
  discard();
  failed_ = false;
  buffer_.clear();
  if (path.empty() || path.find('\0') != std::string::npos) return Status::openFailed;
  target_ = path;

  // Opening the existing target tells what it is: a device (NUL, CON, a pipe) is written
  // directly; a disk file that opens for writing is replaced; one that does not (read
  // only, a folder) is refused, as opening it would be.
  const HANDLE existing = ::CreateFileA(target_.c_str(), GENERIC_WRITE, kShare, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    if (::GetFileType(existing) != FILE_TYPE_DISK) {
      fd_ = descriptorOf(existing);
      return fd_ >= 0 ? Status::ok : Status::openFailed;
    }
    ::CloseHandle(existing);
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return Status::openFailed;
  }

  const std::string folder = folderOf(target_);
  const std::string stem = folder + ".tavelo-" + std::to_string(::GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".tmp";
    const HANDLE temporary = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temporary != INVALID_HANDLE_VALUE) {
      fd_ = descriptorOf(temporary);
      if (fd_ < 0) {
        ::DeleteFileA(name.c_str());
        return Status::openFailed;
      }
      temporary_ = name;
      return Status::ok;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return Status::openFailed;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  // A folder that holds no new file of ours may still let the target itself be written.
  const HANDLE direct = ::CreateFileA(target_.c_str(), GENERIC_WRITE, kShare, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (direct == INVALID_HANDLE_VALUE) return Status::openFailed;
  fd_ = descriptorOf(direct);
  return fd_ >= 0 ? Status::ok : Status::openFailed;
}

OutputFile::Status OutputFile::write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return Status::writeFailed;
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) return flush();
  return Status::ok;
}

OutputFile::Status OutputFile::flush() {
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const DWORD chunk = left > kFlushSize ? static_cast<DWORD>(kFlushSize) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(handleOf(fd_), data, chunk, &written, nullptr) || written == 0) {
      failed_ = true;
      return Status::writeFailed;
    }
    data += written;
    left -= written;
  }
  buffer_.clear();
  return Status::ok;
}

OutputFile::Status OutputFile::commit() {
  if (fd_ < 0) return Status::writeFailed;
  if (!failed_) flush();
  const int fd = fd_;
  fd_ = -1;
  if (::_close(fd) != 0) failed_ = true;
  if (failed_) {
    discard();
    return Status::writeFailed;
  }
  if (!temporary_.empty()) {
    if (!::MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      discard();
      return Status::writeFailed;
    }
    temporary_.clear();
  }
  return Status::ok;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::DeleteFileA(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace tavelo
