#include "game/effects/fulmina_decal.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/helpers.h"
#include "game/effects/shader_names.h"

namespace Fulmina {

std::shared_ptr<engine::Mesh> FulminaDecal::mesh;

void FulminaDecal::Reflect(engine::TypeBuilder<FulminaDecal>& t) {
  using D = FulminaDecal;
  t.field("uvScale", &D::uvScale)
      .field("uvBias", &D::uvBias)
      .field("noiseFrequencyFactor", &D::noiseFrequencyFactor)
      .field("noiseAmplitudeFactor", &D::noiseAmplitudeFactor)
      .field("displacementWS", &D::displacementWS)
      .field("noiseScale", &D::noiseScale)
      .field("edgeSoftness", &D::edgeSoftness)
      .field("opacity", &D::opacity)
      .field("fadeDuration", &D::fadeDuration)
      .field("fadeFrom", &D::fadeFrom)
      .field("fadeTimer", &D::fadeTimer)
      .field("material", &D::material)
      .property<float>(
          "Opacity", [](const D& c) { return c.opacity; }, [](D& c, float v) { c.opacity = v; })
      .readonly<float>("RadiusWS", [](const D& c) { return c.RadiusWS(); })
      .readonly<float>("InnerRadiusWS", [](const D& c) { return c.InnerRadiusWS(); })
      .readonly<engine::Vec4>("PositionRadiusWS", [](const D& c) { return c.PositionRadiusWS(); });
}

std::array<float, 4> FulminaDecal::EncodeFloatRGBA(float val) { return FulminaExplosion::EncodeFloatRGBA(val); }

float FulminaDecal::RadiusWS() const { return transform().lossyScale().x; }

engine::Vec4 FulminaDecal::PositionRadiusWS() const {
  engine::Vec3 p = transform().position();
  return {p.x, p.y, p.z, RadiusWS()};
}

engine::Vec3 FulminaDecal::EyeCentricPosition(const engine::Camera& camera) const {
  return camera.transform().position() - transform().position();
}

void FulminaDecal::OnCreate() {
  if (!material) {
    material = std::make_shared<engine::Material>(FindShader(kDecalShaderName));
    material->SetBlend(engine::BlendMode::Alpha);
    material->depthWrite = false;
    material->cullBackFaces = false;
    // A soft burn on the ground loses nothing at the fireballs' reduced size, and shares their pass.
    material->reducedResolution = true;
  }
  if (!mesh) mesh = Helpers::CreatePlane(kBoardCells);
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = object().AddComponent<engine::MeshRenderer>();
  renderer->materials = {material};
  renderer->castShadows = false;
  if (!renderer->mesh) renderer->mesh = mesh;
  if (renderer->mesh == mesh)
    renderer->firstIndex = FulminaExplosion::MiddleCellFirstIndex(kBoardCells), renderer->indexCount = 6;
  // The burn's radius is the scale, one local unit: twice what the board's fixed bounds hold.
  renderer->localBounds = engine::Bounds{engine::Vec3(0), engine::Vec3(1)};
  FulminaExplosion::GenerateNoiseTexture();
}

void FulminaDecal::StartFade(float seconds) {
  fadeDuration = std::max(0.0f, seconds);
  fadeFrom = opacity;
  fadeTimer = 0;
}

void FulminaDecal::OnUpdate() {
  if (fadeDuration > 0) {
    opacity = engine::Lerp(fadeFrom, 0, engine::Clamp01(fadeTimer / fadeDuration));
    fadeTimer += engine::Time::deltaTime();
  }
  transform().SetRotation(engine::Quat(1, 0, 0, 0));
  const float r = RadiusWS();
  // Only the slab round the centre's height takes the burn (the shader's test): culling and the
  // reduced pass's areas need no more than that flat box.
  if (auto* renderer = GetComponent<engine::MeshRenderer>(); renderer && renderer->mesh == mesh)
    renderer->localBounds = engine::Bounds{engine::Vec3(0),
                                           engine::Vec3(1, std::max(0.5f, 0.5f / std::max(r, 1e-4f)), 1)};
  if (!material) return;
  material->SetRenderQueue(kDecalQueue);
  material->SetFloat("_RadiusSqrWS", r * r);
  material->SetFloat("_EdgeSoftness", edgeSoftness);
  material->SetFloat("_NoiseScale", noiseScale);
  material->SetFloat("_Opacity", engine::Clamp01(opacity));
  material->SetFloat("_InnerRadiusWS", InnerRadiusWS());
  material->SetFloat("_DisplacementWS", displacementWS);
  material->SetFloat("_NoiseAmplitudeFactor", noiseAmplitudeFactor);
  material->SetFloat("_NoiseFrequencyFactor", noiseFrequencyFactor);
  material->SetVector("_PositionWS_RadiusWS", PositionRadiusWS());
  material->SetVector("_UvScaleBias", {uvScale, uvBias, 0, 0});
  material->SetTexture("_NoiseVolume", FulminaExplosion::NoiseVolume);
}

void FulminaDecal::OnBeforeRender(engine::Camera& camera) {
  camera.depthTexture = true;
  if (!material) return;
  material->SetMatrix("_Camera2World", camera.transform().localToWorld());
  material->SetVector("_EyeRelativePositionWS", {EyeCentricPosition(camera), 0});
}

}  // namespace Fulmina
