/*
 * Pushes one landscape's ambient, sky and horizon colours into the shared render settings on
 * enable; nothing here restores the previous values, so they stay until overwritten.
 */
#include "game/gameplay/landscape_ambience.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"

using namespace engine;

void LandscapeAmbience::Reflect(TypeBuilder<LandscapeAmbience>& t) {
  t.field("ambient", &LandscapeAmbience::ambient)
      .field("sky", &LandscapeAmbience::sky)
      .field("sunIntensity", &LandscapeAmbience::sunIntensity)
      .field("horizon", &LandscapeAmbience::horizon);
}

void LandscapeAmbience::OnEnable() {
  RenderSettings::ambientLight = ambient;
  RenderSettings::skyColor = sky;
  RenderSettings::skyHorizon = horizon;
  // Without an object tagged "MainLight", or a Light on it, the colours above still apply and
  // sunIntensity is silently ignored.
  if (SceneObject* o = Engine::Current().FindWithTag("MainLight"))
    if (Light* sun = o->GetComponent<Light>()) sun->intensity = sunIntensity;
}
