#include "output/spectrum_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "base/field_splitter.h"
#include "base/limits.h"
#include "base/text_rules.h"
#include "output/number_forms.h"
#include "output/output_file.h"
#include "base/parallel_for.h"

namespace tavelo {
namespace {

constexpr std::string_view kDefaultTitle = "Fast Fourier Transform";
constexpr std::string_view kDefaultUnit = "unit";
constexpr int kMaxLabelFields = 100;
constexpr std::size_t kMaxUnitLength = kTitleCapacity - 1;
constexpr int kNumberWidth = kFloatFieldWidth;  // "%14.5e"
// Six fields of fourteen characters and CR LF.
constexpr std::size_t kSpectrumLineLength = 6 * kNumberWidth + 2;
// Spectrum lines per block: blocks are formatted on all threads and written in order.
constexpr int kBlockLines = 16384;

// Field `column` (counted from 1) of a names or units text, or nothing when the column
// lies outside the fields found.
bool pickField(std::string_view text, int column, int maxFields, std::string& field) {
  if (column < 1) return false;
  std::array<const char*, kMaxLineFields> table{};
  std::array<char, kLineCapacity + 1> scratch{};
  const int count = splitFields(kDataSeparators, text, 0, kLineCapacity, table, maxFields, scratch);
  if (column > count) return false;
  field = table[static_cast<std::size_t>(column - 1)];
  return true;
}

std::string headerLines(const SpectrumDescription& description) {
  const HeaderLines& header = description.header;
  std::string title(header.titleSeen ? std::string_view(header.titleText) : kDefaultTitle);
  title.resize(std::min(title.size(), kMaxUnitLength));

  std::string label;
  if (header.namesSeen) pickField(header.namesText, description.column, kMaxLabelFields, label);

  std::string unit;
  if (!header.unitSeen || !pickField(header.unitText, description.column, description.column, unit)) {
    unit = kDefaultUnit;
  }
  unit.resize(std::min(unit.size(), kMaxUnitLength));

  std::array<char, kMaxNumberText> number;
  const char* numberEnd = formatGeneral(number.data(), description.frequency);

  std::string text;
  text += "T: " + title + "\r\n";
  text += "S: sampling frequency = ";
  text.append(number.data(), static_cast<std::size_t>(numberEnd - number.data()));
  text += "Hz\r\n";
  text += "C: frequency";
  for (const char* word : {"Mag", "Power", "Area", "Real", "Imag"}) text += " " + label + word;
  text += "\r\n";
  text += "U: *hertz* *" + unit + "* *" + unit + "_" + unit + "* *" + unit + "_sec* *" + unit +
          "* *j_" + unit + "* \r\n";
  return text;
}

// The six values of frequency index r, each rounded to single precision where the
// computation stores it; the formatting then works on the widened float.
char* spectrumLine(char* out, const Complex& value, int r, float fs, float countAsFloat) {
  const double m = value.magnitude();
  const float magnitude = static_cast<float>(m);
  const float values[6] = {
      static_cast<float>((double(r) * double(fs)) / double(countAsFloat)),
      magnitude,
      static_cast<float>(m * double(magnitude)),
      static_cast<float>((double(magnitude) * double(countAsFloat)) / double(fs)),
      value.real(),
      value.imag(),
  };
  for (float v : values) out = formatFloatField(out, v);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Formats the spectrum lines in blocks on every thread and hands each block to the file
// in order, while later blocks are being formatted. A block waits only for earlier ones.
class BlockWriter {
 public:
  BlockWriter(OutputFile& file, std::span<const Complex> spectrum, float frequency, int lastIndex)
      : file_(file), spectrum_(spectrum), frequency_(frequency), lastIndex_(lastIndex) {}

  void run() {
    const int blocks = lastIndex_ / kBlockLines + 1;
    parallelFor(blocks, [this](int block) { writeBlock(block); });
  }

  // A block that could not be formatted or written; the file then must not be kept.
  bool failed() const { return failed_; }

 private:
  void writeBlock(int block) {
    const int first = block * kBlockLines;
    const int last = std::min(lastIndex_ + 1, first + kBlockLines);
    const std::size_t capacity = static_cast<std::size_t>(last - first) * kSpectrumLineLength + kMaxNumberText;
    std::unique_ptr<char[]> text(failed_ ? nullptr : new (std::nothrow) char[capacity]);
    char* end = text.get();
    if (text) {
      const float countAsFloat = static_cast<float>(spectrum_.size());
      for (int r = first; r < last; ++r) {
        end = spectrumLine(end, spectrum_[static_cast<std::size_t>(r)], r, frequency_, countAsFloat);
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return next_ == block; });
    // A block that could not be formatted fails the file like a failed write.
    if (!text) failed_ = true;
    if (!failed_) {
      lock.unlock();
      const bool written =
          file_.write(std::string_view(text.get(), static_cast<std::size_t>(end - text.get()))) ==
          OutputFile::Status::ok;
      lock.lock();
      if (!written) failed_ = true;
    }
    ++next_;
    turn_.notify_all();
  }

  OutputFile& file_;
  const std::span<const Complex> spectrum_;
  const float frequency_;
  const int lastIndex_;
  std::mutex mutex_;
  std::condition_variable turn_;
  int next_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace

WriteResult writeSpectrum(const std::string& path, const SpectrumDescription& description,
                          std::span<const Complex> spectrum) {
  if (path.size() >= static_cast<std::size_t>(kPathCapacity)) return WriteResult::openFailed;
  OutputFile file;
  if (file.open(path) != OutputFile::Status::ok) return WriteResult::openFailed;

  file.write(headerLines(description));

  // The last index is N/2; an empty spectrum (never the case after a successful
  // transform) writes no spectrum lines.
  const int lastIndex = spectrum.empty() ? -1 : static_cast<int>(spectrum.size() / 2);
  if (lastIndex >= 0) {
    BlockWriter writer(file, spectrum, description.frequency, lastIndex);
    writer.run();
    if (writer.failed()) return WriteResult::writeFailed;  // the temporary file is discarded
  }
  return file.commit() == OutputFile::Status::ok ? WriteResult::ok : WriteResult::writeFailed;
}

}  // namespace tavelo
