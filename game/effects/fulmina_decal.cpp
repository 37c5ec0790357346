#include "game/effects/fulmina_decal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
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
      .field("groundNormal", &D::groundNormal)
      .field("material", &D::material)
      .property<float>(
          "Opacity", [](const D& c) { return c.opacity; }, [](D& c, float v) { c.opacity = v; })
      .readonly<float>("RadiusWS", [](const D& c) { return c.RadiusWS(); })
      .readonly<float>("InnerRadiusWS", [](const D& c) { return c.InnerRadiusWS(); })
      .readonly<engine::Vec4>("PositionRadiusWS", [](const D& c) { return c.PositionRadiusWS(); });
}

std::array<float, 4> FulminaDecal::EncodeFloatRGBA(float val) { return FulminaExplosion::EncodeFloatRGBA(val); }

namespace {

// The noise volume as the shader's linear filter reads it, decoded: decoding is linear in the
// four channels, so filtering the decoded values gives what filtering the bytes would.
struct DecodedVolume {
  int n = 0;
  std::vector<float> v;
  explicit DecodedVolume(const engine::Texture3D& t) : n(t.width()), v(size_t(n) * n * n) {
    const uint8_t* p = t.pixels.data();
    for (size_t i = 0; i < v.size() && i * 4 + 3 < t.pixels.size(); ++i)
      v[i] = (p[i * 4] + p[i * 4 + 1] / 255.0f + p[i * 4 + 2] / 65025.0f + p[i * 4 + 3] / 16581375.0f) / 255.0f;
  }
  float At(int x, int y, int z) const {
    auto wrap = [this](int i) { return ((i % n) + n) % n; };
    return v[(size_t(wrap(z)) * n + size_t(wrap(y))) * n + size_t(wrap(x))];
  }
  float Sample(float u, float w, float s) const {
    float x = u * n - 0.5f, y = w * n - 0.5f, z = s * n - 0.5f;
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = int(fx), iy = int(fy), iz = int(fz);
    float ax = x - fx, ay = y - fy, az = z - fz;
    float r = 0;
    for (int k = 0; k < 8; ++k) {
      int dx = k & 1, dy = (k >> 1) & 1, dz = (k >> 2) & 1;
      r += At(ix + dx, iy + dy, iz + dz) * (dx ? ax : 1 - ax) * (dy ? ay : 1 - ay) * (dz ? az : 1 - az);
    }
    return r;
  }
};

struct BurnKey {
  float uvScale, uvBias, noiseScale, amplitude, frequency;
  bool operator==(const BurnKey&) const = default;
};

}  // namespace

