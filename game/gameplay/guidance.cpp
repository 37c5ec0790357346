#include "game/gameplay/guidance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/jump_trigger.h"

using namespace engine;

namespace gameplay {
MarkerPlace PlaceMarker(const Mat4& viewProjection, Vec3 world) {
  Vec4 clip = viewProjection * Vec4(world, 1);
  MarkerPlace m;
  if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.w)) return m;
  if (clip.w > 1e-4f) {
    Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    if (std::abs(ndc.x) <= 1 && std::abs(ndc.y) <= 1) {
      m.at = (ndc + Vec2(1)) * 0.5f;
      m.inside = true;
      return m;
    }
  }
  // Off the screen or behind: the direction on the screen, pushed out to the edge. Clip x and y
  // before the divide keep their side also behind the camera, where the divide would mirror them.
  Vec2 dir(clip.x, clip.y);
  if (glm::length(dir) < 1e-6f) dir = Vec2(0, -1);
  float k = 1 / std::max(std::abs(dir.x), std::abs(dir.y));
  m.at = (dir * k + Vec2(1)) * 0.5f;
  return m;
}
}  // namespace gameplay

void GuidanceMarkers::Reflect(TypeBuilder<GuidanceMarkers>& t) {
  t.field("markers", &GuidanceMarkers::markers)
      .field("ramps", &GuidanceMarkers::ramps)
      .field("passedRadius", &GuidanceMarkers::passedRadius)
      .field("topMargin", &GuidanceMarkers::topMargin)
      .field("bottomMargin", &GuidanceMarkers::bottomMargin)
      .field("keepClear", &GuidanceMarkers::keepClear)
      .readonly<int>("shownMarkers", [](const GuidanceMarkers& g) { return g.shownMarkers(); });
}

void GuidanceMarkers::Targets(std::vector<Vec3>& out) {
  GameManager* gm = GameManager::Instance();
  SceneObject* car = gm ? gm->playerObj.get() : nullptr;
  if (!car) return;
  Vec3 from = car->transform().position();
  switch (gm->Missions) {
    case GameManager::MissionType::Distruct:
      for (const auto& b : gm->placedBoxes())
        if (b) out.push_back(b->transform().position());
      return;
    case GameManager::MissionType::Air: {
      std::vector<Vec3> all;
      const Vec3 ahead = car->transform().forward();
      for (JumpTrigger* j : Engine::Current().FindObjectsOfType<JumpTrigger>()) {
        Vec3 p = j->transform().position();
        Vec2 to(p.x - from.x, p.z - from.z);
        // The ramp just left behind (the one the car is flying off) is no place to go next.
        if (glm::length(to) < passedRadius && glm::dot(to, Vec2(ahead.x, ahead.z)) < 0) continue;
        all.push_back(p);
      }
      std::sort(all.begin(), all.end(), [&](Vec3 a, Vec3 b) { return glm::length(a - from) < glm::length(b - from); });
      all.resize(std::min(all.size(), size_t(std::max(0, ramps))));
      out = all;
      return;
    }
    default: break;
  }
  int e = LevelInfo::envType;
  if (e < 0 || size_t(e) >= gm->Enviornments.size() || !gm->Enviornments[size_t(e)]) return;
  Transform* routes = gm->Enviornments[size_t(e)]->transform().Find("Routes");
  Transform* route = routes ? routes->Find(GameManager::MissionName(gm->Missions)) : nullptr;
  if (!route || route->childCount() == 0) return;
  int n = int(route->childCount());
  nextPoint_ = std::clamp(nextPoint_, 0, n - 1);
  // The route loops: a point reached hands over to the next one.
  Vec3 p = route->GetChild(size_t(nextPoint_))->position();
  if (glm::length(Vec2(p.x - from.x, p.z - from.z)) < passedRadius) nextPoint_ = (nextPoint_ + 1) % n;
  out.push_back(route->GetChild(size_t(nextPoint_))->position());
}

void GuidanceMarkers::OnLateUpdate() {
  std::vector<Vec3> targets;
  Targets(targets);
  Camera* cam = Camera::main();
  auto* rect = GetComponent<UiRect>();
  Canvas* canvas = rect ? rect->canvas() : nullptr;
  GameManager* gm = GameManager::Instance();
  SceneObject* car = gm ? gm->playerObj.get() : nullptr;
  bool ended = gm && (gm->missionCondition || gm->failCondition);
  shown_ = 0;
  std::vector<Vec2> placed;
  for (size_t i = 0; i < markers.size(); ++i) {
    Text* t = markers[i].get();
    if (!t) continue;
    bool on = !ended && cam && canvas && car && i < targets.size();
    if (t->object().activeSelf() != on) t->object().SetActive(on);
    if (!on) continue;
    ++shown_;
    Vec2 size = canvas->size();
    Mat4 vp = cam->projectionMatrix(cam->aspect()) * cam->viewMatrix();
    gameplay::MarkerPlace m = gameplay::PlaceMarker(vp, targets[i] + Vec3(0, 2.5f, 0));
    Vec2 at = m.at * size;
    // Kept off the clock and counters at the top and the speedometer at the bottom.
    at.x = std::clamp(at.x, 60.0f, std::max(60.0f, size.x - 60));
    at.y = std::clamp(at.y, bottomMargin, std::max(bottomMargin, size.y - topMargin));
    // Targets side by side in the distance would print over each other: step down past the
    // markers placed already, and past a panel shown over the scene.
    auto* own = t->GetComponent<UiRect>();
    Vec2 half = (own ? own->size : Vec2(110, 64)) * 0.5f;
    bool moved = true;
    for (int round = 0; moved && round < 24; ++round) {
      moved = false;
      for (Vec2 p : placed)
        if (std::abs(p.x - at.x) < 100 && std::abs(p.y - at.y) < 56) at.y -= 56, moved = true;
      for (const auto& h : keepClear) {
        UiRect* r = h.get();
        if (!r || !r->object().activeInHierarchy()) continue;
        UiArea a = r->area();
        if (at.x + half.x <= a.min.x || at.x - half.x >= a.max.x || at.y + half.y <= a.min.y ||
            at.y - half.y >= a.max.y)
          continue;
        float below = a.min.y - half.y - 2;
        at.y = below >= bottomMargin ? below : a.max.y + half.y + 2;
        moved = true;
      }
      if (at.y < bottomMargin) break;
    }
    placed.push_back(at);
    if (auto* r = t->GetComponent<UiRect>()) r->anchoredPosition = at;
    int metres = int(std::lround(std::min(99999.0f, glm::length(targets[i] - car->transform().position()))));
    const char* arrow = "\u25BC";  // down onto the target
    if (!m.inside) {
      Vec2 d = m.at - Vec2(0.5f);
      arrow = std::abs(d.x) > std::abs(d.y) ? (d.x < 0 ? "\u25C0" : "\u25B6") : (d.y < 0 ? "\u25BC" : "\u25B2");
    }
    std::string label = std::string(arrow) + "\n" + std::to_string(metres) + " m";
    if (t->text != label) t->text = label;
  }
}
