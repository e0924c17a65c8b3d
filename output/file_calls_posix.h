#pragma once

// The system calls through which OutputFile changes files on POSIX systems, gathered in
// one table so that a test can make one of them fail the way a real system does on a
// rare day (a close that reports a lost write, a file system out of inodes). The program
// never changes the table; a test that does puts systemCalls() back.

#include <cstddef>

#include <sys/types.h>

namespace tavelo::file_calls {

struct Table {
  int (*openAt)(int folder, const char* name, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*close)(int fd);
  int (*linkAt)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*renameAt)(int fromFolder, const char* from, int toFolder, const char* to);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
};

const Table& systemCalls();
// The table in use.
Table& calls();

}  // namespace tavelo::file_calls
