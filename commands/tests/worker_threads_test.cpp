/*
 * Checks RunTasks with 0, 1, 2 and 8 threads and 0 to 100 tasks: every index runs exactly once,
 * and a throwing task's exception reaches the caller without any task running twice.
 */
#include "commands/worker_threads.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zelm {
namespace {

TEST(RunTasks, EveryTaskRunsOnceOnAnyNumberOfThreads) {
  // Zero threads and zero tasks are included; with zero threads there are no helpers, so the
  // calling thread runs every task alone.
  for (const int threads : {0, 1, 2, 8}) {
    for (const std::size_t count : {0u, 1u, 3u, 100u}) {
      std::vector<int> runs(count, 0);
      RunTasks(count, threads, [&](std::size_t k) { ++runs[k]; });
      EXPECT_EQ(runs, std::vector<int>(count, 1)) << threads << " threads, " << count << " tasks";
    }
  }
}

TEST(RunTasks, ATaskThatThrowsStopsTheRunAndTheCallerGetsItsException) {
  for (const int threads : {1, 2}) {
    std::vector<int> runs(50, 0);
    EXPECT_THROW(RunTasks(runs.size(), threads,
                          [&](std::size_t k) {
                            ++runs[k];
                            if (k == 7) throw std::runtime_error("task 7");
                          }),
                 std::runtime_error)
        << threads << " threads";
    // No task ran twice; the ones after the throw were not all started.
    for (const int r : runs) EXPECT_LE(r, 1);
    // Task 7 always starts, since only it throws and every index below it is taken first.
    EXPECT_EQ(runs[7], 1);
  }
}

}  // namespace
}  // namespace zelm
