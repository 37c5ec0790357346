#pragma once
// Opens and closes one panel from scene buttons (the ad test panel behind the settings screen).
#include "engine/core/component.h"

class PanelToggle : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<PanelToggle>& t);
  engine::Handle<engine::SceneObject> panel;
  void Open();
  void Close();
};
