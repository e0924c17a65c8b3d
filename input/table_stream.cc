#include "input/table_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/parallel_for.h"
#include "base/text_rules.h"
#include "input/table_fields.h"
#include "input/table_reading.h"

namespace tavelo {

namespace {

// A block of at least this many bytes after the first data line is read in parts.
constexpr std::size_t kParallelBlock = std::size_t{1} << 20;
constexpr std::size_t kSmallestPart = std::size_t{128} << 10;

// Where the first Ctrl-Z of `bytes` is, or its size when it has none; a large block is
// searched in pieces on every thread.
std::size_t firstCtrlZ(std::string_view bytes) {
  const auto search = [&](std::size_t from, std::size_t to) {
    const void* z = std::memchr(bytes.data() + from, kCtrlZ, to - from);
    return z == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(z) - bytes.data());
  };
  if (bytes.size() < kParallelBlock || threadsHere() == 1) return search(0, bytes.size());
  const std::size_t pieces = (bytes.size() + kSmallestPart - 1) / kSmallestPart;
  std::vector<std::size_t> found(pieces);
  parallelFor(static_cast<int>(pieces), [&](int i) {
    const std::size_t from = static_cast<std::size_t>(i) * kSmallestPart;
    found[static_cast<std::size_t>(i)] = search(from, std::min(bytes.size(), from + kSmallestPart));
  });
  for (std::size_t i = 0; i < pieces; ++i) {
    if (found[i] < std::min(bytes.size(), (i + 1) * kSmallestPart)) return found[i];
  }
  return bytes.size();
}

}  // namespace

// The stream keeps the last value it handed out at the front of the table's values, so
// that a missing value after a block's start takes it as the serial reading would.
struct TableStream::State {
  TableOptions options;
  FieldRules rules;
  Table table;
  std::unique_ptr<TableReading> reading;
  std::string start;             // the first bytes, until the encoding is known
  bool encodingChecked = false;  // whether the start was looked at for UTF-16
  std::string carry;             // the text after the last complete line end
  bool markChecked = false;      // whether the byte-order mark at the start was looked for
  bool ended = false;            // a Ctrl-Z was met: the text ends there
  bool failed = false;
  std::size_t partBytes = 0;     // for tests: every block read in parts of this size
  std::size_t givenSamples = 0;  // values at the front of the table already taken
  std::size_t givenTimes = 0;
  std::vector<std::size_t> givenMore;
  // What takeViews() handed out last; their storage goes back to the table at the next
  // take, so that the values of every block reuse the same memory.
  std::vector<double> takenSamples;
  std::vector<double> takenTimes;
  std::vector<std::vector<double>> takenMore;
  Taken taken;
  // The lines held until the preamble above the names row is known.
  std::string held;
  bool preambleKnown = false;
  TableError error;

  bool fail(TableError failure) {
    error = std::move(failure);
    failed = true;
    return false;
  }

  bool read(std::string_view text, bool textEnds) {
    if (!preambleKnown) {
      // A first block that settles the preamble alone is read where it lies, not copied.
      if (held.empty()) {
        if (const std::optional<TableReading::Preamble> preamble = reading->preambleOf(text, textEnds)) {
          preambleKnown = true;
          reading->skipPreamble(*preamble);
          return readKnown(text, textEnds);
        }
      }
      held.append(text);
      const std::optional<TableReading::Preamble> preamble = reading->preambleOf(held, textEnds);
      if (!preamble) return true;
      preambleKnown = true;
      reading->skipPreamble(*preamble);
      std::string lines;
      lines.swap(held);
      return readKnown(lines, textEnds);
    }
    return readKnown(text, textEnds);
  }

