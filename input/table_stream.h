#pragma once

// TableStream: readTable's reading of the chosen channels, for a text that arrives in
// blocks of any size (a long file or a pipe read a few megabytes at a time), so that
// neither the text nor a channel is ever held whole: between two takes it holds the
// values of the blocks pushed since.
//
// It reads by the very line rules of readTableSerial (table_reader.h): the same header,
// names row, column and values, the same failure with the same line number, however the
// text is cut (a UTF-16 start, a byte-order mark or a separator of two bytes too). A
// line cut by a block's end waits for the next block; a missing value that takes the
// previous one takes it across blocks.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "input/table_reader.h"

namespace tavelo {

class TableStream {
 public:
  // A block of a megabyte or more after the first data line is read in parts on every
  // thread; `partBytes` (for tests) sets the size of the parts and makes every block read
  // in parts.
  explicit TableStream(const TableOptions& options, std::size_t partBytes = 0);
  ~TableStream();
  TableStream(const TableStream&) = delete;
  TableStream& operator=(const TableStream&) = delete;

  // Reads the next bytes of the text. False once the reading has failed (see error()).
  // Never throws: a lack of memory is a kNoMemory failure.
  bool push(std::string_view bytes);
  // Reads the rest, the last line without its line end; call once, after the last push.
  bool finish();

  // Moves the first channel's values read since the last take to `into` (which is
  // cleared first), the time column's to `times` when one is given, and those of the
  // further channels to `more` (resized to their count, each cleared first).
  void take(std::vector<double>& into, std::vector<double>* times = nullptr,
            std::vector<std::vector<double>>* more = nullptr);

  // The values read since the last take, as take() gives them but without a copy: views
  // into the stream's own storage, valid until the next push, finish or take. `more` has
  // one view per further channel.
  struct Taken {
    std::span<const double> first;
    std::span<const double> times;
    std::vector<std::span<const double>> more;
  };
  const Taken& takeViews();

  bool failed() const;
  const TableError& error() const;
  // The title and columns read so far, the names and units once the first data line (or
  // the end of the text) has said how to split them; its samples and times are those not
  // yet taken (and the last one taken), dataLines every data line so far.
  const Table& table() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavelo
