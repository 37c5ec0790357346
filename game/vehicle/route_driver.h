#pragma once
// The autopilot: drives the vehicle it sits on along the active landscape's route for the
// level's mission ("Routes/<mission>" under the landscape root, waypoints in order, each named
// "... @KMH [hit] [slide] [drift]" with the speed to hold towards it), through the same axes and keys
// the keyboard drives.
// Idle until `engaged`; scripts switch it on to show that a level can be completed.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class RouteDriver : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<RouteDriver>& t);

  bool engaged = false;
  float reachRadius = 9;      // metres: a waypoint this close counts as passed
  float fullSteerAngle = 28;  // degrees off the target that give full steering
  int waypoint = 0;           // index of the waypoint driven at

  struct Point {
    engine::Vec3 position{0};
    float kmh = 60;
    bool hit = false;    // " hit": drive right at it (a box), passed within 2.5 m
    bool slide = false;  // " slide": handbrake in hard turns towards it
    bool drift = false;  // " drift": hold a slide towards it, pulling the handbrake when the car ploughs
  };
  /// The route in use (found when first engaged).
  const std::vector<Point>& route() const { return route_; }

 protected:
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void FindRoute();
  void Release();
  void FlyLevel();
  bool DriftHandbrake();
  const engine::Transform* NearestStandingBox(engine::Vec3 from) const;
  std::vector<Point> route_;
  bool searched_ = false;
  bool driving_ = false;
  bool sliding_ = false;
  float stuck_ = 0;             // seconds at a standstill with the throttle open
  float reversing_ = 0;         // seconds of backing out left
  float sinceRecovery_ = 1e9f;  // seconds since the last backing out
  int recoveries_ = 0;          // backing outs in a row at one place
  float runOut_ = 0;
  float
      pull_ = 0,
      rest_ =
          0;  // seconds of handbrake pulled / of rest before the next pull     // seconds of driving straight on to come round at a box
};
