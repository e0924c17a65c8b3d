#pragma once

// The main dialog: the user names the files, the column and the sampling frequency, loads
// the data, computes the spectrum and writes it. Each command reads the fields, calls a
// session step, shows the step's messages and sets the buttons from the session's state;
// the dialog keeps nothing between two calls but whether it is drawing the preview and
// the step it runs. Input Data and Compute PSD do their work off the window's thread
// (DialogHost::runStep) and end on it exactly as a step run in place would; while one
// runs, no other step starts, and a close request cancels it and closes once it ended.

#include <functional>
#include <string_view>

#include "run/session.h"
#include "ui/platform.h"

namespace tavelo::ui {

// Commands that belong to no control: the dialog sends or posts them to itself.
namespace command {
inline constexpr int drawPreview = 11;
inline constexpr int readHeader = 13;
}  // namespace command

class MainDialog final : public DialogHandler {
 public:
  MainDialog(Session& session, ProcessServices& services) : session_(session), services_(services) {}

  bool onInit(DialogHost& host) override;
  bool onCommand(DialogHost& host, int id) override;
  void onPaint(DialogHost& host) override;
  void onClose(DialogHost& host) override;

 private:
  void chooseInputFile(DialogHost& host);
  void chooseOutputFile(DialogHost& host);
  void preview(DialogHost& host);
  void readHeader(DialogHost& host);
  void inputData(DialogHost& host);
  void computeSpectrum(DialogHost& host);
  void outputData(DialogHost& host);
  void showButtonStates(DialogHost& host);
  // Runs `work` through the host with the step buttons disabled; true when it ran to its
  // end and the dialog is still open, so that its result is to be taken.
  bool runStep(DialogHost& host, std::string_view title, const std::function<void(StepProgress&)>& work,
               bool cancellable = true);
  // Shows the step's messages; true when it succeeded.
  bool report(const StepResult& result);

  Session& session_;
  ProcessServices& services_;
  bool drawing_ = false;
  StepProgress* step_ = nullptr;  // the step running, if any
  bool closeAfterStep_ = false;
};

// Runs the main dialog modally from its template until it is closed; returns the
// platform's result of the run (-1 when the window could not be created).
int runMainDialog(Session& session, ProcessServices& services);

}  // namespace tavelo::ui
