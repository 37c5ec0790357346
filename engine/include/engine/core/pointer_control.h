#pragma once
#include <string>

namespace engine {

/// What the automation runner needs of a clickable or holdable UI control. Buttons, pedals and
/// sliders implement it; `click`, `press` and `release` go through it so scripts act exactly as a
/// pointer would.
class PointerControl {
 public:
  virtual ~PointerControl() = default;
  /// Empty when the control can take a pointer now, else why not ("hidden", "not interactable").
  virtual std::string RefusalReason() const = 0;
  virtual void ScriptClick() = 0;
  virtual void ScriptPress() = 0;
  virtual void ScriptRelease() = 0;
};

}  // namespace engine
