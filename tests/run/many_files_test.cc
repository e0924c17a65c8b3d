#include "run/many_files.h"

#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel_for.h"
#include "run/message_sink.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

using test::WorkerCount;
using Texts = std::vector<std::string>;

std::vector<std::string> inputNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("in" + std::to_string(i));
  return names;
}

// The threads the jobs ran on; each job waits a little, so that every thread that can
// take a job gets one.
struct ThreadsSeen {
  std::mutex mutex;
  std::set<std::thread::id> ids;
  FileJob job() {
    return [this](std::size_t, FileReport&) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ids.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return 0;
    };
  }
};

TEST(RunEachFile, TheWorkerCountBoundsTheThreads) {
  for (const int threads : {1, 3}) {
    WorkerCount count(threads);
    ThreadsSeen seen;
    RecordingSink messages;
    EXPECT_EQ(runEachFile(inputNames(24), seen.job(), messages), 0);
    if (threads == 1) {
      EXPECT_EQ(seen.ids, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_LE(seen.ids.size(), 3u);
    }
    EXPECT_TRUE(messages.messages.empty());
  }
}

// A job of several inputs is a task: its own loops run on its thread alone. A single
// input's job is no task, and its loops have every worker.
TEST(RunEachFile, OnlyASingleInputsLoopsSpreadOverTheWorkers) {
  WorkerCount count(3);
  for (const int inputs : {1, 4}) {
    std::mutex mutex;
    std::set<int> threadsHere;
    RecordingSink messages;
    runEachFile(
        inputNames(inputs),
        [&](std::size_t, FileReport&) {
          std::lock_guard<std::mutex> lock(mutex);
          threadsHere.insert(tavelo::threadsHere());
          return 0;
        },
        messages);
    EXPECT_EQ(threadsHere, std::set<int>{inputs == 1 ? workerCount() : 1}) << inputs << " inputs";
  }
}

// The first inputs take longest: their messages and outputs still come first, each
// input's together, prefixed with its name.
// A message that names its input already gets no second name in front; one that merely
// starts with the same letters does.
TEST(RunEachFile, AMessageNamingItsInputIsNotNamedTwice) {
  RecordingSink messages;
  const std::vector<std::string> texts = {"run.gz: the gzip data is cut short", "run.gz is a PDF document",
                                          "run.gzip is elsewhere", "Could not open run.gz."};
  // Two inputs, so that the jobs run as tasks and report through the ordering.
  runEachFile({"run.gz", "other"},
              [&](std::size_t i, FileReport& report) {
                if (i == 0) {
                  for (const std::string& text : texts) report.show(text);
                }
                return 0;
              },
              messages, {});
  EXPECT_EQ(messages.messages, (Texts{"run.gz: the gzip data is cut short", "run.gz is a PDF document",
                                      "run.gz: run.gzip is elsewhere", "run.gz: Could not open run.gz."}));
}

TEST(RunEachFile, ReportsComeInTheOrderOfTheInputs) {
  constexpr int kCount = 6;
  for (const int threads : {1, 3, 0}) {
    WorkerCount count(threads);
    RecordingSink messages;
    std::string output;
    const int status = runEachFile(
        inputNames(kCount),
        [&](std::size_t i, FileReport& report) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kCount - static_cast<int>(i))));
          report.show("first");
          report.show("second");
          if (i % 2 == 0) report.output = "table " + std::to_string(i) + "\n";
          return i == 3 ? 1 : 0;
        },
        messages, [&](std::string_view text) { output += text; });
    EXPECT_EQ(status, 1);
    Texts expected;
    for (int i = 0; i < kCount; ++i) {
      expected.push_back("in" + std::to_string(i) + ": first");
      expected.push_back("in" + std::to_string(i) + ": second");
    }
    EXPECT_EQ(messages.messages, expected) << test::threadsName(threads);
    EXPECT_EQ(output, "table 0\ntable 2\ntable 4\n") << test::threadsName(threads);
  }
}

// What a job throws stays in its task: an allocation failure is that input's message,
// and every other input is still done.
TEST(RunEachFile, AnAllocationFailureEndsOnlyItsInput) {
  for (const int inputs : {1, 5}) {
    for (const int threads : {1, 3}) {
      WorkerCount count(threads);
      std::mutex mutex;
      std::set<std::size_t> done;
      RecordingSink messages;
      const int status = runEachFile(
          inputNames(inputs),
          [&](std::size_t i, FileReport& report) -> int {
            if (i == 0) throw std::bad_alloc();
            if (i == 2) throw std::length_error("vector::reserve");
            report.show("done");
            std::lock_guard<std::mutex> lock(mutex);
            done.insert(i);
            return 0;
          },
          messages);
      EXPECT_EQ(status, 1);
      Texts expected = {"in0: Could not allocate memory."};
      if (inputs == 5) {
        expected = {"in0: Could not allocate memory.", "in1: done", "in2: Could not allocate memory.", "in3: done",
                    "in4: done"};
        EXPECT_EQ(done, (std::set<std::size_t>{1, 3, 4}));
      }
      EXPECT_EQ(messages.messages, expected) << inputs << " inputs, " << test::threadsName(threads);
    }
  }
}

TEST(RunEachFile, EveryJobSucceedingIsStatusZero) {
  RecordingSink messages;
  EXPECT_EQ(runEachFile(
                inputNames(3), [](std::size_t, FileReport&) { return 0; }, messages),
            0);
  EXPECT_EQ(runEachFile(
                {}, [](std::size_t, FileReport&) { return 1; }, messages),
            0);
}

}  // namespace
}  // namespace tavelo
