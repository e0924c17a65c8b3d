#include "run/many_files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavelo {
namespace {

// A job's messages, kept until the job ends so that they stay together.
class JobSink final : public MessageSink {
 public:
  void show(std::string_view message) override { texts.emplace_back(message); }
  std::vector<std::string> texts;
};

}  // namespace

std::string outputPathFor(const std::string& dir, const std::string& input, std::string_view extension) {
  const std::size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name + std::string(extension);
}

int runEachFile(const std::vector<std::string>& inputs, const FileJob& job, MessageSink& messages, int threads) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> anyFailed{false};
  std::mutex reporting;
  const auto work = [&] {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      JobSink sink;
      if (job(i, sink) != 0) anyFailed = true;
      if (sink.texts.empty()) continue;
      std::lock_guard<std::mutex> lock(reporting);
      for (const std::string& text : sink.texts) messages.show(inputs[i] + ": " + text);
    }
  };
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted =
      std::min<std::size_t>(inputs.size(), threads > 0 ? static_cast<std::size_t>(threads) : hardware);
  std::vector<std::thread> helpers;
  // A thread the system will not start leaves its share to the others.
  try {
    for (std::size_t t = 1; t < wanted; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return anyFailed ? 1 : 0;
}

}  // namespace tavelo
