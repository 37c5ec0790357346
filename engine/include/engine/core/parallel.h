#pragma once
// Splitting pure processor work (no GL, no scene changes) across a few threads for the waits a
// player sits through: building the ground, preparing a scene's assets.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace engine {

// Threads worth using for such work: a phone's big cores, at most four.
inline int WorkerThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

// Runs work(k) for every k in [0, count), each once, on up to WorkerThreads() threads including
// the caller's; returns when all are done. Items are handed out one at a time, so a slow one
// does not hold up the rest.
inline void ParallelFor(int count, const std::function<void(int)>& work) {
  std::atomic<int> next{0};
  auto run = [&] {
    for (int k = next++; k < count; k = next++) work(k);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < std::min(WorkerThreads(), count); ++t) helpers.emplace_back(run);
  run();
  for (std::thread& h : helpers) h.join();
}

}  // namespace engine
