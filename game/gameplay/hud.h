#pragma once
// The driving HUD beside the level controller: speed, gear and rpm, the mission detail line, the
// start banner and the figures of the result panels.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace gameplay {

/// The selected level in words: "Travel 600 m in 5:00", "Destroy 4 boxes in 6:40".
std::string MissionBrief(int missionType, int target, float seconds);
/// What was reached against the target: "599 / 600 m", "8.4 / 10 s in the air".
std::string ReachedText(int missionType, double value, int target);
/// "R" in reverse, else the gear number.
std::string GearText(int gear);
/// 0..1 across the engine's rev range; 0 for an empty range.
float RpmFraction(float rpm, float minRpm, float maxRpm);

}  // namespace gameplay

/// Speedometer (digits and a bar), gear and rpm bar of the spawned vehicle, and a detail line
/// under the mission counter (air and speed time to a tenth, boxes left).
class HudGauges : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<HudGauges>& t);

  engine::Handle<engine::Text> speedText;
  engine::Handle<engine::Text> gearText;
  engine::Handle<engine::Slider> speedBar;
  engine::Handle<engine::Slider> rpmBar;
  engine::Handle<engine::Text> detailText;
  engine::Handle<engine::SceneObject> boostLines;  // shown while nitro pushes the car
  float fullScaleKmh = 180;                        // the speed bar's end

  int shownSpeed() const { return shownSpeed_; }

 protected:
  void OnLateUpdate() override;

 private:
  int shownSpeed_ = 0;
};

/// The mission in words over the scene for a moment at level start; draws only, never takes
/// a pointer.
class StartBanner : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<StartBanner>& t);

  engine::Handle<engine::SceneObject> banner;
  engine::Handle<engine::Text> text;
  float seconds = 2.2f;  // real seconds on screen

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  float shownFor_ = 0;
};

/// A passing line over the speedometer for what the player just did while the level runs: a
/// landing that paid ("+50 landing bonus"; the cash changes nowhere else on the driving screen),
/// or, in a speed mission, a drop below 100 km/h that set the time back to nothing. Draws only.
class DrivingNotice : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<DrivingNotice>& t);

  engine::Handle<engine::Text> text;
  float seconds = 1.6f;  // real seconds on screen

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Say(const std::string& line);
  int lastEarning_ = 0;
  float lastSpeedTime_ = 0;
  float shownFor_ = 0;
};

/// Fills a result panel's figures when the panel opens: the earnings of a won run, or what was
/// reached against the target of a lost one.
class ResultPanel : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ResultPanel>& t);

  bool success = false;
  engine::Handle<engine::Text> figures;
  engine::Handle<engine::Text> unlocked;  // "Level N unlocked", success only

  int shownReward = 0, shownBonus = 0, shownTotal = 0;

 protected:
  void OnEnable() override;
};

/// A dark plate behind HUD text that stands over the scene: snow, a bright sky or a tree crown
/// would swallow white letters, outline or not. It spans the ink of its texts across and their
/// rectangles up and down (so it does not jump with the letters' descenders), and hides with
/// them. The plate is the Image on this object, drawn before the texts.
class TextBacking : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<TextBacking>& t);

  std::vector<engine::Handle<engine::Text>> texts;
  engine::Vec2 padding{12, 6};  // canvas units around the texts

 protected:
  void OnLateUpdate() override;

 private:
  std::string laidOutFor_;  // the texts, places and screen the plate was last fitted to
};
