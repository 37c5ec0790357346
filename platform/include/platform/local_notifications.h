#pragma once
// The local notification stand-in: notifications scheduled with a delay, kept in the preference
// store under "notify." so they survive a restart, and shown when due while the game runs (as an
// in-game toast and a log line).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Notification {
  std::string title, body;
  int64_t delaySeconds = 0;  // from the moment of scheduling
  std::string smallIcon, largeIcon, customData;
  int64_t dueAt = 0;  // seconds since 1970, set when scheduled
};

class LocalNotifications {
 public:
  static LocalNotifications& Instance();

  /// `cancelPending` removes every notification still waiting (also those of earlier runs).
  void Initialize(bool cancelPending);
  void Schedule(Notification n);
  std::vector<Notification> Pending() const;

  /// Shows what is due; the overlay calls it every frame.
  void Tick();
  /// The toast on screen ("" when none) and how long it stays.
  const std::string& toast() const { return toast_; }
  void TickToast(float realSeconds);
  int delivered() const { return delivered_; }
  static constexpr float kToastSeconds = 4;

  void Reset();

 private:
  void Save(const std::vector<Notification>& list) const;
  std::string toast_;
  float toastLeft_ = 0;
  int delivered_ = 0;
  int64_t lastCheck_ = -1;
};

}  // namespace platform
