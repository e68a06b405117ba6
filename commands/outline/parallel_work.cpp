/*
 * Keeps the thread count and the per-thread threshold in two atomics, where zero means the
 * default, and derives from them how many parts a step splits into.
 */
#include "commands/outline/parallel_work.h"

#include <algorithm>
#include <atomic>

#include "commands/worker_threads.h"

namespace zelm {
namespace {

std::atomic<unsigned> gThreads{0};
std::atomic<std::size_t> gItemsPerThread{0};

}  // namespace

unsigned OutlineThreads() {
  const unsigned set = gThreads.load();
  if (set != 0) return set;
  return std::min(static_cast<unsigned>(AvailableCores()), kMaxOutlineThreads);
}

std::size_t ItemsPerThread() {
  const std::size_t set = gItemsPerThread.load();
  return set != 0 ? set : kDefaultItemsPerThread;
}

void SetOutlineThreads(unsigned threads) { gThreads = std::min(threads, kMaxOutlineThreads); }

void SetItemsPerThread(std::size_t items) { gItemsPerThread = items; }

std::size_t PartsFor(std::size_t items) {
  // Example: 10000 items at 4096 per thread give 2 parts; 100 items give 0, raised to 1.
  return std::clamp<std::size_t>(items / ItemsPerThread(), 1, OutlineThreads());
}

}  // namespace zelm
