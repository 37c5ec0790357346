// How the vehicle's mission statistics change.
#include <charconv>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/suv_state_pattern.h"

using namespace engine;

namespace {
constexpr float kDriftLevelUp = 99;
constexpr float kDriftLevelDown = 1;
constexpr float kDriftAfterUp = 2;
constexpr float kDriftAfterDown = 96;
constexpr float kWeatherFollow = 9;

// Gives the shortest text that reads back as the same float, so 0.5 becomes "0.5", where the
// std::to_string fallback would give "0.500000".
std::string FloatText(float f) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, p) : std::to_string(f);
}
}  // namespace

// The mission is read once, here, so a later change of mission needs another call. Missions
// without a counter below clear the delegate, so an earlier one cannot go on counting.
void SUVStatePattern::SetupCondtionUpdate() {
  switch (GameManager::SelectedMission()) {
    case GameManager::MissionType::Travel: myConditionDelegate = [this] { UpdateDistanceTraveled(); }; break;
    case GameManager::MissionType::Air: myConditionDelegate = [this] { UpdateAirTime(); }; break;
    case GameManager::MissionType::Speed: myConditionDelegate = [this] { UpdateSpeedTime(); }; break;
    default: myConditionDelegate = nullptr; break;
  }
}

void SUVStatePattern::UpdateDistanceTraveled() {
  Vec3 now = transform().position();
  if (settling_ > 0) lasrPos = now;  // a car set down by a reset drives no distance
  // lasrPos stays at the last grounded point during a flight, so the first grounded frame after it
  // adds the straight line from there to the landing.
  if (!grounded) return;
  distanceTraveled += glm::length(now - lasrPos);
  lasrPos = now;
}

void SUVStatePattern::UpdateAirTime() {
  // `grounded` comes from the last wheel alone: also ask whether any wheel or the body touches.
  if (grounded || settling_ > 0 || !InTheAir()) return;
  airTime += Time::deltaTime();
  // A subset of airTime: just the frames spent in the airBorn state.
  if (currentState && currentState == airBorn.get()) rampAirTime += Time::deltaTime();
  Log::Line(FloatText(airTime));
}

void SUVStatePattern::UpdateSpeedTime() {
  if (!currentState || currentState != superState.get()) return;
  speedTime += Time::deltaTime();
  Log::Line(std::to_string(int(speedTime)));
}

void SUVStatePattern::UpdateDistructionCount() { ++distructionCount; }

void SUVStatePattern::UpdateDriftCount() {
  // The restart values lie between the two thresholds, so one crossing changes the count once. At
  // 99 with count 2 the count becomes 3 and the value 2, not below 1; under 1 it returns to 2 with
  // the value 96, short of 99. At count 0 a low value is left alone.
  if (driftValue >= kDriftLevelUp) {
    Log::Line(" next entered in drift");
    ++driftCount;
    Log::Line(std::to_string(driftCount));
    driftValue = kDriftAfterUp;
  } else if (driftValue < kDriftLevelDown && driftCount > 0) {
    Log::Line("elsee ntered in drift");
    driftValue = kDriftAfterDown;
    --driftCount;
  }
  GameManager* gm = GameManager::Instance();
  if (gm && gm->DriftCountText) gm->DriftCountText->text = std::to_string(driftCount);
}

void SUVStatePattern::UpdateSnowfallPosition() {
  Transform* weather = snowFallTransform.get();
  if (!weather) return;
  Vec3 from = weather->position();
  Vec3 to = transform().position() + Vec3(0, 1, 0);
  // The share of the gap closed this frame: 0.15 at 60 frames per second. The cap keeps frames
  // longer than 1/9 second from overshooting the vehicle.
  float t = std::min(1.0f, kWeatherFollow * Time::deltaTime());
  weather->SetPosition(from + (to - from) * t);
}
