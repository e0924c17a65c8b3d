#include "input/sample_loader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "app/field_splitter.h"
#include "app/messages.h"
#include "input/column_block.h"
#include "input/header_line.h"
#include "input/line_reader.h"
#include "input/number_syntax.h"
#include "spectrum/parallel_for.h"

namespace tavelo {

namespace {

enum class Outcome { kLoaded, kNotOpened, kColumnError, kNoMemory };

// Reads the selected column into `fresh` and pads it; `taken` is the count of data lines.
// Throws std::bad_alloc when the vector cannot grow; the caller turns that into a message.
// Pads `fresh` with (0, 0) to the next power of two; `taken` is the count before.
Outcome padSamples(const LoadLimits& limits, std::vector<Complex>& fresh, std::size_t& taken) {
  taken = fresh.size();
  std::size_t padded = 1;
  while (padded < fresh.size()) padded *= 2;
  if (padded > limits.maxSamples) return Outcome::kNoMemory;
  fresh.resize(padded);  // new elements are (0, 0)
  return Outcome::kLoaded;
}

Outcome readColumnSerial(const RunSettings& settings, const LoadLimits& limits,
                         std::vector<Complex>& fresh, std::size_t& taken) {
  LineReader reader;
  if (!reader.open(settings.inputPath)) return Outcome::kNotOpened;

  const int column = settings.column;
  std::array<const char*, kMaxLineFields> fields{};
  std::array<char, kLineCapacity + 1> scratch{};
  // A field that is no number leaves the value of the previous data line taken (0 on
  // the first), so such a line still adds a defined sample.
  float value = 0.0f;
  while (const std::optional<std::string_view> line = reader.next()) {
    if (isHeaderLine(*line)) continue;
    const int count = splitFields(kDataSeparators, *line, 0, kLineCapacity, fields, column, scratch);
    if (count == 0) continue;
    if (count < column) return Outcome::kColumnError;
    if (fresh.size() >= limits.maxSamples) return Outcome::kNoMemory;
    const char* field = fields[static_cast<std::size_t>(column - 1)];
    readFloat(field, field + std::strlen(field), value);
    fresh.emplace_back(value, 0.0f);
  }

  return padSamples(limits, fresh, taken);
}

// Asks for huge pages for the whole pages inside [data, data + bytes) where the system
// offers them: memory touched for the first time then takes few page faults.
void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kPage = 4096;
  const auto first = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// The read buffer, aligned to a huge page: filling 8 MiB of fresh memory page by small
// page costs more than parsing it on every thread.
constexpr std::align_val_t kHugePage{std::size_t{2} << 20};
struct BufferFree {
  void operator()(char* buffer) const { ::operator delete(buffer, kHugePage); }
};
using ReadBuffer = std::unique_ptr<char, BufferFree>;

ReadBuffer newReadBuffer(std::size_t capacity) {
  ReadBuffer buffer(static_cast<char*>(::operator new(capacity, kHugePage)));
  adviseHugePages(buffer.get(), capacity);
  return buffer;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The parallel reading: blocks of the file, each cut after line feeds into parts that
// are parsed on all threads; what the last part could not finish goes on at the front of
// the next block (less than one piece of kMaxLineLength characters).
class ParallelColumn {
 public:
  ParallelColumn(const LoadLimits& limits, int column, std::vector<Complex>& fresh)
      : limits_(limits), column_(column), fresh_(fresh) {}

  Outcome read(std::FILE* file) {
    const std::size_t blockSize = std::max<std::size_t>(limits_.readBlock, 1);
    const std::size_t capacity = blockSize + LineReader::kMaxLineLength;
    const ReadBuffer buffer = newReadBuffer(capacity);
    std::size_t kept = 0;  // bytes carried over at the front of the buffer
    bool ended = false;
    struct stat info {};
    fileSize_ = fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    while (!ended) {
      const std::size_t got = std::fread(buffer.get() + kept, 1, blockSize, file);
      if (got < blockSize) ended = true;  // the end of the file, or a read error: both end it
      std::size_t size = kept + got;
      if (const void* z = std::memchr(buffer.get() + kept, kCtrlZ, got)) {
        size = static_cast<std::size_t>(static_cast<const char*>(z) - buffer.get());
        ended = true;
      }
      std::size_t end = 0;
      const Outcome outcome = parseBlock(buffer.get(), size, ended, end);
      if (outcome != Outcome::kLoaded) return outcome;
      kept = size - end;
      std::memmove(buffer.get(), buffer.get() + end, kept);
    }
    return Outcome::kLoaded;
  }

 private:
  static constexpr char kCtrlZ = 26;

  // Parses text[0, size) in parts on all threads and joins them in order; `end` is where
  // the unfinished rest begins.
  Outcome parseBlock(const char* text, std::size_t size, bool endOfFile, std::size_t& end) {
    // Part boundaries just after a line feed, where a read always begins.
    const std::size_t wanted = static_cast<std::size_t>(workerCount()) * 4;
    const std::size_t step = std::max<std::size_t>(size / wanted, 1);
    std::vector<std::size_t> bounds{0};
    while (bounds.back() < size) {
      const std::size_t from = bounds.back() + step;
      const void* lf = from < size ? std::memchr(text + from, '\n', size - from) : nullptr;
      bounds.push_back(lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1 : size);
    }
    const int parts = static_cast<int>(bounds.size()) - 1;
    if (blocks_.size() < static_cast<std::size_t>(parts)) blocks_.resize(static_cast<std::size_t>(parts));
    const std::span<ColumnBlock> blocks(blocks_.data(), static_cast<std::size_t>(parts));
    std::atomic<bool> noMemory{false};
    parallelFor(parts, [&](int i) {
      const std::size_t from = bounds[static_cast<std::size_t>(i)];
      const std::size_t to = bounds[static_cast<std::size_t>(i) + 1];
      // Only the last part may end in an unfinished read; the others end at a line feed.
      try {
        parseColumnBlock(text + from, to - from, endOfFile, column_, blocks[static_cast<std::size_t>(i)]);
      } catch (const std::bad_alloc&) {
        noMemory = true;
      }
    });
    if (noMemory) throw std::bad_alloc();
    end = parts == 0 ? 0 : bounds[static_cast<std::size_t>(parts) - 1] + blocks.back().end;
    return join(blocks, size, endOfFile);
  }

  // Appends the parts' samples in file order, failing as the serial loader fails: at the
  // first data line beyond the limit, or at the first short line (refused before its
  // sample would meet the limit). The order is settled first, then the parts are copied
  // into place on all threads.
  Outcome join(std::span<const ColumnBlock> blocks, std::size_t blockBytes, bool endOfFile) {
    std::vector<std::size_t> offsets;
    std::vector<float> repeated;  // the value each part's leading repeats take
    std::size_t total = fresh_.size();
    for (const ColumnBlock& block : blocks) {
      const std::size_t room = limits_.maxSamples - std::min(limits_.maxSamples, total);
      if (block.values.size() > room) return Outcome::kNoMemory;
      if (block.columnError) return Outcome::kColumnError;
      offsets.push_back(total);
      repeated.push_back(last_);
      total += block.values.size();
      if (block.values.size() > block.leadingRepeats) last_ = block.values.back();
    }
    reserveAhead(total, blockBytes, endOfFile);
    grow(total);
    parallelFor(static_cast<int>(blocks.size()), [&](int i) {
      const ColumnBlock& block = blocks[static_cast<std::size_t>(i)];
      Complex* into = fresh_.data() + offsets[static_cast<std::size_t>(i)];
      const float repeat = repeated[static_cast<std::size_t>(i)];
      for (std::size_t k = 0; k < block.values.size(); ++k) {
        into[k] = Complex(k < block.leadingRepeats ? repeat : block.values[k], 0.0f);
      }
    });
    return Outcome::kLoaded;
  }

  // Grows the set to `size` elements, zeros for now. Room taken anew asks for huge pages.
  void grow(std::size_t size) {
    if (size > fresh_.capacity()) {
      fresh_.reserve(std::max(size, 2 * fresh_.capacity()));
      adviseHugePages(fresh_.data(), fresh_.capacity() * sizeof(Complex));
    }
    fresh_.resize(size);
  }

  // Before the samples of the first block are placed: room for what the whole file will
  // likely give (exactly, when the block ends the file), rounded up to the padded count,
  // so the set grows without copies. Only reserved, not touched, so a guess too large
  // costs no memory in use; a failed guess is ignored.
  void reserveAhead(std::size_t total, std::size_t blockBytes, bool endOfFile) {
    if (estimated_) return;
    estimated_ = true;
    double expected = double(total);
    if (!endOfFile) {
      if (total == 0 || blockBytes == 0 || fileSize_ == 0) return;
      expected = double(total) / double(blockBytes) * double(fileSize_) * 1.01 + 16;
    }
    std::size_t padded = 1;
    while (double(padded) < expected && padded < limits_.maxSamples) padded *= 2;
    if (padded <= fresh_.capacity()) return;
    try {
      fresh_.reserve(padded);
      adviseHugePages(fresh_.data(), fresh_.capacity() * sizeof(Complex));
    } catch (const std::bad_alloc&) {
    }
  }

  const LoadLimits& limits_;
  const int column_;
  std::vector<Complex>& fresh_;
  float last_ = 0.0f;  // the value a sample without a number of its own repeats
  std::size_t fileSize_ = 0;  // at the start of the load, for the estimate
  bool estimated_ = false;
  std::vector<ColumnBlock> blocks_;  // the parts of a block, kept for the next block
};

Outcome readColumnParallel(const RunSettings& settings, const LoadLimits& limits,
                           std::vector<Complex>& fresh, std::size_t& taken) {
  const std::unique_ptr<std::FILE, FileCloser> file(openInputFile(settings.inputPath));
  if (!file) return Outcome::kNotOpened;
  ParallelColumn reader(limits, settings.column, fresh);
  const Outcome outcome = reader.read(file.get());
  if (outcome != Outcome::kLoaded) return outcome;
  return padSamples(limits, fresh, taken);
}

using ReadColumn = Outcome (*)(const RunSettings&, const LoadLimits&, std::vector<Complex>&,
                               std::size_t&);

bool load(ReadColumn readColumn, RunSettings& settings, MessageSink& sink, const LoadLimits& limits) {
  std::vector<Complex> fresh;
  std::size_t taken = 0;
  LoadedHeader header;
  Outcome outcome;
  try {
    outcome = readColumn(settings, limits, fresh, taken);
    // The spectrum file will describe the data of this load, whatever is scanned later.
    if (outcome == Outcome::kLoaded) {
      header = LoadedHeader{settings.titleText, settings.titleSeen, settings.namesText,
                            settings.namesSeen, settings.unitText,  settings.unitSeen,
                            settings.column,    settings.frequency};
    }
  } catch (const std::bad_alloc&) {
    outcome = Outcome::kNoMemory;
  }
  switch (outcome) {
    case Outcome::kNotOpened:
      return false;
    case Outcome::kColumnError:
      sink.show(messages::kColumnNumberError);
      return false;
    case Outcome::kNoMemory:
      sink.show(messages::kCouldNotAllocate);
      return false;
    case Outcome::kLoaded:
      break;
  }

  // Nothing can fail from here on (moves only): the previous set is released only now.
  settings.samples = std::move(fresh);
  settings.N = static_cast<int>(settings.samples.size());
  settings.dataPoints = static_cast<int>(taken);
  settings.zerosPadded = settings.N - settings.dataPoints;
  settings.loaded = std::move(header);
  return true;
}

}  // namespace

bool loadSamples(RunSettings& settings, MessageSink& sink, const LoadLimits& limits) {
  return load(readColumnParallel, settings, sink, limits);
}

bool loadSamplesSerial(RunSettings& settings, MessageSink& sink, const LoadLimits& limits) {
  return load(readColumnSerial, settings, sink, limits);
}

}  // namespace tavelo
