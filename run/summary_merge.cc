/*
 * Joins summaries into one output: the first input supplies the description and the heading,
 * written once, and each input supplies its rows, in the order given. A later input must match the
 * first one's heading, line end aside, and its description byte for byte. Inputs are read, checked
 * and written one after another, so a refusal can come after earlier rows went out; only the
 * commit at the end puts the output in place. A failure gives 1 and its message.
 */
#include "run/summary_merge.h"

#include <new>
#include <string_view>

#include "input/text_source.h"
#include "output/output_file.h"
#include "run/analysis_run.h"
#include "run/messages.h"
#include "run/step_result.h"

namespace tavelo {
namespace {

// A summary's text cut into its description (the '#' lines above the heading), its
// heading row and its rows, each with its line feed.
struct SummaryParts {
  // Views into the text that was cut, which must stay alive and unmoved while they are used.
  std::string_view description;
  std::string_view heading;
  std::string_view rows;
};

// False when the text has no heading row.
bool cutSummary(std::string_view text, SummaryParts& parts) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == '#') {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    at = end + 1;
  }
  if (at == text.size()) return false;
  // "#s\nA,B\n1,2\n" gives the description "#s\n", the heading "A,B\n" and the rows "1,2\n". A
  // heading without a line feed runs to the end of the text and leaves no rows.
  parts.description = text.substr(0, at);
  const std::size_t end = text.find('\n', at);
  const std::size_t rows = end == std::string_view::npos ? text.size() : end + 1;
  parts.heading = text.substr(at, rows - at);
  parts.rows = text.substr(rows);
  return true;
}

// Lets a heading ending in "\r\n" equal one ending in "\n" or cut before its line end.
std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The first line in which two descriptions differ, as "'A' against 'B'".
std::string firstDifference(std::string_view first, std::string_view other) {
  while (true) {
    const std::size_t a = first.find('\n');
    const std::size_t b = other.find('\n');
    const std::string_view lineA = first.substr(0, a);
    const std::string_view lineB = other.substr(0, b);
    // Stopping when either text has no further line feed also keeps a + 1 and b + 1 from wrapping
    // to 0, which would remove nothing and loop forever. "#a\n" against "#a\n#b\n" ends on the
    // second round, with an empty line and "#b".
    if (lineA != lineB || a == std::string_view::npos || b == std::string_view::npos) {
      const auto shown = [](std::string_view line) {
        if (line.empty()) return std::string("no line");
        std::string text(1, '\'');
        text.append(line);
        text += '\'';
        return text;
      };
      // The later input's line comes first, in the order the heading message uses too.
      return shown(lineB) + " against " + shown(lineA);
    }
    first.remove_prefix(a + 1);
    other.remove_prefix(b + 1);
  }
}

std::string textOf(const StepResult& failed) {
  const std::vector<std::string> texts = messageTexts(failed);
  return texts.empty() ? std::string() : texts.front();
}

MergeOutcome merge(const std::string& merged, const std::vector<std::string>& parts) {
  OutputFile out;
  if (const StepResult refused = outputResult(out.open(merged), merged); !refused.ok()) return {1, textOf(refused)};
  // An output not committed is discarded: the target stays as it was.
  const auto failed = [](std::string message) { return MergeOutcome{1, std::move(message)}; };
  std::string firstText;
  SummaryParts first;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& path = parts[i];
    std::string text;
    if (const StepResult refused = textFailure(readWholeText(path, text), path); !refused.ok()) {
      return failed(textOf(refused));
    }
    SummaryParts part;
    if (!cutSummary(text, part))
      return failed("cannot merge " + path + ": it is not a summary (it has no heading row)");
    if (i == 0) {
      // Moving a string can leave views into it dangling, so the text is cut again at its final
      // place. firstText outlives the loop because later inputs are compared with its views.
      firstText = std::move(text);
      cutSummary(firstText, first);
      part = first;
      if (out.write(first.description) != OutputFile::Status::ok ||
          out.write(withoutLineEnd(first.heading)) != OutputFile::Status::ok ||
          out.write("\n") != OutputFile::Status::ok) {
        return failed(messages::couldNotWrite(merged));
      }
    } else if (withoutLineEnd(part.heading) != withoutLineEnd(first.heading)) {
      return failed("cannot merge " + path + ": its columns differ from those of " + parts[0] + " ('" +
                    std::string(withoutLineEnd(part.heading)) + "' against '" +
                    std::string(withoutLineEnd(first.heading)) + "')");
    } else if (part.description != first.description) {
      return failed("cannot merge " + path + ": it was made with other settings than " + parts[0] + " (" +
                    firstDifference(first.description, part.description) + ")");
    }
    bool ok = out.write(part.rows) == OutputFile::Status::ok;
    // A part cut after its last row still ends that row.
    if (ok && !part.rows.empty() && part.rows.back() != '\n') ok = out.write("\n") == OutputFile::Status::ok;
    if (!ok) return failed(messages::couldNotWrite(merged));
  }
  if (const StepResult failedCommit = outputResult(out.commit(), merged); !failedCommit.ok()) {
    return {1, textOf(failedCommit)};
  }
  return {};
}

}  // namespace

MergeOutcome mergeSummaryFiles(const std::string& merged, const std::vector<std::string>& parts) {
  try {
    return merge(merged, parts);
  } catch (const std::bad_alloc&) {
    return {1, std::string(messages::kCouldNotAllocate)};
  }
}

}  // namespace tavelo
