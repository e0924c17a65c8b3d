/*
 * Wraps system calls in plain functions and keeps their addresses twice, in a constant table and
 * in a changeable copy. calls() returns the copy by reference, so replacing an entry redirects
 * later calls made through it across the process.
 */
#include "output/file_calls_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tavelo::file_calls {
namespace {

// openat takes a variable argument list, so its own address would not fit the four-argument
// pointer in Table.
int openAtCall(int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); }
ssize_t writeCall(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int closeCall(int fd) { return ::close(fd); }
int linkAtCall(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}
int renameAtCall(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat(fromFolder, from, toFolder, to);
}
int ftruncateCall(int fd, off_t length) { return ::ftruncate(fd, length); }
int fsyncCall(int fd) { return ::fsync(fd); }

constexpr Table kSystem{openAtCall, writeCall, closeCall, linkAtCall, renameAtCall, ftruncateCall, fsyncCall};

Table table = kSystem;

}  // namespace

const Table& systemCalls() { return kSystem; }
Table& calls() { return table; }

}  // namespace tavelo::file_calls
