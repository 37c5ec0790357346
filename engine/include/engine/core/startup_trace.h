#pragma once
// Where start-up time goes: with tracing on, each phase prints one line to standard error,
//   startup-trace <ms since start> ms <phase> <ms the phase took> ms [monotonic <s>]
// "start" is when the program's static data was set up, just before main. The monotonic clock
// reading lets a harness that started the process measure from its own start. Off by default;
// a disabled trace costs one flag check per phase.
#include <chrono>
#include <string>
#include <string_view>

namespace engine::startup {

/// Turns the trace on or off (the --trace-startup flag or OFFROAD_TRACE_STARTUP=1 turn it on).
void Enable(bool on);
bool Enabled();
/// Milliseconds since the start of the program.
double SinceStartMs();
/// One line for an instant (took 0 ms).
void Mark(std::string_view phase);

/// Prints its phase with the time it took when it goes out of scope.
class Phase {
 public:
  explicit Phase(std::string_view name);
  /// `what` + `name`, printed only when it took at least `minMs` (for phases that are many).
  Phase(std::string_view what, std::string_view name, double minMs);
  ~Phase();
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;

 private:
  std::string name_;  // copied only while tracing
  std::chrono::steady_clock::time_point begin_;
  double minMs_ = 0;
  bool on_;
};

}  // namespace engine::startup
