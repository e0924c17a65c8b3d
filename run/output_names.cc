/*
 * Derives the output paths of a run over many inputs and refuses a set of names in which one file
 * would overwrite another. Paths are compared twice, by normalized text and by device and inode,
 * because text covers files that do not exist yet and identity covers links. Refusals are returned
 * as text, with an empty string meaning that nothing stands in the way. Of these functions only
 * prepareOutputFolder changes the disk, by creating a missing folder.
 */
#include "run/output_names.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tavelo {
namespace {

// A file as the system knows it, whatever the path that reaches it.
struct FileId {
  // Inode numbers are unique within one device only, so both fields are needed to tell files
  // apart.
  unsigned long long device = 0;
  unsigned long long inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    // The unsigned product may wrap, which is well defined. Colliding hashes cost time but cannot
    // confuse two files, since the maps also compare both fields.
    return std::hash<unsigned long long>()(id.device * 0x9e3779b97f4a7c15ull ^ id.inode);
  }
};

// The file at `path` (links followed), when it exists. Windows has no inode numbers in
// stat; there paths alone are compared.
std::optional<FileId> fileIdOf(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return std::nullopt;
#else
  struct stat info {};
  // Every failure of stat gives no identity, not just a missing file; callers then have the path
  // text alone to compare.
  if (path == "-" || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
#endif
}

// One spelling for every path to the same place as far as the text shows ("./a" is "a").
std::string normalPath(const std::string& path) {
  // Works on the text without asking the disk: "a/../b" becomes "b" even where "a" is a link to
  // elsewhere. The identity check covers such cases for files that exist.
  return std::filesystem::path(path).lexically_normal().generic_string();
}

std::string bothWrittenTo(const std::string& first, const std::string& second, const std::string& output) {
  return "--output-dir: " + first + " and " + second + " would both be written to " + output +
         "; rename one, or run them into separate folders";
}

std::string replacesInput(const std::string& output, const std::string& writer, const std::string& input) {
  return "--output-dir: " + output + ", written for " + writer + ", would replace the input " + input +
         "; choose another folder";
}

}  // namespace

std::string outputPathFor(const std::string& dir, const std::string& input, std::string_view extension) {
  const std::size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // The point is looked for after the folders are cut off, so "v1.2/run" stays "run". A point at
  // position 0 is kept, otherwise ".dat" would leave an empty name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string path = dir;
  // An empty `dir` gets no slash: "/run.csv" would point at the root instead of the current
  // folder.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name + std::string(extension);
}

std::string outputNamesRefusal(const std::string& dir, const std::vector<std::string>& inputs,
                               std::span<const std::string_view> extensions) {
  std::unordered_map<std::string, std::size_t> inputByPath;
  std::unordered_map<FileId, std::size_t, FileIdHash> inputById;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // emplace keeps the first index when an input is listed twice. The repetition is still refused
    // below, because both entries give the same output name.
    inputByPath.emplace(normalPath(inputs[i]), i);
    if (const std::optional<FileId> id = fileIdOf(inputs[i])) inputById.emplace(*id, i);
  }
  struct Written {
    std::size_t input;
    std::string path;
  };
  std::unordered_map<std::string, Written> outputByPath;
  std::unordered_map<FileId, Written, FileIdHash> outputById;
  for (const std::string_view extension : extensions) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string output = outputPathFor(dir, inputs[i], extension);
      // When the path is already present, emplace changes nothing and `named` points to the
      // earlier entry, whose input goes into the message. With ".csv", the inputs "a/x.dat" and
      // "b/x.txt" meet here as DIR/x.csv.
      const auto [named, fresh] = outputByPath.emplace(normalPath(output), Written{i, output});
      if (!fresh) return bothWrittenTo(inputs[named->second.input], inputs[i], output);
      if (const auto same = inputByPath.find(named->first); same != inputByPath.end()) {
        return replacesInput(output, inputs[i], inputs[same->second]);
      }
      const std::optional<FileId> id = fileIdOf(output);
      // An output that does not exist yet has no identity, so the text comparison above is all
      // that applies to it.
      if (!id) continue;
      if (const auto same = inputById.find(*id); same != inputById.end()) {
        return replacesInput(output, inputs[i], inputs[same->second]);
      }
      // Catches outputs with different names that already exist as links to one file: writing the
      // second would replace the first.
      const auto [earlier, first] = outputById.emplace(*id, Written{i, output});
      if (!first) {
        return bothWrittenTo(inputs[earlier->second.input], inputs[i],
                             "one file (" + earlier->second.path + " and " + output + " are the same file)");
      }
    }
  }
  return {};
}

std::string sameFileAmong(const std::string& path, const std::vector<std::string>& paths) {
  if (path == "-") return {};
  const std::string normal = normalPath(path);
  const std::optional<FileId> id = fileIdOf(path);
  for (const std::string& other : paths) {
    if (other == "-") continue;
    // The test of `id` comes first because two empty optionals compare equal: without it, two
    // missing files would count as the same one.
    if (normalPath(other) == normal || (id && fileIdOf(other) == id)) return other;
  }
  return {};
}

std::string prepareOutputFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The error_code overloads report through the status instead of throwing: not_found means
  // missing, none means that the path could not be examined.
  fs::file_status status = fs::status(dir, error);
  if (status.type() == fs::file_type::not_found) {
    // Another process may make it meanwhile: what counts is that a folder is there.
    fs::create_directory(dir, error);
    status = fs::status(dir, error);
    if (status.type() == fs::file_type::not_found) return "Could not create the folder " + dir + ".";
  }
  if (status.type() == fs::file_type::none) return "Could not write into the folder " + dir + ".";
  if (!fs::is_directory(status)) return dir + " is not a folder.";
#if !defined(_WIN32)
  // Refused once here, not once for every input after it was read and computed.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return "Could not write into the folder " + dir + ".";
#endif
  return {};
}

std::string inputKindRefusal(const std::string& path) {
  if (path == "-") return {};
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Links are followed, so a link to a regular file passes while a folder or a FIFO is refused.
  if (error || status.type() == std::filesystem::file_type::regular) return {};
  return "not a regular file; --output-dir reads regular files only";
}

}  // namespace tavelo
