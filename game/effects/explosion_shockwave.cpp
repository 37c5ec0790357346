#include "game/effects/explosion_shockwave.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

namespace {
// The coarser rings, by segment count (meshInstance holds the finest).
std::vector<std::pair<int, std::shared_ptr<engine::Mesh>>>& CoarseRings() {
  static std::vector<std::pair<int, std::shared_ptr<engine::Mesh>>> rings;
  return rings;
}
}  // namespace

std::shared_ptr<engine::Mesh> ExplosionShockwave::RingMesh(int segments) {
  segments = (std::clamp(segments, kMinRingSegments, kRingSegments) + 3) / 4 * 4;
  if (segments >= kRingSegments) {
    if (!meshInstance) meshInstance = Helpers::CreateRing(kRingSegments);
    return meshInstance;
  }
  auto& rings = CoarseRings();
  for (const auto& [n, mesh] : rings)
    if (n == segments) return mesh;
  rings.emplace_back(segments, Helpers::CreateRing(segments));
  return rings.back().second;
}

int ExplosionShockwave::SegmentsFor(float radiusPx) {
  // A chord of a circle of radius r over n segments lies r (1 - cos(pi / n)) ~ r pi^2 / (2 n^2)
  // inside it; a quarter of a pixel at most takes n >= pi sqrt(2 r).
  if (!(radiusPx > 0)) return kMinRingSegments;
  const float n = 3.14159265f * std::sqrt(2.0f * std::min(radiusPx, 1e6f));
  return std::clamp(int(std::ceil(n)), kMinRingSegments, kRingSegments);
}

void ExplosionShockwave::StartShockwave() {
  shockwaveShader = FindShader(shockwaveShader.empty() ? kShockwaveShaderName : std::string_view(shockwaveShader));
  RingMesh(kRingSegments);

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
  auto mat = renderer->sharedMaterial();
  if (mat) mat->SetMatrix("_Camera2World", camera.transform().localToWorld());
  // Only the outline shows the ring's segments: as many as keep it round in the pixels of the
  // pass that draws it (a sixteenth of them in the coarse reduced pass). Each segment is two
  // long slivers that the renderer sets up one by one.
  const bool shared = renderer->mesh == ExplosionShockwave::meshInstance ||
                      std::any_of(CoarseRings().begin(), CoarseRings().end(),
                                  [&](const auto& ring) { return ring.second == renderer->mesh; });
  if (!shared) return;
  // The ring faces the eye, parallel to the image: its radius on screen is r / depth.
  const engine::Transform& cam = camera.transform();
  const float depth = glm::dot(transform().position() - cam.position(), cam.forward());
  const float r = std::abs(transform().lossyScale().x);
  float radiusPx = 1e6f;
  if (depth > 1e-3f) {
    const float scale = camera.targetTexture ? 1.0f : std::clamp(engine::Quality::current().renderScale, 0.25f, 2.0f);
    const float height = float(std::max(1, camera.pixelHeight)) * scale;
    const float tanHalf = std::tan(0.5f * std::clamp(camera.fieldOfView, 1.0f, 179.0f) * engine::kDegToRad);
    radiusPx = r / depth * 0.5f * height / tanHalf;
    const int factor = std::max(1, engine::Quality::current().effectsDownsample);
    if (mat && mat->reducedResolution && factor > 1) radiusPx /= float(factor);
  }
  renderer->mesh = ExplosionShockwave::RingMesh(ExplosionShockwave::SegmentsFor(radiusPx));
}

}  // namespace Fulmina
