#pragma once
// Small behaviours for the engine's own demo scenes (the game's scenes bring their own).
#include <memory>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace demo {

/// Loads another scene after a delay of game time, through a delayed call.
class SceneTimer : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<SceneTimer>& t);
  int nextScene = 1;
  float seconds = 3;
  void LoadNext();

 protected:
  void OnStart() override;
};

/// Turns its object at a fixed rate (degrees per second about each axis).
class Spinner : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Spinner>& t);
  engine::Vec3 degreesPerSecond{0, 90, 0};

 protected:
  void OnUpdate() override;
};

/// Clones a template every `interval` seconds and destroys each clone after `lifetime`.
class Spawner : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Spawner>& t);
  std::shared_ptr<engine::Template> prefab;
  float interval = 0.5f;
  float lifetime = 2;
  int spawned = 0;

 protected:
  void OnStart() override;

 private:
  engine::Routine Run();
};

void RegisterDemoTypes();

}  // namespace demo
