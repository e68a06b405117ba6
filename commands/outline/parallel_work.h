#pragma once
// The fast form's steps whose work splits into independent parts (the cutting at crossings
// by bands of segments) run the parts with RunTasks (commands/worker_threads.h) and put the
// results together in the order one thread would have made them, so that the
// outcome is the same to the bit whatever the number of threads.

#include <cstddef>

namespace zelm {

// Threads the splitting steps use: by default as many as the machine has, up to kMaxOutlineThreads.
inline constexpr unsigned kMaxOutlineThreads = 2;
unsigned OutlineThreads();

// Work below this many items per thread stays on the calling thread: a thread costs more
// than a little work. Tests lower it so that small inputs take the split paths too.
inline constexpr std::size_t kDefaultItemsPerThread = 4096;
std::size_t ItemsPerThread();

// For tests and benchmarks: 1 runs everything on the calling thread; 0 goes back to the
// default. Not to be changed while a step runs.
void SetOutlineThreads(unsigned threads);
void SetItemsPerThread(std::size_t items);

// How many parts `items` items split into: 1 up to OutlineThreads(), so that each part has
// at least ItemsPerThread() items.
std::size_t PartsFor(std::size_t items);

}  // namespace zelm
