// Tavelo's entry point on Windows: the command line is one text, and every message, in
// the batch run too, is a message box. Five command-line fields run the batch run, fewer
// open the window; with options the text is read by the same rules as on Linux.

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/options.h"
#include "app/usage.h"
#include "run/accurate_batch_run.h"
#include "run/batch_run.h"
#include "ui/message_box_sink.h"
#include "ui/win32/win32_services.h"
#include "ui/window_entry.h"

namespace {

bool isLeadByte(unsigned char c) { return ::IsDBCSLeadByte(c) != 0; }

// A text command line with options: the words as options and fields. A command line
// that cannot be used is one message box and exit status 2.
int runWithOptions(const std::vector<std::string_view>& words, tavelo::MessageSink& messages) {
  const tavelo::OptionsResult parsed = tavelo::parseOptions(words);
  if (!parsed.ok()) {
    messages.show(parsed.error);
    return 2;
  }
  const tavelo::Options& options = parsed.options;
  if (options.mode == tavelo::RunMode::help) {
    messages.show(tavelo::usageText());
    return 0;
  }
  if (options.mode == tavelo::RunMode::version) {
    messages.show("Tavelo 1.01");
    return 0;
  }
  // The analysis file, the peaks table and many files at once are the Linux program's.
  if (const std::string option = tavelo::firstOptionBeyondLegacyLayout(options); !option.empty()) {
    messages.show(option + " is not available in the Windows program; see 'tavelo --help'");
    return 2;
  }
  tavelo::RunFields fields;
  fields.inputPath = options.inputPath;
  fields.outputPath = options.outputPath;
  fields.column = options.column;
  fields.frequency = options.frequency;
  fields.fieldCount = options.fieldCount;
  tavelo::Session session(std::move(fields));
  if (options.mode == tavelo::RunMode::window) return tavelo::runWindow(session, messages, 0, nullptr);
  if (options.accurate) return tavelo::runAccurateBatch(session, messages);
  return tavelo::runBatch(session, messages);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The process's own command line, not WinMain's copy: the program's name is removed by
  // Tavelo's rules (a quoted name, double-byte lead bytes), not the runtime's.
  const char* commandLine = ::GetCommandLineA();
  const std::string_view text = tavelo::stripProgramName(commandLine ? commandLine : "", &isLeadByte);

  tavelo::ui::Win32Services services(instance);
  tavelo::ui::MessageBoxSink messages(services);
  const std::vector<std::string_view> words = tavelo::splitWords(text);
  if (tavelo::hasOptions(words)) return runWithOptions(words, messages);

  tavelo::Session session(tavelo::parseCommandLine(text));
  if (session.fields().fieldCount == 5) return tavelo::runBatch(session, messages);
  return tavelo::runWindow(session, messages, 0, nullptr);
}
