#pragma once
// Where to go next, over the scene: a marker on every standing box (Distruct), on the nearest
// ramps (Air) and on the next point of the landscape's route (Travel, Drift, Speed), each with
// its distance. A marker whose target is off the screen or behind the camera waits at the
// screen's edge, pointing towards it.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Text;
class UiRect;
}  // namespace engine

namespace gameplay {
/// Screen placement of a world point for a view-projection matrix: `inside` when in front of the
/// camera and within the screen, else `at` sits on the edge of the [0,1] square towards it.
struct MarkerPlace {
  engine::Vec2 at{0};  // 0..1 across the screen, y up
  bool inside = false;
};
MarkerPlace PlaceMarker(const engine::Mat4& viewProjection, engine::Vec3 world);
}  // namespace gameplay

class GuidanceMarkers : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<GuidanceMarkers>& t);

  /// The marker widgets, used in order; each has a Text (the arrow and the distance).
  std::vector<engine::Handle<engine::Text>> markers;
  int ramps = 3;  // nearest ramps marked in an Air level
  // Metres: a route point this close counts as reached, and a ramp this close behind the car
  // (just jumped off) is not marked.
  float passedRadius = 25;
  float topMargin = 240;     // canvas units from the top to a marker's centre: the clock and drift meter
  float bottomMargin = 180;  // from the bottom: the speedometer
  /// Panels over the scene (the start banner): while one shows, a marker under it moves below it,
  /// or above it where below would leave the band.
  std::vector<engine::Handle<engine::UiRect>> keepClear;

  int shownMarkers() const { return shown_; }

 protected:
  void OnLateUpdate() override;

 private:
  void Targets(std::vector<engine::Vec3>& out);
  int shown_ = 0;
  int nextPoint_ = 0;  // route index the player is heading for
};
