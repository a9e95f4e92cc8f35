// A benchmark beside its peer (another program doing the same work), both in one benchmark
// program: the peer runs first and records its wall time per iteration under the pair's
// name; ours then prints the ratio of its own time to the peer's as the counter "x_peer",
// which says more on a shared machine than either time alone.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace bench {

// Wall time from its start, per iteration of a benchmark's loop.
class WallTimer {
 public:
  double SecondsPerIteration(const benchmark::State& state) const {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return state.iterations() > 0 ? s / static_cast<double>(state.iterations()) : 0;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

inline std::map<std::string, double>& PeerSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

inline void RecordPeer(const std::string& pair, double secondsPerIteration) { PeerSeconds()[pair] = secondsPerIteration; }

// Ours: the ratio to the peer recorded under the same name (none when the peer did not run,
// as when a filter left it out or it failed).
inline void RatioToPeer(benchmark::State& state, const std::string& pair, double secondsPerIteration) {
  auto it = PeerSeconds().find(pair);
  if (it != PeerSeconds().end() && it->second > 0) state.counters["x_peer"] = secondsPerIteration / it->second;
}

}  // namespace bench
