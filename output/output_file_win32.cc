// OutputFile on Windows: open, and the file calls of output_file_platform.h, with the
// Win32 file API.
// fd_ holds a C runtime descriptor over the Win32 handle, so the class is the same on
// both platforms.

#include "output/output_file.h"
#include "output/output_file_platform.h"

#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tavelo {
namespace {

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

namespace file_platform {

bool writeAll(int fd, const char* data, std::size_t left) {
  constexpr std::size_t kChunk = 1 << 20;
  while (left > 0) {
    const DWORD chunk = left > kChunk ? static_cast<DWORD>(kChunk) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(handleOf(fd), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool replaceFile(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

}  // namespace file_platform
}  // namespace tavelo
