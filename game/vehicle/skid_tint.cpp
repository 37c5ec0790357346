/*
 * Tints the vehicle's tyre marks to suit the landscape being driven. On an update that finds a new
 * landscape index, it goes from the game manager to that landscape's ground material, darkens the
 * track colour found there and hands the result to the skid strip on its own object.
 */
#include "game/vehicle/skid_tint.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/core/level_info.h"
#include "game/gameplay/game_manager.h"

using namespace engine;

namespace gameplay {
Color TyreMarkColor(Color ground) {
  // Packed down, the ground reads about 40 % darker; a little more on light ground, whose marks
  // would otherwise vanish under a bright sun.
  float light = std::clamp((ground.r + ground.g + ground.b) / 3, 0.0f, 1.0f);
  // White ground gives k 0.54 and alpha 0.70, black ground 0.66 and 0.55; a mid grey of 0.5
  // becomes 0.30 at alpha 0.625.
  float k = 0.66f - 0.12f * light;
  return {ground.r * k, ground.g * k, ground.b * k, 0.55f + 0.15f * light};
}
}  // namespace gameplay

void SkidTint::Reflect(TypeBuilder<SkidTint>& t) {
  t.readonly<int>("tintedFor", [](const SkidTint& s) { return s.tintedFor(); });
}

void SkidTint::OnUpdate() {
  int env = LevelInfo::envType;
  if (env == tintedFor_) return;
  GameManager* gm = GameManager::Instance();
  if (!gm || env < 0 || size_t(env) >= gm->Enviornments.size() || !gm->Enviornments[size_t(env)]) return;
  Transform* ground = gm->Enviornments[size_t(env)]->transform().Find("Ground");
  auto* terrain = ground ? ground->object().GetComponent<TerrainRenderer>() : nullptr;
  SkidStrip* strip = GetComponent<SkidStrip>();
  if (!terrain || !terrain->material || !strip) return;
  const Material& m = *terrain->material;
  Color track = m.GetColor(m.HasParameter("trackColor") ? "trackColor" : "lowColor");
  strip->color = gameplay::TyreMarkColor(track);
  // Stored only after the colour is set: an early return above keeps the old index, so the next
  // update tries again.
  tintedFor_ = env;
}
