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

#include "base/field_splitter.h"
#include "base/limits.h"
#include "base/text_rules.h"
#include "input/column_block.h"
#include "input/header_line.h"
#include "input/line_reader.h"
#include "input/text_blocks.h"
#include "base/number_syntax.h"
#include "base/parallel_for.h"
#include "base/prefault.h"

namespace tavelo {

namespace {

using Outcome = LoadError;

// Pads `fresh` with (0, 0) to the next power of two; `taken` is the count before. Throws
// std::bad_alloc when the vector cannot grow, as every reader of the column below does.
Outcome padSamples(const LoadLimits& limits, std::vector<Complex>& fresh, std::size_t& taken) {
  taken = fresh.size();
  std::size_t padded = 1;
  while (padded < fresh.size()) padded *= 2;
  if (padded > limits.maxSamples) return Outcome::noMemory;
  fresh.resize(padded);  // new elements are (0, 0)
  return Outcome::none;
}

// Zeros the room of `set` from element `from` to `to`, within its capacity, on all
// threads (base/prefault.h). The bytes of Complex(0, 0) are zeros.
void touchRoom(std::vector<Complex>& set, std::size_t from, std::size_t to) {
  to = std::min(to, set.capacity());
  if (to <= from) return;
  prefault(set.data() + from, (to - from) * sizeof(Complex));
}

Outcome readColumnSerial(InputFile& file, int column, const LoadLimits& limits, std::vector<Complex>& fresh,
                         std::size_t& taken) {
  LineReader reader;
  if (!reader.start(file)) throw std::bad_alloc();

  std::array<const char*, kMaxLineFields> fields{};
  std::array<char, kLineCapacity + 1> scratch{};
  // A field that is no number leaves the value of the previous data line taken (0 on
  // the first), so such a line still adds a defined sample.
  float value = 0.0f;
  while (const std::optional<std::string_view> line = reader.next()) {
    if (isHeaderLine(*line)) continue;
    const int count = splitFields(kDataSeparators, *line, 0, kLineCapacity, fields, column, scratch);
    if (count == 0) continue;
    if (count < column) return Outcome::columnError;
    if (fresh.size() >= limits.maxSamples) return Outcome::noMemory;
    const char* field = fields[static_cast<std::size_t>(column - 1)];
    readFloat(field, field + std::strlen(field), value);
    fresh.emplace_back(value, 0.0f);
  }

  return padSamples(limits, fresh, taken);
}

// The block for a file of `fileSize` bytes (0 when unknown): at most `readBlock`, and
// about an eighth of a known size, but not below kSmallestBlock. A file of a few blocks
// then begins its parse after a short first read, and a small one takes little room.
// A file smaller than kSmallestBlock is read in one block just larger than the file
// (so that the one read meets its end), of at least kTinyBlock.
constexpr std::size_t kSmallestBlock = std::size_t{256} << 10;
constexpr std::size_t kTinyBlock = std::size_t{4} << 10;

std::size_t blockSizeFor(std::size_t readBlock, std::size_t fileSize) {
  const std::size_t block = std::max<std::size_t>(readBlock, 1);
  if (fileSize == 0) return block;
  if (fileSize < kSmallestBlock) return std::min(block, std::max(fileSize + 1, kTinyBlock));
  return std::min(block, std::max(fileSize / 8, kSmallestBlock));
}

// The parallel reading: blocks of the file, each cut after line feeds into parts that
// are parsed on all threads; what the last part could not finish goes on at the front of
// the next block (less than one piece of kMaxLineLength characters).
class ParallelColumn {
 public:
  ParallelColumn(const LoadLimits& limits, int column, std::vector<Complex>& fresh)
      : limits_(limits), column_(column), fresh_(fresh) {}

  Outcome read(InputFile& file) {
    // With other threads to parse, the next block is read while they parse this one.
    fileSize_ = static_cast<std::size_t>(file.sizeHint());
    const std::size_t blockSize = blockSizeFor(limits_.readBlock, fileSize_);
    // A file that fits in one block is read and parsed on this thread alone: waking the
    // workers would cost more than the parse.
    oneThread_ = fileSize_ != 0 && fileSize_ < blockSize;
    TextBlocks blocks(blockSize, !oneThread_ && threadsHere() > 1);
    blocks.start(file);
    StepProgress* const progress = limits_.progress;
    if (progress) progress->setTotal(fileSize_);
    std::size_t end = 0;  // where the unfinished rest of the last block begins
    while (blocks.advance(end)) {
      const Outcome outcome = parseBlock(blocks, end);
      if (outcome != Outcome::none) return outcome;
      if (progress) {
        progress->advance(end);
        if (progress->cancelled()) return Outcome::none;  // the caller sees it stopped
      }
    }
    return Outcome::none;
  }

