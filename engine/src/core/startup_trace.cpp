/*
 * Prints startup timings to stderr, counted from the moment g_start is initialised. Mark reports
 * an instant, while a Phase reports the span from its construction to its destruction.
 */
#include "engine/core/startup_trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::startup {
namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point g_start = Clock::now();

// Unset, empty and exactly "0" mean off; other text, even "false", turns tracing on.
bool FromEnvironment() {
  const char* v = std::getenv("OFFROAD_TRACE_STARTUP");
  return v && *v && std::strcmp(v, "0") != 0;
}
std::atomic<bool> g_on{FromEnvironment()};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Print(std::string_view phase, Clock::time_point begin, Clock::time_point end) {
  const double mono = std::chrono::duration<double>(end.time_since_epoch()).count();
  // One fprintf per line, so lines of worker threads never interleave.
  std::fprintf(stderr, "startup-trace %9.1f ms %-40.*s %8.1f ms monotonic %.6f\n", Ms(end - g_start), int(phase.size()),
               phase.data(), Ms(end - begin), mono);
}

}  // namespace

void Enable(bool on) { g_on.store(on, std::memory_order_relaxed); }
bool Enabled() { return g_on.load(std::memory_order_relaxed); }
double SinceStartMs() { return Ms(Clock::now() - g_start); }

void Mark(std::string_view phase) {
  if (!Enabled()) return;
  auto now = Clock::now();
  Print(phase, now, now);
}

// The switch is read once here: a phase begun while tracing is off stays silent even if tracing is
// enabled before it ends. The name is copied only when needed.
Phase::Phase(std::string_view name) : begin_(Clock::now()), on_(Enabled()) {
  if (on_) name_ = name;
}
Phase::Phase(std::string_view what, std::string_view name, double minMs)
    : begin_(Clock::now()), minMs_(minMs), on_(Enabled()) {
  if (on_) name_.append(what).append(name);
}
Phase::~Phase() {
  if (!on_) return;
  auto end = Clock::now();
  // With minMs_ 5, a 3 ms phase prints nothing.
  if (Ms(end - begin_) >= minMs_) Print(name_, begin_, end);
}

}  // namespace engine::startup