std::shared_ptr<engine::Texture2D> FulminaDecal::BurnNoise(float uvScale, float uvBias, float noiseScale,
                                                           float amplitudeFactor, float frequencyFactor) {
  static std::vector<std::pair<BurnKey, std::shared_ptr<engine::Texture2D>>> cache;
  const BurnKey key{uvScale, uvBias, noiseScale, amplitudeFactor, frequencyFactor};
  for (auto& [k, tex] : cache)
    if (k == key) return tex;
  FulminaExplosion::GenerateNoiseTexture();
  const DecodedVolume volume(*FulminaExplosion::NoiseVolume);
  constexpr int M = kBurnNoiseSize;
  auto tex = std::make_shared<engine::Texture2D>(M, M, engine::TextureFormat::R8);
  tex->filter = engine::TextureFilter::Linear;
  tex->wrap = engine::TextureWrap::Clamp;
  // The octaves as the shader once summed them per pixel: the board's point p in -1..1 reads the
  // volume at (p / 2 * uvScale + uvBias, 0.5 + noiseScale), each octave at freq times that.
  for (int j = 0; j < M; ++j)
    for (int i = 0; i < M; ++i) {
      float bx = ((float(i) + 0.5f) / M - 0.5f) * uvScale + uvBias;
      float by = ((float(j) + 0.5f) / M - 0.5f) * uvScale + uvBias;
      float bz = 0.5f + noiseScale;
      float sum = 0, total = 0, amp = 1, freq = 1;
      for (int o = 0; o < 3; ++o) {
        sum += amp * volume.Sample(bx * freq, by * freq, bz * freq);
        total += amp;
        amp *= amplitudeFactor;
        freq *= frequencyFactor;
      }
      float n = std::abs(total) > 1e-4f ? sum / total : 0.0f;
      tex->pixels[size_t(j) * M + size_t(i)] = uint8_t(std::clamp(n, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  tex->Apply();
  constexpr size_t kKept = 8;
  if (cache.size() >= kKept) cache.erase(cache.begin());
  cache.emplace_back(key, tex);
  return tex;
}

float FulminaDecal::RadiusWS() const { return transform().lossyScale().x; }

engine::Vec4 FulminaDecal::PositionRadiusWS() const {
  engine::Vec3 p = transform().position();
  return {p.x, p.y, p.z, RadiusWS()};
}

engine::Vec3 FulminaDecal::EyeCentricPosition(const engine::Camera& camera) const {
  return camera.transform().position() - transform().position();
}

float FulminaDecal::SlabHalfThickness(float r) { return std::max(0.2f * std::abs(r), 0.5f); }

namespace {
std::vector<engine::Handle<FulminaDecal>>& LiveMarks() {
  static std::vector<engine::Handle<FulminaDecal>> marks;
  return marks;
}
}  // namespace

void FulminaDecal::FadeMarksItCovers() {
  auto& marks = LiveMarks();
  marks.erase(std::remove_if(marks.begin(), marks.end(), [](const engine::Handle<FulminaDecal>& h) { return !h; }),
              marks.end());
  const float r = std::abs(RadiusWS());
  const engine::Vec3 at = transform().position();
  for (auto& h : marks) {
    FulminaDecal* old = h.get();
    if (!old || old == this) continue;
    const float d = glm::length(old->transform().position() - at);
    const bool covered = d <= 0.35f * r && std::abs(old->RadiusWS()) <= 1.1f * r;
    // Only hasten a fade, never slow one down.
    const float left = old->fadeDuration > 0 ? old->fadeDuration - old->fadeTimer : 1e9f;
    if (covered && left > kCoveredFadeSeconds) old->StartFade(kCoveredFadeSeconds);
  }
  marks.emplace_back(this);
}

void FulminaDecal::OnDestroy() {
  auto& marks = LiveMarks();
  marks.erase(std::remove_if(marks.begin(), marks.end(),
                             [this](const engine::Handle<FulminaDecal>& h) { return !h || h.get() == this; }),
              marks.end());
}

void FulminaDecal::OnCreate() {
  // Made turned to the surface it lies on; from here on it stays unrotated in the world.
  engine::Vec3 up = transform().rotation() * engine::Vec3(0, 1, 0);
  if (glm::length(up) > 1e-4f) groundNormal = glm::normalize(up);
  if (!material) {
    material = std::make_shared<engine::Material>(FindShader(kDecalShaderName));
    material->SetBlend(engine::BlendMode::Alpha);
    material->depthWrite = false;
    material->cullBackFaces = false;
    material->reducedResolution = false;  // chosen per frame by the quality level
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
  FadeMarksItCovers();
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
  // Only the slab across the ground's normal takes the burn (the shader's test): culling needs
  // no more than the box round that slab.
  engine::Vec3 n = glm::length(groundNormal) > 1e-4f ? glm::normalize(groundNormal) : engine::Vec3(0, 1, 0);
  // Two axes in the ground's plane; the first is world x for level ground.
  engine::Vec3 tangent = glm::cross(n, engine::Vec3(0, 0, 1));
  if (glm::length(tangent) < 1e-3f) tangent = glm::cross(n, engine::Vec3(0, 1, 0));
  tangent = glm::normalize(tangent);
  const float slab = SlabHalfThickness(r);
  auto* renderer = GetComponent<engine::MeshRenderer>();
  // A mark faded out costs its pixels for nothing.
  if (renderer && renderer->enabled() != (opacity > 0.002f)) renderer->SetEnabled(opacity > 0.002f);
  if (renderer && renderer->mesh == mesh) {
    const float s = slab / std::max(std::abs(r), 1e-4f);
    engine::Vec3 b = glm::cross(tangent, n);
    engine::Vec3 half = glm::abs(tangent) + glm::abs(b) + glm::abs(n) * s;
    renderer->localBounds = engine::Bounds{engine::Vec3(0), glm::min(half, engine::Vec3(1 + s))};
  }
  if (!material) return;
  // Always at full size in its own place in the order, under the smoke and fireballs drawn
  // after it: the reduced pass is composited where its nearest item sorts, which would lay the
  // burn over smoke between them. One lookup per pixel keeps that affordable.
  material->reducedResolution = false;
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
  material->SetVector("_GroundNormal", {n, slab});
  material->SetVector("_GroundTangent", {tangent, 0});
  material->SetTexture("_NoiseVolume", FulminaExplosion::NoiseVolume);
  if (!burnNoise_ || burnKey_ != engine::Vec4(uvScale, uvBias, noiseScale, noiseAmplitudeFactor) ||
      burnFrequency_ != noiseFrequencyFactor) {
    burnNoise_ = BurnNoise(uvScale, uvBias, noiseScale, noiseAmplitudeFactor, noiseFrequencyFactor);
    burnKey_ = {uvScale, uvBias, noiseScale, noiseAmplitudeFactor};
    burnFrequency_ = noiseFrequencyFactor;
  }
  material->SetTexture("_BurnNoise", burnNoise_);
}

void FulminaDecal::OnBeforeRender(engine::Camera& camera) {
  camera.depthTexture = true;
  if (!material) return;
  material->SetMatrix("_Camera2World", camera.transform().localToWorld());
  material->SetVector("_EyeRelativePositionWS", {EyeCentricPosition(camera), 0});
}

}  // namespace Fulmina
