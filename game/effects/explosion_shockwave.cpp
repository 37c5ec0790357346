#include "game/effects/explosion_shockwave.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "game/effects/helpers.h"
#include "game/effects/shader_names.h"

namespace Fulmina {

std::shared_ptr<engine::Mesh> ExplosionShockwave::meshInstance;

void ExplosionShockwave::Reflect(engine::TypeBuilder<ExplosionShockwave>& t) {
  t.field("shockwaveShader", &ExplosionShockwave::shockwaveShader)
      .field("duration", &ExplosionShockwave::duration)
      .field("initialRadius", &ExplosionShockwave::initialRadius)
      .field("finalRadius", &ExplosionShockwave::finalRadius)
      .field("strength", &ExplosionShockwave::strength)
      .field("shockwave", &ExplosionShockwave::shockwave)
      .field("material", &ExplosionShockwave::material)
      .field("timer", &ExplosionShockwave::timer);
}

void ExplosionShockwave::OnExplode(ExplosionSystem&) { StartShockwave(); }

void ExplosionShockwave::StartShockwave() {
  shockwaveShader = FindShader(shockwaveShader.empty() ? kShockwaveShaderName : std::string_view(shockwaveShader));
  if (!meshInstance) meshInstance = Helpers::CreateRing(kRingSegments);

  engine::SceneObject* ring = engine::Engine::Current().CreateObject("Shockwave", &transform());
  ring->transform().SetLocalPosition(engine::Vec3(0));
  ring->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  shockwave = ring;

  auto* renderer = ring->AddComponent<engine::MeshRenderer>();
  renderer->mesh = meshInstance;
  renderer->castShadows = false;
  material = std::make_shared<engine::Material>(shockwaveShader);
  material->SetBlend(engine::BlendMode::Additive);
  material->SetRenderQueue(engine::kQueueTransparent);
  material->depthWrite = false;
  material->cullBackFaces = false;
  renderer->materials = {material};
  ring->AddComponent<ShockwaveInstance>();
  timer = 0;
  engine::Destroy(ring, std::max(0.0f, duration));
}

float ExplosionShockwave::Progress() const {
  if (!(duration > 0)) return 1;
  return engine::Clamp01(timer / duration);
}

float ExplosionShockwave::CurrentRadius() const { return engine::Lerp(initialRadius, finalRadius, Progress()); }
float ExplosionShockwave::CurrentStrength() const { return (1 - Progress()) * strength; }

void ExplosionShockwave::OnUpdate() {
  if (!shockwave || !material) return;
  // Heat haze over the scene where the quality level affords it, else a bright ring.
  // Where the fireballs take the coarse reduced pass, the haze joins them: it reads the scene
  // there without a copy and shades a sixteenth of the pixels.
  const engine::QualityLevel& q = engine::Quality::current();
  material->reducedResolution = q.distortion && q.effectsDownsample > 2;
  if (q.distortion) {
    material->EnableKeyword("SHOCKWAVE_HAZE");
    material->SetBlend(engine::BlendMode::Alpha);
  } else {
    material->DisableKeyword("SHOCKWAVE_HAZE");
    material->SetBlend(engine::BlendMode::Additive);
  }
  material->SetFloat("_Strength", CurrentStrength());
  engine::Vec3 p = transform().position();
  const float radius = CurrentRadius();
  material->SetVector("_Position_Radius", {p.x, p.y, p.z, radius});
  // The shader sizes the ring itself; the scale only keeps the renderer's bounds (culling, the
  // copied screen area) as large as the ring.
  const float parentScale = std::max(1e-4f, std::abs(transform().lossyScale().x));
  shockwave->transform().SetLocalScale(engine::Vec3(std::max(1e-4f, std::abs(radius)) / parentScale));
  timer += engine::Time::deltaTime();
}

void ShockwaveInstance::Reflect(engine::TypeBuilder<ShockwaveInstance>&) {}

void ShockwaveInstance::OnBeforeRender(engine::Camera& camera) {
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) return;
  if (auto mat = renderer->sharedMaterial()) mat->SetMatrix("_Camera2World", camera.transform().localToWorld());
}

}  // namespace Fulmina
