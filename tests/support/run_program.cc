/*
 * Starts programs with fork and execv, gathers both output streams through pipes, and offers
 * helpers that feed a program's descriptors from a separate writer process. The parent reads until
 * both streams end and only then waits for the child, so a child with much output is not left
 * blocked on a full pipe. The helpers are meant to run in the child, between fork and execv.
 */
#include "tests/support/run_program.h"

#include <cstdlib>
#include <stdexcept>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelo::test {

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return runProgram(program, arguments, [] { return true; });
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<bool()>& inChild) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, whose
    // text would otherwise come out twice.
    if (!inChild()) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held the write ends open, its reads would never see the end of the streams.
  close(out[1]);
  close(err[1]);
  ProgramResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  while (open > 0) {
    // Waiting on both pipes at once matters: reading one to its end first could hang while the
    // child is blocked writing to the other.
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream is no longer waited for.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  // After death by a signal the status keeps its initial -1.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

std::string taveloBinary() {
  const char* path = std::getenv("TAVELO_BINARY");
  if (path == nullptr) throw std::runtime_error("TAVELO_BINARY is not set");
  return path;
}

bool startWriter(const std::string& content, const std::function<int()>& openTarget) {
  const pid_t writer = fork();
  if (writer < 0) return false;
  if (writer == 0) {
    // Opened in the writer because opening a FIFO for writing blocks until a reader comes, which
    // would hold up the program meant to read it.
    const int fd = openTarget();
    if (fd < 0) _exit(1);
    for (std::size_t done = 0; done < content.size();) {
      const ssize_t n = write(fd, content.data() + done, content.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  return true;
}

bool pipeInto(int target, const std::string& content) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  const int writeEnd = ends[1];
  if (!startWriter(content, [writeEnd] { return writeEnd; })) return false;
  // The writer has its own copy. If this one stayed open, the program would never see the end of
  // its input.
  close(ends[1]);
  // When pipe already handed out the wanted number, closing it here would close the program's
  // input.
  if (ends[0] != target) {
    if (dup2(ends[0], target) < 0) return false;
    close(ends[0]);
  }
  return true;
}

}  // namespace tavelo::test
