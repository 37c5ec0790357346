#pragma once
// The rating prompt stand-in: asks for a rating when its own conditions hold (launches, custom
// events, never again after "no thanks" or a rating); counts under "rate." in the preference
// store. "Rate" opens the store address from assets/settings/services.json.
#include <functional>
#include <string>

namespace platform {

class RatingPrompt {
 public:
  static RatingPrompt& Instance();

  /// Counts this run's launch (once per run) and shows the dialog when the conditions hold.
  void ShowPrompt();
  void IncreaseCustomEvents();
  bool ConditionsMet() const;
  bool visible() const { return visible_; }
  /// Due but held back while `blocked` says another dialog is open; shown once it closes.
  bool pending() const { return pending_; }
  /// The game's answer to "is another dialog open?"; none means never blocked.
  void SetBlocker(std::function<bool()> blocked) { blocked_ = std::move(blocked); }
  /// Shows a pending prompt once nothing blocks it; the overlay calls it every frame.
  void Tick();

  // The dialog's buttons.
  void Rate();
  void Later();
  void NoThanks();

  int launches() const;
  int customEvents() const;
  const std::string& storeAddress() const;

  void Reset();

 private:
  void LoadSettings() const;
  mutable bool loaded_ = false;
  mutable int minLaunches_ = 3, minEvents_ = 0;
  mutable std::string storeAddress_;
  bool launchCounted_ = false;
  bool visible_ = false;
  bool shownThisRun_ = false;
  bool pending_ = false;
  std::function<bool()> blocked_;
};

}  // namespace platform