  // Reads whole lines; a large block after the first data line is read in parts on
  // every thread, as readTable reads a whole text.
  bool readKnown(std::string_view text, bool textEnds) {
    if (!reading->dataSeen()) {
      text.remove_prefix(reading->readLines(text, true, textEnds));
      if (reading->failed()) return fail(reading->error(0));
      if (!reading->dataSeen()) return true;
    }
    const int threads = threadsHere();
    if (!text.empty() && (partBytes > 0 || (text.size() >= kParallelBlock && threads > 1))) {
      const std::size_t step =
          partBytes > 0 ? partBytes : std::max(text.size() / (static_cast<std::size_t>(threads) * 2), kSmallestPart);
      TableError failure;
      if (!readInParts(text, options, rules, *reading, table, step, failure)) return fail(std::move(failure));
      return true;
    }
    reading->readLines(text, false, textEnds);
    if (reading->failed()) return fail(reading->error(0));
    return true;
  }

  // Where the complete lines of `text` end: after its last line end, a carriage return
  // that ends `text` excepted (its line feed may begin the next block).
  static std::size_t completeEnd(std::string_view text) {
    std::size_t i = text.size();
    while (i > 0) {
      const char c = text[i - 1];
      if (c == '\n' || (c == '\r' && i < text.size())) return i;
      --i;
    }
    return 0;
  }

  // Where the first line end of `text` ends, or 0 when it has none that is sure.
  static std::size_t firstEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') return i + 1;
      if (text[i] == '\r') {
        if (i + 1 == text.size()) return 0;
        return text[i + 1] == '\n' ? i + 2 : i + 1;
      }
    }
    return 0;
  }

  // Reads the complete lines of `bytes` after those carried, and carries the rest.
  bool readBlock(std::string_view bytes) {
    if (!carry.empty()) {
      const std::size_t first = firstEnd(bytes);
      if (first == 0 && !(carry.back() == '\r' && !bytes.empty())) {
        carry.append(bytes);
        return true;
      }
      // A carried carriage return and what follows it: at least one whole line.
      const std::size_t upTo = first != 0 ? first : completeEnd(bytes);
      carry.append(bytes.substr(0, upTo));
      bytes.remove_prefix(upTo);
      std::string lines;
      lines.swap(carry);
      const std::size_t complete = completeEnd(lines);
      carry.assign(lines, complete);
      if (!read(std::string_view(lines).substr(0, complete), false)) return false;
      if (!carry.empty()) {
        carry.append(bytes);
        return true;
      }
    }
    const std::size_t complete = completeEnd(bytes);
    if (complete > 0 && !read(bytes.substr(0, complete), false)) return false;
    carry.assign(bytes.substr(complete));
    return true;
  }

  // Reads bytes whose encoding is known to be readable.
  bool pushText(std::string_view bytes) {
    if (ended) return true;
    if (const std::size_t z = firstCtrlZ(bytes); z < bytes.size()) {
      bytes = bytes.substr(0, z);
      ended = true;
    }
    if (!markChecked) {
      // The mark is looked for once three bytes (or the whole text) are there.
      if (carry.empty() && (bytes.size() >= kByteOrderMark.size() || ended)) {
        markChecked = true;
        if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
        return readBlock(bytes);
      }
      carry.append(bytes);
      if (carry.size() < kByteOrderMark.size() && !ended) return true;
      markChecked = true;
      std::string head;
      head.swap(carry);
      std::string_view text(head);
      if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
      return readBlock(text);
    }
    return readBlock(bytes);
  }

  // Looks at the first bytes for UTF-16 and reads them.
  bool checkEncoding() {
    encodingChecked = true;
    if (std::optional<TableError> problem = utf16Problem(std::string_view(start).substr(0, kEncodingSample))) {
      return fail(std::move(*problem));
    }
    std::string bytes;
    bytes.swap(start);
    return pushText(bytes);
  }
};

TableStream::TableStream(const TableOptions& options, std::size_t partBytes) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  s.partBytes = partBytes;
  TableError problem;
  if (!prepareTableOptions(s.options, s.rules, problem)) {
    s.fail(std::move(problem));
    return;
  }
  s.reading = std::make_unique<TableReading>(s.options, s.rules, s.table);
}

