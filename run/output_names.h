#pragma once

// The files a run over many inputs writes into its folder, checked before any input is
// read: no two inputs may give one output, and no output may be one of the inputs.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

// DIR/NAME.EXTENSION for the input `input`: NAME is its file name without the last
// extension ("bridge.dat" gives "bridge", "run.1.dat" "run.1"); a name whose only point
// leads it keeps it (".dat" gives ".dat.csv"). `extension` includes its point.
std::string outputPathFor(const std::string& dir, const std::string& input, std::string_view extension);

// Why the outputs of `inputs` in `dir`, one per extension in `extensions` for each input,
// cannot be written, or empty: two inputs that give one output name, two outputs that
// are one file, or an output that is one of the inputs. Files that exist are compared as
// files (device and inode, so links and other spellings of a path count), the rest by
// their paths. Touches nothing.
std::string outputNamesRefusal(const std::string& dir, const std::vector<std::string>& inputs,
                               std::span<const std::string_view> extensions);

// The first of `paths` that names the same file as `path` (by its text, or as a file that
// exists, links followed), or empty: for an output of its own beside a run's inputs and
// outputs. "-" is no file.
std::string sameFileAmong(const std::string& path, const std::vector<std::string>& paths);

// Makes `dir` ready to take the outputs: a folder that is missing is created (one level,
// as mkdir does, its parent must exist). The message of the failure, or empty.
std::string prepareOutputFolder(const std::string& dir);

// Why the input `path` is not read in a run over many inputs, or empty: only regular
// files are (a FIFO that no one writes would hold up the whole run, a device may never
// end). A path that cannot be examined is left to the reading, which names it; "-" is
// standard input.
std::string inputKindRefusal(const std::string& path);

}  // namespace tavelo
