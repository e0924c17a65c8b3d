#include "tests/spectrum/scipy_reference.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include <unistd.h>

#include "tests/support/python_run.h"
#include "tests/support/temp_dir.h"

namespace tavelo::test {
namespace {

constexpr const char* kScript = "scipy_reference.py";

std::string scriptPath(const std::string& script) {
  return std::string(TAVELO_SOURCE_DIR) + "/tests/spectrum/" + script;
}

bool writeDoubles(const std::string& path, const std::vector<double>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
  return static_cast<bool>(out);
}

std::optional<std::vector<double>> readDoubles(const std::string& path) {
  const FileContent content = readFile(path);
  if (!content.exists || content.bytes.size() % 8 != 0) return std::nullopt;
  std::vector<double> values(content.bytes.size() / 8);
  std::copy(content.bytes.begin(), content.bytes.end(), reinterpret_cast<char*>(values.data()));
  return values;
}

// Two 64-bit FNV-1a hashes with different offsets: a name for the cached result of one
// request that another request will not take by chance.
class RequestKey {
 public:
  void add(const std::string& bytes) {
    for (const char c : bytes) mix(static_cast<unsigned char>(c));
    // The length ends each part, so ("ab", "c") and ("a", "bc") differ.
    for (int shift = 0; shift < 64; shift += 8) mix(static_cast<unsigned char>(bytes.size() >> shift));
  }
  std::string name() const {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hashes_[0]),
                  static_cast<unsigned long long>(hashes_[1]));
    return text;
  }

 private:
  void mix(unsigned char byte) {
    for (std::uint64_t& h : hashes_) h = (h ^ byte) * 0x100000001b3ull;
  }

  std::uint64_t hashes_[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
};

// Where the result named `key` is kept in the build tree: the script, its arguments and
// its input decide it, so a changed script or case is computed anew.
std::string cachedPath(const RequestKey& key) { return std::string(TAVELO_REFERENCE_CACHE) + "/" + key.name() + ".f8"; }

// Keeps `values` as the result named `key`; the file appears whole (a rename) or not at
// all, so a case running at the same time never reads half of it.
void keep(const RequestKey& key, const std::vector<double>& values) {
  std::error_code ignored;
  std::filesystem::create_directories(TAVELO_REFERENCE_CACHE, ignored);
  const std::string path = cachedPath(key);
  const std::string partial = path + "." + std::to_string(getpid()) + ".part";
  if (writeDoubles(partial, values)) std::filesystem::rename(partial, path, ignored);
  std::filesystem::remove(partial, ignored);
}

// The script's result for `arguments`, which name `output` as its OUT, kept for later runs.
std::optional<std::vector<double>> compute(const std::string& script, const RequestKey& key,
                                           const std::vector<std::string>& arguments, const std::string& output) {
  const ProgramResult result = runPython(scriptPath(script), arguments);
  if (result.exitStatus != 0) {
    std::cerr << "reference failed (" << result.exitStatus << "): " << result.standardError << '\n';
    return std::nullopt;
  }
  std::optional<std::vector<double>> values = readDoubles(output);
  if (values) keep(key, *values);
  return values;
}

// What `check` prints: the versions of numpy and scipy, empty when scipy is missing.
const std::string& libraryVersions() {
  static const std::string versions = [] {
    const ProgramResult result = runPython(scriptPath(kScript), {"check"});
    return result.exitStatus == 0 ? result.standardOutput : std::string();
  }();
  return versions;
}

RequestKey keyOf(const std::string& script, const std::string& command, const std::vector<std::string>& arguments) {
  RequestKey key;
  key.add(readFile(scriptPath(script)).bytes);
  key.add(libraryVersions());
  key.add(command);
  for (const std::string& argument : arguments) key.add(argument);
  return key;
}

}  // namespace

bool scipyAvailable() { return !libraryVersions().empty(); }

std::optional<std::vector<double>> scipyReference(const std::string& command, const std::vector<double>& input,
                                                  const std::vector<std::string>& arguments) {
  return scriptReference(kScript, command, input, arguments);
}

std::optional<std::vector<double>> scriptReference(const std::string& script, const std::string& command,
                                                   const std::vector<double>& input,
                                                   const std::vector<std::string>& arguments) {
  RequestKey key = keyOf(script, command, arguments);
  key.add(std::string(reinterpret_cast<const char*>(input.data()), input.size() * 8));
  if (std::optional<std::vector<double>> kept = readDoubles(cachedPath(key))) return kept;
  const TempDir dir;
  const std::string in = dir.file("in.f8");
  const std::string out = dir.file("out.f8");
  if (!writeDoubles(in, input)) return std::nullopt;
  std::vector<std::string> all{command, in, out};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return compute(script, key, all, out);
}

std::optional<std::vector<double>> scipyWindow(const std::string& spec, std::size_t length) {
  const RequestKey key = keyOf(kScript, "window", {spec, std::to_string(length)});
  if (std::optional<std::vector<double>> kept = readDoubles(cachedPath(key))) return kept;
  const TempDir dir;
  const std::string out = dir.file("out.f8");
  return compute(kScript, key, {"window", out, spec, std::to_string(length)}, out);
}

}  // namespace tavelo::test
