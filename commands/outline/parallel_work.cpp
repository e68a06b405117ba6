#include "commands/outline/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace zelm {
namespace {

std::atomic<unsigned> gThreads{0};
std::atomic<std::size_t> gItemsPerThread{0};

}  // namespace

unsigned OutlineThreads() {
  const unsigned set = gThreads.load();
  if (set != 0) return set;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxOutlineThreads);
}

std::size_t ItemsPerThread() {
  const std::size_t set = gItemsPerThread.load();
  return set != 0 ? set : kDefaultItemsPerThread;
}

void SetOutlineThreads(unsigned threads) { gThreads = std::min(threads, kMaxOutlineThreads); }

void SetItemsPerThread(std::size_t items) { gItemsPerThread = items; }

std::size_t PartsFor(std::size_t items) {
  return std::clamp<std::size_t>(items / ItemsPerThread(), 1, OutlineThreads());
}

void RunParts(std::size_t parts, const std::function<void(std::size_t part)>& task) {
  std::vector<std::exception_ptr> errors(parts);
  const auto guarded = [&](std::size_t part) {
    try {
      task(part);
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    for (std::size_t part = 1; part < parts; ++part) workers.emplace_back(guarded, part);
    guarded(0);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace zelm
