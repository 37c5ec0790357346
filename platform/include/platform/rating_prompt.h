#pragma once
// The rating prompt stand-in: asks for a rating when its own conditions hold (launches, custom
// events, never again after "no thanks" or a rating); counts under "rate." in the preference
// store. "Rate" opens the store address from assets/settings/services.json.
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
};

}  // namespace platform