 private:
  // Parses the current block in parts on all threads, reading the next block alongside,
  // and joins the parts in order; `end` is where the unfinished rest begins.
  Outcome parseBlock(TextBlocks& textBlocks, std::size_t& end) {
    const char* const text = textBlocks.data();
    const std::size_t size = textBlocks.size();
    const bool endOfFile = textBlocks.ended();
    // Part boundaries just after a line feed, where a read always begins.
    const std::size_t wanted = oneThread_ ? 1 : static_cast<std::size_t>(workerCount()) * 4;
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
    // The reads of the next block, the longest tasks, are handed out first.
    const int pieces = textBlocks.startReadAhead();
    parallelFor(pieces + parts, [&](int task) {
      if (task < pieces) {
        textBlocks.readAheadPiece(task);
        return;
      }
      const int i = task - pieces;
      const std::size_t from = bounds[static_cast<std::size_t>(i)];
      const std::size_t to = bounds[static_cast<std::size_t>(i) + 1];
      // Only the last part may end in an unfinished read; the others end at a line feed.
      try {
        parseColumnBlock(text + from, to - from, endOfFile, column_, blocks[static_cast<std::size_t>(i)]);
      } catch (const std::bad_alloc&) {
        noMemory = true;
      }
    });
    textBlocks.finishReadAhead();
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
      if (block.values.size() > room) return Outcome::noMemory;
      if (block.columnError) return Outcome::columnError;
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
    return Outcome::none;
  }

  // Grows the set to `size` elements, zeros for now. Room taken anew asks for huge pages.
  void grow(std::size_t size) {
    if (size > fresh_.capacity()) {
      fresh_.reserve(std::max(size, 2 * fresh_.capacity()));
      adviseHugePages(fresh_.data(), fresh_.capacity() * sizeof(Complex));
    }
    touchRoom(fresh_, fresh_.size(), size);
    fresh_.resize(size);
  }

  // Before the samples of the first block are placed: room for what the whole file will
  // likely give (exactly, when the block ends the file), rounded up to the padded count,
  // so the set grows without copies. Only reserved, not touched, so a guess too large
  // costs no memory in use; a failed guess is ignored.
  void reserveAhead(std::size_t total, std::size_t blockBytes, bool endOfFile) {
    if (estimated_) return;
    estimated_ = true;
    double likely = double(total);
    double expected = likely;
    if (!endOfFile) {
      if (total == 0 || blockBytes == 0 || fileSize_ == 0) return;
      likely = double(total) / double(blockBytes) * double(fileSize_);
      expected = likely * 1.01 + 16;
    }
    std::size_t padded = 1;
    while (double(padded) < expected && padded < limits_.maxSamples) padded *= 2;
    if (padded <= fresh_.capacity()) return;
    try {
      fresh_.reserve(padded);
      adviseHugePages(fresh_.data(), fresh_.capacity() * sizeof(Complex));
    } catch (const std::bad_alloc&) {
      return;
    }
    // The room the file will most likely fill is touched now, on all threads at once,
    // rather than page by page as the blocks come; without the margin, so that no page is
    // touched that the set will not use.
    touchRoom(fresh_, fresh_.size(), static_cast<std::size_t>(std::min(likely, double(fresh_.capacity()))));
  }

  const LoadLimits& limits_;
  const int column_;
  std::vector<Complex>& fresh_;
  float last_ = 0.0f;         // the value a sample without a number of its own repeats
  std::size_t fileSize_ = 0;  // at the start of the load, for the estimate
  bool oneThread_ = false;    // the file fits in one block: no read ahead, one part
  bool estimated_ = false;
  std::vector<ColumnBlock> blocks_;  // the parts of a block, kept for the next block
};

Outcome readColumnParallel(InputFile& file, int column, const LoadLimits& limits, std::vector<Complex>& fresh,
                           std::size_t& taken) {
  ParallelColumn reader(limits, column, fresh);
  const Outcome outcome = reader.read(file);
  if (outcome != Outcome::none) return outcome;
  std::size_t padded = 1;
  while (padded < fresh.size()) padded *= 2;
  touchRoom(fresh, fresh.size(), padded);
  return padSamples(limits, fresh, taken);
}

using ReadColumn = Outcome (*)(InputFile&, int, const LoadLimits&, std::vector<Complex>&, std::size_t&);

LoadResult load(ReadColumn readColumn, InputFile& file, int column, const LoadLimits& limits) {
  LoadResult result;
  std::vector<Complex> fresh;
  std::size_t taken = 0;
  try {
    result.error = file.rewind() ? readColumn(file, column, limits, fresh, taken) : Outcome::notOpened;
  } catch (const std::bad_alloc&) {
    result.error = Outcome::noMemory;
  }
  if (!result.ok()) return result;
  if (limits.progress && limits.progress->cancelled()) {
    result.stopped = true;
    return result;
  }
  result.set.samples = std::move(fresh);
  result.set.N = static_cast<int>(result.set.samples.size());
  result.set.dataPoints = static_cast<int>(taken);
  result.set.zerosPadded = result.set.N - result.set.dataPoints;
  return result;
}

LoadResult loadPath(ReadColumn readColumn, const std::string& path, int column, const LoadLimits& limits) {
  InputFile file;
  if (file.open(path) != InputFile::Status::ok) return {LoadError::notOpened, {}};
  return load(readColumn, file, column, limits);
}

}  // namespace

LoadResult loadSamples(InputFile& file, int column, const LoadLimits& limits) {
  return load(readColumnParallel, file, column, limits);
}
LoadResult loadSamplesSerial(InputFile& file, int column, const LoadLimits& limits) {
  return load(readColumnSerial, file, column, limits);
}
LoadResult loadSamples(const std::string& path, int column, const LoadLimits& limits) {
  return loadPath(readColumnParallel, path, column, limits);
}
LoadResult loadSamplesSerial(const std::string& path, int column, const LoadLimits& limits) {
  return loadPath(readColumnSerial, path, column, limits);
}

}  // namespace tavelo
