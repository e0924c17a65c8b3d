#pragma once

// The channels a command line names: -c's comma list of column numbers, ranges of them,
// names and `all`, and --reference's one column.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

// A column by its number (counted from 1) or, when `name` is not empty, by its name.
struct ChannelChoice {
  int number = 0;
  std::string name;

  friend bool operator==(const ChannelChoice&, const ChannelChoice&) = default;
};

// The most channels one run reads.
inline constexpr std::size_t kMaxChannels = 4096;

struct ChannelList {
  std::vector<ChannelChoice> channels;  // in the order given
  bool all = false;                     // `all`: every column but the time column
};

// Adds the channels of one -c value to `list`: items separated by commas, each a number
// from 1, a range "2-9" (upward), `all` (alone), or else a name. A number given twice,
// in a range or not, is refused; a name given twice is left to the reader, which knows
// the names. Returns why the value cannot be read ("" when the value speaks for itself),
// or nothing when it was added.
std::optional<std::string> addColumnList(std::string_view text, ChannelList& list);

// One column: a number from 1, or a name (any text that does not begin like a number).
std::optional<ChannelChoice> parseColumnChoice(std::string_view text);

// The channel as a message names it: "column 3" or "\"strain\"".
std::string channelText(const ChannelChoice& channel);

}  // namespace tavelo
