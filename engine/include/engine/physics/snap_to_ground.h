#pragma once
// Places its object on the ground below it when the object is created (at scene load, or when an
// inactive part of a scene is first switched on), so scene data says where things go and the
// physics world says how high.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class SnapToGround : public Component {
 public:
  static void Reflect(TypeBuilder<SnapToGround>& t);

  /// Metres from the ground to the object's origin (negative sinks it in).
  float offset = 0;
  /// Layers that count as ground; empty means every layer a ray cast sees by default.
  std::vector<std::string> groundLayers;
  /// Places each direct child instead of the object itself: a route's points, or anything else
  /// laid out as a row of markers, need one component between them.
  bool children = false;

  /// Moves the object (or with `children`, each child) so that its origin is `offset` above the
  /// first ground hit straight below (or above) it; the moved object's own colliders and those of
  /// its children are not ground. False, with a log line per object, when there is no ground
  /// there: that object then stays where it is.
  bool Snap();

 protected:
  void OnCreate() override { Snap(); }
};

}  // namespace engine
