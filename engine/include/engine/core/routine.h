#pragma once
// Timed sequences as C++20 coroutines:
//
//   Routine Blink() {
//     for (;;) { Toggle(); co_await WaitForSeconds{0.5f}; }
//   }
//   StartRoutine("Blink", Blink());
//
// A routine runs synchronously up to its first wait when it is started, then resumes in step 5 of
// the frame once its wait is over. It belongs to the component that started it and ends with it.
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type {
    double wakeTime = 0;       // game time (scaled) at which to resume
    long long wakeFrame = -1;  // resume in the first frame after this one
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  /// Gives up ownership of the coroutine frame (the scheduler takes it).
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

/// Wait in seconds of scaled game time: a wait of 1 s lasts 10 s of real time at time scale 0.1.
struct WaitForSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// Resume in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace engine
