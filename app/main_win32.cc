// Tavelo's entry point on Windows: the command line is one text, and every message, in
// the batch run too, is a message box. Five command-line fields run the batch run, fewer
// open the window.

#include <windows.h>

#include "app/command_line.h"
#include "run/batch_run.h"
#include "ui/message_box_sink.h"
#include "ui/win32/win32_services.h"
#include "ui/window_entry.h"

namespace {

bool isLeadByte(unsigned char c) { return ::IsDBCSLeadByte(c) != 0; }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The process's own command line, not WinMain's copy: the program's name is removed by
  // Tavelo's rules (a quoted name, double-byte lead bytes), not the runtime's.
  const char* commandLine = ::GetCommandLineA();
  tavelo::Session session(
      tavelo::parseCommandLine(tavelo::stripProgramName(commandLine ? commandLine : "", &isLeadByte)));

  tavelo::ui::Win32Services services(instance);
  tavelo::ui::MessageBoxSink messages(services);
  if (session.fields().fieldCount == 5) return tavelo::runBatch(session, messages);
  return tavelo::runWindow(session, messages, 0, nullptr);
}
