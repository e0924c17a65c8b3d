/*
 * Runs a Python script by asking a server on a Unix socket first, and starts the interpreter
 * itself when no complete answer comes back. Request and answer have the same form, a count and
 * then length-prefixed fields, so arguments and output may hold any bytes. The request carries the
 * word run, the working directory, the script and its arguments; the answer carries the exit
 * status and both streams.
 */
#include "tests/support/python_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavelo::test {
namespace {

// The length counts bytes, so a field may itself contain line feeds: "run" is sent as 3, a line
// feed, then run.
void addField(std::string& request, const std::string& field) {
  request += std::to_string(field.size()) + "\n" + field;
}

bool sendAll(int socket, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // A call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the test program.
    const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string receiveAll(int socket) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // The peer's close marks the end of the answer. An error also returns what has arrived, and
    // parseFields refuses it if it was cut short.
    if (n <= 0) return data;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

// The fields of an answer: a count, then each field as its length, a line feed and its bytes.
std::optional<std::vector<std::string>> parseFields(const std::string& data) {
  std::size_t at = 0;
  const auto number = [&]() -> std::optional<std::size_t> {
    const std::size_t end = data.find('\n', at);
    if (end == std::string::npos || end == at) return std::nullopt;
    std::size_t value = 0;
    for (std::size_t i = at; i < end; ++i) {
      if (data[i] < '0' || data[i] > '9') return std::nullopt;
      value = value * 10 + static_cast<std::size_t>(data[i] - '0');
    }
    at = end + 1;
    return value;
  };
  const std::optional<std::size_t> count = number();
  if (!count) return std::nullopt;
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::optional<std::size_t> length = number();
    // `at` never passes the end of the data, so the subtraction cannot wrap, whereas at + *length
    // could overflow for a huge length.
    if (!length || data.size() - at < *length) return std::nullopt;
    fields.push_back(data.substr(at, *length));
    at += *length;
  }
  return fields;
}

// The script run by the server, or nothing when there is no server to ask.
std::optional<ProgramResult> askServer(const std::string& script, const std::vector<std::string>& arguments) {
  const char* const path = TAVELO_PYTHON_SOCKET;
  sockaddr_un address{};
  // An equal length is refused too, because strcpy also needs room for the terminating zero.
  if (std::strlen(path) >= sizeof address.sun_path) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  char directory[4096];
  // The server is another process with a directory of its own, so the request must name the
  // caller's.
  if (getcwd(directory, sizeof directory) == nullptr) return std::nullopt;

  const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return std::nullopt;
  std::string request = std::to_string(3 + arguments.size()) + "\n";
  addField(request, "run");
  addField(request, directory);
  addField(request, script);
  for (const std::string& argument : arguments) addField(request, argument);
  std::optional<std::vector<std::string>> answer;
  if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      sendAll(connection, request)) {
    answer = parseFields(receiveAll(connection));
  }
  close(connection);
  if (!answer || answer->size() != 3) return std::nullopt;
  ProgramResult result;
  result.exitStatus = std::atoi((*answer)[0].c_str());
  result.standardOutput = (*answer)[1];
  result.standardError = (*answer)[2];
  return result;
}

}  // namespace

ProgramResult runPython(const std::string& script, const std::vector<std::string>& arguments) {
  if (std::optional<ProgramResult> served = askServer(script, arguments)) return *served;
  std::vector<std::string> all{script};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runProgram(TAVELO_NUMPY_PYTHON, all);
}

}  // namespace tavelo::test
