#pragma once
// The settings panel: three graphics quality choices, stored in "quality" and applied whenever
// the component starts. On the very first run the panel opens by itself once.
#include "engine/core/component.h"

class qualitysetting : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<qualitysetting>& t);

  // Engine quality levels behind the low, medium and high choices.
  static constexpr int kLowLevel = 2, kMediumLevel = 3, kHighLevel = 6;

  engine::Handle<engine::SceneObject> lowimage;
  engine::Handle<engine::SceneObject> mediumimage;
  engine::Handle<engine::SceneObject> highimage;
  engine::Handle<engine::SceneObject> settingpannel;

  void QualityHigh();
  void QualityMedium();
  void QualityLow();
  void settingButton();
  void settingcross();

 protected:
  void OnStart() override;

 private:
  void Mark(int choice);
};
