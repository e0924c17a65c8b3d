#include "ui/main_dialog.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "base/number_syntax.h"
#include "resources/dialog_templates.h"
#include "run/messages.h"
#include "ui/about_box.h"
#include "ui/list_rows.h"
#include "ui/preview.h"
#include "ui/spectrum_view_data.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;

constexpr FileFilter kDataFileFilters[] = {
    {"Data Files (*.dat)", "*.dat"},
    {"All Files (*.*)", "*.*"},
};

// A path field takes at most 299 characters, so the path used is the path shown.
constexpr int kPathFieldLimit = kPathCapacity - 1;

bool fitsPathField(const std::string& path) { return path.size() <= static_cast<std::size_t>(kPathFieldLimit); }

// The path a field shows. It is used whole: were a longer one ever to get in, the steps
// refuse it naming all of it, where cutting it would name another file.
std::string pathField(const DialogHost& host, int id) { return host.text(id); }

// Empties `path` when a path field cannot hold it, and returns what it held then.
std::string takeUnfitPath(std::string& path) {
  if (fitsPathField(path)) return {};
  return std::exchange(path, std::string());
}

// Asks for a file starting from `path`; true, with `path` replaced, when the user
// confirmed one that a path field can hold.
bool choose(ProcessServices& services, DialogHost& host, std::string& path, bool mustExist) {
  std::string chosen = path;
  if (!services.chooseFile(host, chosen, mustExist, kDataFileFilters)) return false;
  // The chooser's buffer holds 299 characters: a longer path cannot be chosen, and cutting
  // it would name another file.
  if (!fitsPathField(chosen)) return false;
  path = std::move(chosen);
  return true;
}

// The commands that start a step, or a header scan that would change what a load
// describes: none runs while a step does.
bool startsStep(int id) {
  switch (id) {
    case control::inputFileButton:
    case control::inputDataButton:
    case command::readHeader:
    case control::computeButton:
    case control::outputDataButton: return true;
    default: return false;
  }
}

constexpr int kStepButtons[] = {control::inputFileButton, control::inputDataButton, control::computeButton,
                                control::outputDataButton};

}  // namespace

bool MainDialog::onInit(DialogHost& host) {
  RunFields& fields = session_.fields();
  host.setIcon("TaveloIcon");
  host.setTextLimit(control::inputPathField, kPathFieldLimit);
  host.setTextLimit(control::outputPathField, kPathFieldLimit);
  // A command-line path too long for its field is not shown cut, as a cut path names
  // another file: the field starts empty, so what it shows is what will be used, and the
  // path is refused as the batch run refuses it, with the whole path in the message.
  const std::string unfitInput = takeUnfitPath(fields.inputPath);
  const std::string unfitOutput = takeUnfitPath(fields.outputPath);
  host.setText(control::inputPathField, fields.inputPath);
  host.setText(control::outputPathField, fields.outputPath);
  host.setText(control::columnField, std::to_string(fields.column));
  host.setText(control::frequencyField, generalText(fields.frequency));
  // With a command line the column names are listed before the window is first shown;
  // a refused input path says so instead of reading the empty field.
  if (!unfitInput.empty()) {
    report(StepResult(Failure::headerNotOpened, unfitInput));
  } else if (fields.fieldCount >= 1) {
    host.sendCommand(command::readHeader);
  }
  if (!unfitOutput.empty()) report(StepResult(Failure::outputNotOpened, unfitOutput));
  showButtonStates(host);
  return true;
}

bool MainDialog::onCommand(DialogHost& host, int id) {
  if (step_ != nullptr && startsStep(id)) return true;
  switch (id) {
    case control::inputFileButton: chooseInputFile(host); return true;
    case control::outputFileButton: chooseOutputFile(host); return true;
    case command::drawPreview: preview(host); return true;
    case control::inputDataButton: inputData(host); return true;
    case command::readHeader: readHeader(host); return true;
    case control::computeButton: computeSpectrum(host); return true;
    case control::outputDataButton: outputData(host); return true;
    case control::aboutButton: {
      AboutBox about;
      services_.runDialog(resources::aboutBox(), about);
      return true;
    }
    case control::exitButton: onClose(host); return true;
    default: return false;  // list selections, Enter (1) and Escape (2) do nothing
  }
}

void MainDialog::onPaint(DialogHost& host) {
  // The plot is not kept, so every paint of the dialog draws it again, once the paint is
  // over. A paint request raised while the preview is being drawn is already answered by
  // that drawing; answering it again would redraw for ever.
  if (drawing_) return;
  host.postCommand(command::drawPreview);
}

void MainDialog::onClose(DialogHost& host) {
  // The step's thread must not outlive the session it works on: it stops, and the dialog
  // closes when runStep returns.
  if (step_ != nullptr) {
    step_->cancel();
    closeAfterStep_ = true;
    return;
  }
  host.close(0);
}

bool MainDialog::runStep(DialogHost& host, std::string_view title, const std::function<void(StepProgress&)>& work,
                         bool cancellable) {
  StepProgress progress;
  progress.setCancellable(cancellable);
  step_ = &progress;
  for (const int id : kStepButtons) host.setEnabled(id, false);
  const bool ended = host.runStep(title, progress, [&work, &progress] { work(progress); });
  step_ = nullptr;
  host.setEnabled(control::inputFileButton, true);
  host.setEnabled(control::inputDataButton, true);
  showButtonStates(host);
  if (closeAfterStep_) {
    host.close(0);
    return false;
  }
  return ended;
}

