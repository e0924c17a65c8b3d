// Tavelo's entry point on Windows: the command line is one text. Five command-line fields
// run the batch run, fewer open the window, and every message is a message box, as the
// legacy program does; app/dispatch.h runs what the command line asks for. A command line with options is split into
// arguments by the runtime's rules and read by the same rules as on Linux; its messages go to the standard error the
// program was given or to the console it was started from, so that a script never waits on a message box, and are
// message boxes only when there is neither.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/dispatch.h"
#include "app/options.h"
#include "run/messages.h"
#include "ui/message_box_sink.h"
#include "ui/png_pictures.h"
#include "ui/win32/win32_services.h"
#include "ui/window_entry.h"

namespace {

bool isLeadByte(unsigned char c) { return ::IsDBCSLeadByte(c) != 0; }

HANDLE usableHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return ::GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

// The text streams of a run with options: those the program was given (a redirection or
// a pipe of a script), else the console of the process that started it. Standard output
// is reopened on that console too, for the analysis file and the peaks table.
struct TextStreams {
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

TextStreams findTextStreams() {
  TextStreams streams{usableHandle(::GetStdHandle(STD_OUTPUT_HANDLE)), usableHandle(::GetStdHandle(STD_ERROR_HANDLE))};
  if (streams.output != nullptr && streams.error != nullptr) return streams;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return streams;
  const HANDLE console =
      usableHandle(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  if (console == nullptr) return streams;
  if (streams.output == nullptr) {
    streams.output = console;
    ::SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (std::freopen("CONOUT$", "wb", stdout) == nullptr) streams.output = nullptr;
  }
  if (streams.error == nullptr) {
    streams.error = console;
    ::SetStdHandle(STD_ERROR_HANDLE, console);
  }
  return streams;
}

bool writeAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!::WriteFile(handle, text.data(), piece, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

// Text in the console's convention: CR LF line ends.
std::string consoleLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 64);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Messages as lines "tavelo: message" on a stream.
class StreamSink : public tavelo::MessageSink {
 public:
  explicit StreamSink(HANDLE handle) : handle_(handle) {}
  void show(std::string_view message) override {
    writeAll(handle_, consoleLines("tavelo: " + std::string(message) + "\n"));
  }

 private:
  HANDLE handle_;
};

// A command line with options. One that cannot be used gives one message and exit
// status 2; the window's messages stay message boxes.
int runWithOptions(const std::vector<std::string_view>& arguments, tavelo::MessageSink& boxes) {
  const tavelo::OptionsResult parsed =
      tavelo::parseOptions(arguments, tavelo::Capabilities{.pngPictures = tavelo::pngPicturesAvailable()});
  const bool window = parsed.ok() && parsed.options.mode == tavelo::RunMode::window;
  const TextStreams streams = window ? TextStreams{} : findTextStreams();
  StreamSink lines(streams.error);
  tavelo::Entry entry;
  entry.messages = streams.error != nullptr ? static_cast<tavelo::MessageSink*>(&lines) : &boxes;
  // The usage or the version: exit status 0, or 1 with a message when the stream given
  // cannot take it (a full disk, a closed pipe).
  entry.print = [&](std::string_view text) {
    if (streams.output == nullptr) {
      boxes.show(text);
      return 0;
    }
    if (writeAll(streams.output, consoleLines(std::string(text) + (text.ends_with('\n') ? "" : "\n")))) return 0;
    entry.messages->show(tavelo::messages::couldNotWrite("standard output"));
    return 1;
  };
  entry.window = [&](tavelo::Session& session) { return tavelo::runWindow(session, boxes, 0, nullptr); };
  return tavelo::dispatch(parsed, entry);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  tavelo::ui::Win32Services services(instance);
  tavelo::ui::MessageBoxSink messages(services);

  // The arguments as the runtime splits them (quotes, backslashes before quotes).
  std::vector<std::string_view> arguments;
  for (int i = 1; i < __argc && __argv != nullptr; ++i) arguments.emplace_back(__argv[i]);
  if (tavelo::hasOptions(arguments)) return runWithOptions(arguments, messages);

  // Without options, the legacy rules on the process's own command line, not WinMain's
  // copy: the program's name is removed by Tavelo's rules (a quoted name, double-byte
  // lead bytes), not the runtime's.
  const char* commandLine = ::GetCommandLineA();
  const std::string_view text = tavelo::stripProgramName(commandLine ? commandLine : "", &isLeadByte);
  tavelo::OptionsResult parsed;
  parsed.options.fields = tavelo::parseCommandLine(text);
  parsed.options.mode = parsed.options.fields.fieldCount == 5 ? tavelo::RunMode::legacyBatch : tavelo::RunMode::window;
  tavelo::Entry entry;
  entry.messages = &messages;
  entry.window = [&](tavelo::Session& session) { return tavelo::runWindow(session, messages, 0, nullptr); };
  // The legacy text command line has no standard streams: "-" is a file's name.
  entry.standardStreams = false;
  return tavelo::dispatch(parsed, entry);
}
