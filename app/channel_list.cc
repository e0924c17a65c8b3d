/*
 * Parses the text of column options into channel choices and words a refusal when it cannot.
 * addColumnList cuts a value at its commas and sends what begins like a number through addNumbers
 * to addNumber, while other text is stored as a name. The list may already hold channels from an
 * earlier call, so repeated numbers, the limit and the lone "all" are judged against its whole
 * content.
 */
#include "app/channel_list.h"

#include <algorithm>
#include <charconv>

namespace tavelo {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A column given as a number is a number throughout; any other text is a name.
bool looksNumeric(std::string_view text) {
  // A sign or a point counts too, so "-3" or ".5" is refused as a bad number and not taken for a
  // name.
  return !text.empty() && (isDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.');
}

// The whole text as a column number from 1: digits only.
std::optional<int> columnNumber(std::string_view text) {
  // from_chars would accept a minus sign, so digits are checked first; a number too large for int
  // then shows as an error in ec.
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  int value = 0;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || ptr != last || value < 1) return std::nullopt;
  return value;
}

std::string tooMany() { return "at most " + std::to_string(kMaxChannels) + " channels"; }

std::optional<std::string> addNumber(int number, ChannelList& list) {
  const auto same = [&](const ChannelChoice& c) { return c.name.empty() && c.number == number; };
  if (std::any_of(list.channels.begin(), list.channels.end(), same)) {
    return "column " + std::to_string(number) + " is given twice";
  }
  if (list.channels.size() >= kMaxChannels) return tooMany();
  list.channels.push_back({number, {}});
  return std::nullopt;
}

// A number or a range "FIRST-LAST".
std::optional<std::string> addNumbers(std::string_view item, ChannelList& list) {
  // Searching from the second character keeps a leading minus from being a range's dash: "2-9"
  // splits at 1, while "-3" stays whole and fails as a number.
  const std::size_t dash = item.find('-', 1);
  if (dash == std::string_view::npos) {
    const std::optional<int> n = columnNumber(item);
    if (!n) return "";
    return addNumber(*n, list);
  }
  const std::optional<int> first = columnNumber(item.substr(0, dash));
  const std::optional<int> last = columnNumber(item.substr(dash + 1));
  if (!first || !last) return "";
  if (*last < *first) return "a range runs upward, as " + std::to_string(*last) + "-" + std::to_string(*first);
  // Checked before the loop, so that a huge range adds nothing: "1-4096" differs by 4095 and
  // passes, "1-4097" is refused.
  if (static_cast<std::size_t>(*last - *first) >= kMaxChannels) return tooMany();
  for (int n = *first; n <= *last; ++n) {
    // Numbers added before a refusal stay: with 3 in the list, "1-4" adds 1 and 2, then stops at
    // 3.
    if (std::optional<std::string> refused = addNumber(n, list)) return refused;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> addColumnList(std::string_view text, ChannelList& list) {
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item == "all") {
      if (list.all || !list.channels.empty() || comma != std::string_view::npos) {
        return "all is every column; it stands alone";
      }
      list.all = true;
    } else {
      if (list.all) return "all is every column; it stands alone";
      // Reached by an empty value, a doubled comma and a trailing one, since "1," leaves empty
      // text for the next turn.
      if (item.empty()) return "";
      if (looksNumeric(item)) {
        if (std::optional<std::string> refused = addNumbers(item, list)) return refused;
      } else {
        if (list.channels.size() >= kMaxChannels) return tooMany();
        list.channels.push_back({0, std::string(item)});
      }
    }
    if (comma == std::string_view::npos) return std::nullopt;
    text.remove_prefix(comma + 1);
  }
}

std::optional<ChannelChoice> parseColumnChoice(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (!looksNumeric(text)) return ChannelChoice{0, std::string(text)};
  const std::optional<int> n = columnNumber(text);
  if (!n) return std::nullopt;
  return ChannelChoice{*n, {}};
}

std::string channelText(const ChannelChoice& channel) {
  return channel.name.empty() ? "column " + std::to_string(channel.number) : "\"" + channel.name + "\"";
}

}  // namespace tavelo
