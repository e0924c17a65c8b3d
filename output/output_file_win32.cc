// OutputFile on Windows: finding and opening the target, and putting the finished file
// in its place (output_file_platform.h), with the Win32 file API.
// The descriptors are C runtime descriptors over Win32 handles, so the shared part is
// the same on both platforms.

#include "output/output_file_platform.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tavelo::file_platform {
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

Opening openTarget(const std::string& path, Target& target) {
  discard(target);
  target.name = path;

  // Opening the existing target tells what it is: a device (NUL, CON, a pipe) is written
  // directly; a disk file that opens for writing is replaced; one that does not (read
  // only, a folder) is refused, as opening it would be.
  const HANDLE existing =
      ::CreateFileA(target.name.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    if (::GetFileType(existing) != FILE_TYPE_DISK) {
      target.fd = descriptorOf(existing);
      target.way = Way::direct;
      return target.fd >= 0 ? Opening::ok : Opening::refused;
    }
    target.existed = true;
    // Kept for a direct write when no temporary file can be made.
    target.fd = descriptorOf(existing);
    if (target.fd < 0) return Opening::refused;
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return Opening::refused;
  }

  const std::string folder = folderOf(target.name);
  const std::string stem = folder + ".tavelo-" + std::to_string(::GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".tmp";
    const HANDLE temporary =
        ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temporary != INVALID_HANDLE_VALUE) {
      if (target.fd >= 0) ::_close(target.fd);
      target.fd = descriptorOf(temporary);
      if (target.fd < 0) {
        ::DeleteFileA(name.c_str());
        return Opening::refused;
      }
      target.temporary = name;
      target.way = Way::replace;
      return Opening::ok;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return Opening::refused;
    if (error == ERROR_ACCESS_DENIED) {
      // A folder that takes no new file may still let the existing target be written.
      if (!target.existed) return Opening::refused;
      target.way = Way::whenReady;
      return Opening::ok;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  // Out of space, or a name the folder cannot hold: an earlier file is kept.
  return Opening::notSafely;
}

Opening openStandardOutput(Target& target) {
  discard(target);
  target.fd = ::_fileno(stdout);
  target.ownsFd = false;
  target.way = Way::direct;
  return target.fd >= 0 ? Opening::ok : Opening::refused;
}

bool writeAll(const Target& target, const char* data, std::size_t left) {
  constexpr std::size_t kChunk = 1 << 20;
  while (left > 0) {
    const DWORD chunk = left > kChunk ? static_cast<DWORD>(kChunk) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(handleOf(target.fd), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

void startDiskWrites(int, std::uint64_t, std::uint64_t) {}

bool putInPlace(Target& target) {
  const int fd = target.fd;
  target.fd = -1;
  if (::_close(fd) != 0) return false;
  if (::MoveFileExA(target.temporary.c_str(), target.name.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) return false;
  target.temporary.clear();
  return true;
}

bool writeWhole(Target& target, const std::string& bytes) {
  // The target is cut and written only now that the whole output is at hand, locked so
  // that two runs never mix their bytes; a run killed during the write leaves it short.
  const HANDLE handle = handleOf(target.fd);
  OVERLAPPED whole{};
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return false;
  LARGE_INTEGER start{};
  const bool written = ::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle) &&
                       writeAll(target, bytes.data(), bytes.size()) && ::FlushFileBuffers(handle);
  ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
  const int fd = target.fd;
  target.fd = -1;
  return ::_close(fd) == 0 && written;
}

bool closeDirect(Target& target) {
  const int fd = target.fd;
  target.fd = -1;
  if (!target.ownsFd) return true;
  return ::_close(fd) == 0;
}

void discard(Target& target) {
  if (target.ownsFd && target.fd >= 0) ::_close(target.fd);
  if (!target.temporary.empty()) ::DeleteFileA(target.temporary.c_str());
  target = Target{};
}

}  // namespace tavelo::file_platform