bool MainDialog::report(const StepResult& result) {
  for (const std::string& text : messageTexts(result, Face::window)) services_.showMessage(text);
  return result.ok();
}

void MainDialog::chooseInputFile(DialogHost& host) {
  std::string& path = session_.fields().inputPath;
  if (!choose(services_, host, path, true)) return;
  host.setText(control::inputPathField, path);
  host.postCommand(command::readHeader);
}

void MainDialog::chooseOutputFile(DialogHost& host) {
  std::string& path = session_.fields().outputPath;
  if (!choose(services_, host, path, false)) return;
  host.setText(control::outputPathField, path);
}

void MainDialog::preview(DialogHost& host) {
  drawing_ = true;
  drawPreview(host, session_.spectrum());
  drawing_ = false;
}

void MainDialog::readHeader(DialogHost& host) {
  RunFields& fields = session_.fields();
  fields.inputPath = pathField(host, control::inputPathField);
  WaitCursor wait(services_);
  // The list keeps the rows of the last header that could be read.
  if (!report(session_.readHeader(fields.inputPath))) return;
  host.resetList(control::columnList);
  const std::vector<std::string> rows = columnRows(session_.header().namesText);
  for (std::size_t i = 0; i < rows.size(); ++i) host.insertRow(control::columnList, static_cast<int>(i), rows[i]);
}

void MainDialog::inputData(DialogHost& host) {
  RunFields& fields = session_.fields();
  fields.inputPath = pathField(host, control::inputPathField);
  host.sendCommand(command::readHeader);

  // A text that does not begin with a number keeps the stored value; a refused value
  // stays stored. The column is refused before the frequency is read.
  const std::string columnText = host.text(control::columnField);
  readInteger(columnText.data(), columnText.data() + columnText.size(), fields.column);
  if (!report(Session::checkColumn(fields.column))) return;
  const std::string frequencyText = host.text(control::frequencyField);
  readFloat(frequencyText.data(), frequencyText.data() + frequencyText.size(), fields.frequency);
  if (!report(Session::checkFrequency(fields.frequency))) return;

  WaitCursor wait(services_);
  const bool curveShown = session_.state() == SessionState::spectrumReady;
  // The set is read aside: a cancelled load leaves the session as it was.
  LoadedInput loaded;
  const bool ended = runStep(host, "Input Data", [&](StepProgress& progress) {
    loaded = session_.loadInput(fields.inputPath, fields.column, fields.frequency, &progress);
  });
  if (!ended) return;
  // A failed load keeps the previous set, so the states it allowed stay valid.
  if (!report(session_.takeInput(std::move(loaded)))) return;
  showButtonStates(host);
  // The curve belongs to a spectrum that is gone: the box shows nothing until Compute PSD
  // draws again, also where the box keeps what was drawn and shows it at every repaint.
  if (curveShown) host.surface(control::plotBox).clear();
}

void MainDialog::computeSpectrum(DialogHost& host) {
  // The button is disabled unless data are loaded, but a command may still arrive.
  if (session_.state() != SessionState::dataLoaded) return;
  {
    WaitCursor wait(services_);
    // The transform works on a copy, so a cancelled one leaves the loaded set as it was;
    // the view's other estimates need the samples too.
    std::vector<float> points;
    ComputedSpectrum computed;
    const bool ended = runStep(host, "Compute PSD", [&](StepProgress& progress) {
      points = dataPoints(session_.sampleSet());
      computed = session_.computeAside(true, &progress);
    });
    if (!ended) return;
    // Without the memory for a copy, the transform runs in place as the batch run's does.
    const StepResult result = computed.noMemory ? session_.compute() : session_.takeSpectrum(std::move(computed));
    if (report(result)) {
      showButtonStates(host);
      host.spectrumComputed([this, &host, &points] {
        // The view's copy of a large spectrum takes long too, so it is made beside the
        // window as well. The spectrum is the session's already: this part cannot be
        // cancelled.
        SpectrumViewData data;
        runStep(
            host, "Compute PSD",
            [this, &data, &points](StepProgress&) {
              data = spectrumViewData(session_);
              data.samples = std::move(points);
            },
            false);
        return data;
      });
      // Closed while the view's copy was made: nothing more reaches the dialog.
      if (closeAfterStep_) return;
    }
  }
  host.resetList(control::statisticsList);
  const std::array<std::string, 7> rows = statisticsRows(session_.sampleSet(), session_.statistics());
  for (std::size_t i = 0; i < rows.size(); ++i) host.insertRow(control::statisticsList, static_cast<int>(i), rows[i]);
  preview(host);
}

void MainDialog::outputData(DialogHost& host) {
  if (session_.state() != SessionState::spectrumReady) return;
  RunFields& fields = session_.fields();
  fields.outputPath = pathField(host, control::outputPathField);
  WaitCursor wait(services_);
  report(session_.outputData(fields.outputPath));
}

void MainDialog::showButtonStates(DialogHost& host) {
  host.setEnabled(control::computeButton, session_.state() == SessionState::dataLoaded);
  host.setEnabled(control::outputDataButton, session_.state() == SessionState::spectrumReady);
}

int runMainDialog(Session& session, ProcessServices& services) {
  MainDialog dialog(session, services);
  return services.runDialog(resources::mainDialog(), dialog);
}

}  // namespace tavelo::ui
