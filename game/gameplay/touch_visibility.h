#pragma once
// Shows the on-screen driving controls when the player drives by touch: automatically when the
// last input was a touch, or always, or never, as the settings say. The steering choice
// (Wheel / Buttons) goes with them.
#include <string_view>
#include <vector>

#include "engine/core/component.h"

class FreeCameraSwitch;

namespace touchui {
enum class Mode : int { Auto = 0, Always = 1, Never = 2 };
inline constexpr std::string_view kPrefKey = "TouchControls";
/// The stored mode; an unknown value reads as Auto.
Mode StoredMode();
/// Whether the controls show for `mode` when the last device was `lastDevice`.
bool Visible(Mode mode, std::string_view lastDevice);
}  // namespace touchui

class TouchControlsVisibility : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<TouchControlsVisibility>& t);

  engine::Handle<engine::SceneObject> controls;               // pedals, steering, nitro
  std::vector<engine::Handle<engine::SceneObject>> together;  // the steering choice buttons
  engine::Handle<FreeCameraSwitch> freeCamera;                // hides the controls itself while on

  bool shown() const { return shown_; }

 protected:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void Apply(bool force);
  bool shown_ = false;
  bool togetherShown_ = false;  // the steering choice: only with the controls it chooses between
  int mode_ = 0;
};