TableStream::~TableStream() = default;

bool TableStream::push(std::string_view bytes) {
  State& s = *state_;
  if (s.failed) return false;
  try {
    if (!s.encodingChecked) {
      // A first block long enough for the look at the encoding is read without a copy.
      if (s.start.empty() && bytes.size() >= kEncodingSample) {
        s.encodingChecked = true;
        if (std::optional<TableError> problem = utf16Problem(bytes.substr(0, kEncodingSample))) {
          return s.fail(std::move(*problem));
        }
        return s.pushText(bytes);
      }
      s.start.append(bytes);
      if (s.start.size() < kEncodingSample) return true;
      return s.checkEncoding();
    }
    return s.pushText(bytes);
  } catch (const std::bad_alloc&) {
    return s.fail(noMemoryError());
  }
}

bool TableStream::finish() {
  State& s = *state_;
  if (s.failed) return false;
  try {
    if (!s.encodingChecked && !s.checkEncoding()) return false;
    if (!s.markChecked) {
      s.markChecked = true;
      if (std::string_view(s.carry).starts_with(kByteOrderMark)) s.carry.erase(0, kByteOrderMark.size());
    }
    std::string rest;
    rest.swap(s.carry);
    return s.read(rest, true);
  } catch (const std::bad_alloc&) {
    return s.fail(noMemoryError());
  }
}

namespace {

// Moves the values after the `given` ones at the front of `values` to `into`, keeping
// the last one (as given) for a missing value that follows.
void moveValues(std::vector<double>& values, std::size_t& given, std::vector<double>& into) {
  into.assign(values.begin() + static_cast<std::ptrdiff_t>(given), values.end());
  if (values.empty()) return;
  values.erase(values.begin(), values.end() - 1);
  given = 1;
}

}  // namespace

void TableStream::take(std::vector<double>& into, std::vector<double>* times, std::vector<std::vector<double>>* more) {
  State& s = *state_;
  moveValues(s.table.samples, s.givenSamples, into);
  if (times != nullptr) moveValues(s.table.times, s.givenTimes, *times);
  if (more != nullptr) {
    more->resize(s.table.moreSamples.size());
    s.givenMore.resize(s.table.moreSamples.size());
    for (std::size_t i = 0; i < more->size(); ++i) moveValues(s.table.moreSamples[i], s.givenMore[i], (*more)[i]);
  }
}

namespace {

// Hands out the values after the `given` ones at the front of `values` as a view into
// `taken`, whose old storage `values` takes back holding only the last value (as given).
std::span<const double> swapValues(std::vector<double>& values, std::size_t& given, std::vector<double>& taken) {
  taken.clear();
  taken.swap(values);
  const std::span<const double> view = std::span<const double>(taken).subspan(std::min(given, taken.size()));
  given = 0;
  if (!taken.empty()) {
    values.push_back(taken.back());
    given = 1;
  }
  return view;
}

}  // namespace

const TableStream::Taken& TableStream::takeViews() {
  State& s = *state_;
  Table& table = s.table;
  s.taken.first = swapValues(table.samples, s.givenSamples, s.takenSamples);
  s.taken.times = swapValues(table.times, s.givenTimes, s.takenTimes);
  const std::size_t more = table.moreSamples.size();
  s.givenMore.resize(more);
  s.takenMore.resize(more);
  s.taken.more.resize(more);
  for (std::size_t i = 0; i < more; ++i) {
    s.taken.more[i] = swapValues(table.moreSamples[i], s.givenMore[i], s.takenMore[i]);
  }
  return s.taken;
}

bool TableStream::failed() const { return state_->failed; }
const TableError& TableStream::error() const { return state_->error; }
const Table& TableStream::table() const { return state_->table; }

}  // namespace tavelo
