#pragma once
// Independent tasks on a few threads, each writing results of its own in places of its own,
// so that the outcome is the same on one core as on many.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace zelm {

// As many threads as the machine runs at once; at least one.
inline int AvailableCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// task(k) for every k below `count`, on up to `threads` threads, the calling one among them.
// The tasks share nothing but their inputs, which must stay unchanged meanwhile, and each
// writes only outputs of its own, which are read once every thread has ended. A thread that
// cannot be started leaves its share to the others; the first exception a task throws stops
// the others taking more and is thrown here once all have ended.
template <class Task>
void RunTasks(std::size_t count, int threads, const Task& task) {
  std::atomic<std::size_t> next{0};
  const std::size_t helpers = threads > 1 && count > 1 ? std::min(count, static_cast<std::size_t>(threads)) - 1 : 0;
  std::vector<std::exception_ptr> failures(helpers + 1);
  const auto work = [&](std::size_t worker) {
    try {
      for (std::size_t k = next++; k < count; k = next++) task(k);
    } catch (...) {
      failures[worker] = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> started;
  started.reserve(helpers);
  for (std::size_t w = 1; w <= helpers; ++w) {
    try {
      started.emplace_back(work, w);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(0);
  for (std::thread& t : started) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zelm
