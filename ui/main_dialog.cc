#include "ui/main_dialog.h"

#include <cmath>
#include <string>
#include <string_view>

#include "app/messages.h"
#include "input/header_scan.h"
#include "input/number_syntax.h"
#include "input/sample_loader.h"
#include "output/spectrum_writer.h"
#include "resources/dialog_templates.h"
#include "spectrum/statistics.h"
#include "spectrum/transform.h"
#include "ui/about_box.h"
#include "ui/list_rows.h"
#include "ui/message_box_sink.h"
#include "ui/preview.h"
#include "ui/spectrum_view_data.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;

constexpr FileFilter kDataFileFilters[] = {
    {"Data Files (*.dat)", "*.dat"},
    {"All Files (*.*)", "*.*"},
};

// A path field holds at most 299 characters, so the path used is the path shown.
std::string pathField(const DialogHost& host, int id) {
  std::string text = host.text(id);
  if (text.size() > kPathCapacity - 1) text.resize(kPathCapacity - 1);
  return text;
}

// Asks for a file starting from `path`; true, with `path` replaced, when the user
// confirmed one that a path field can hold.
bool choose(ProcessServices& services, DialogHost& host, std::string& path, bool mustExist) {
  std::string chosen = path;
  if (!services.chooseFile(host, chosen, mustExist, kDataFileFilters)) return false;
  // The chooser's buffer holds 299 characters: a longer path cannot be chosen, and cutting
  // it would name another file.
  if (chosen.size() > kPathCapacity - 1) return false;
  path = std::move(chosen);
  return true;
}

}  // namespace

bool MainDialog::onInit(DialogHost& host) {
  host.setIcon("TaveloIcon");
  host.setText(control::inputPathField, settings_.inputPath);
  host.setText(control::outputPathField, settings_.outputPath);
  host.setText(control::columnField, std::to_string(settings_.column));
  host.setText(control::frequencyField, generalText(settings_.frequency));
  // With a command line the column names are listed before the window is first shown.
  if (settings_.fieldCount >= 1) host.sendCommand(command::readHeader);
  settings_.computeEnabled = false;
  settings_.spectrumReady = false;
  showButtonStates(host);
  return true;
}

bool MainDialog::onCommand(DialogHost& host, int id) {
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

void MainDialog::onClose(DialogHost& host) { host.close(0); }

void MainDialog::chooseInputFile(DialogHost& host) {
  if (!choose(services_, host, settings_.inputPath, true)) return;
  host.setText(control::inputPathField, settings_.inputPath);
  host.postCommand(command::readHeader);
}

void MainDialog::chooseOutputFile(DialogHost& host) {
  if (!choose(services_, host, settings_.outputPath, false)) return;
  host.setText(control::outputPathField, settings_.outputPath);
}

void MainDialog::preview(DialogHost& host) {
  drawing_ = true;
  drawPreview(host, settings_);
  drawing_ = false;
}

void MainDialog::readHeader(DialogHost& host) {
  settings_.inputPath = pathField(host, control::inputPathField);
  WaitCursor wait(services_);
  if (!scanHeader(settings_)) {
    // The list keeps the rows of the last header that could be read.
    services_.showMessage(messages::couldNotOpen(settings_.inputPath));
    return;
  }
  host.resetList(control::columnList);
  const std::vector<std::string> rows = columnRows(settings_.namesText);
  for (std::size_t i = 0; i < rows.size(); ++i)
    host.insertRow(control::columnList, static_cast<int>(i), rows[i]);
}

void MainDialog::inputData(DialogHost& host) {
  settings_.inputPath = pathField(host, control::inputPathField);
  host.sendCommand(command::readHeader);

  // A text that does not begin with a number keeps the stored value; a refused value
  // stays stored.
  const std::string columnText = host.text(control::columnField);
  readInteger(columnText.data(), columnText.data() + columnText.size(), settings_.column);
  if (settings_.column <= 0) {
    services_.showMessage(messages::kColumnError);
    return;
  }
  const std::string frequencyText = host.text(control::frequencyField);
  readFloat(frequencyText.data(), frequencyText.data() + frequencyText.size(),
            settings_.frequency);
  // Not above zero covers NaN; an infinite rate gives no usable frequency axis either.
  if (!(settings_.frequency > 0.0f) || std::isinf(settings_.frequency)) {
    services_.showMessage(messages::kFrequencyError);
    return;
  }

  WaitCursor wait(services_);
  MessageBoxSink sink(services_);
  // A failed load keeps the previous set, so the states it allowed stay valid.
  if (!loadSamples(settings_, sink)) {
    services_.showMessage(messages::couldNotOpenFileOrColumn(settings_.inputPath));
    return;
  }
  settings_.computeEnabled = true;
  settings_.spectrumReady = false;
  showButtonStates(host);
}

void MainDialog::computeSpectrum(DialogHost& host) {
  // The samples are transformed in place: a second transform of the same load would
  // transform the spectrum. The button is disabled then, but a command may still arrive.
  if (!settings_.computeEnabled) return;
  {
    WaitCursor wait(services_);
    // The statistics describe the loaded samples, padding included, before the transform.
    const Statistics statistics = computeStatistics(settings_.samples.data(), settings_.N);
    settings_.average = statistics.average;
    settings_.variance = statistics.variance;
    settings_.stdDev = statistics.stdDev;
    if (transform(settings_.samples.data(), settings_.N, true)) {
      settings_.computeEnabled = false;
      settings_.spectrumReady = true;
      showButtonStates(host);
      host.spectrumComputed([this] { return spectrumViewData(settings_); });
    } else {
      services_.showMessage(messages::kCouldNotComputeFft);
    }
  }
  host.resetList(control::statisticsList);
  const std::array<std::string, 7> rows = statisticsRows(settings_);
  for (std::size_t i = 0; i < rows.size(); ++i)
    host.insertRow(control::statisticsList, static_cast<int>(i), rows[i]);
  preview(host);
}

void MainDialog::outputData(DialogHost& host) {
  if (!settings_.spectrumReady) return;
  settings_.outputPath = pathField(host, control::outputPathField);
  WaitCursor wait(services_);
  switch (writeSpectrum(settings_)) {
    case WriteResult::ok: break;
    case WriteResult::openFailed:
      services_.showMessage(messages::couldNotOpen(settings_.outputPath));
      break;
    case WriteResult::writeFailed:
      services_.showMessage(messages::couldNotWrite(settings_.outputPath));
      break;
  }
}

void MainDialog::showButtonStates(DialogHost& host) {
  host.setEnabled(control::computeButton, settings_.computeEnabled);
  host.setEnabled(control::outputDataButton, settings_.spectrumReady);
}

int runMainDialog(RunSettings& settings, ProcessServices& services) {
  MainDialog dialog(settings, services);
  return services.runDialog(resources::mainDialog(), dialog);
}

}  // namespace tavelo::ui
