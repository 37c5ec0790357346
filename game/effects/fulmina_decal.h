#pragma once
// The scorch mark of an explosion: a board drawn by the decal shader, which lays a noisy burn
// onto the ground under it. Shares the fireball's noise volume.
#include <array>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace Fulmina {

class FulminaDecal : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<FulminaDecal>& t);

  float uvScale = 1, uvBias = 0;
  float noiseFrequencyFactor = 1.5f;
  float noiseAmplitudeFactor = 0.5f;
  float displacementWS = 0.5f;  // metres
  float noiseScale = 0.05f;
  float edgeSoftness = 1;
  float opacity = 1;  // sent clamped to 0..1
  std::shared_ptr<engine::Material> material;

  static std::shared_ptr<engine::Mesh> mesh;  // board of 20 x 20 cells
  static constexpr int kNoiseDimensions = 32;
  static constexpr float kRecipNoiseDimensions = 0.03125f;
  static constexpr int kBoardCells = 20;
  /// Drawn after the opaque ground it lies on and before the transparent effects above it.
  static constexpr int kDecalQueue = engine::kQueueOpaque + 501;

  static std::array<float, 4> EncodeFloatRGBA(float val);

  /// The burn's three octaves of the shared noise, summed once over the board (texel (0, 0) at
  /// the board's corner -x -z) for these parameters, so that a pixel of the mark takes one 2-D
  /// lookup instead of three 3-D ones. Decals with the same parameters share one texture; the
  /// few kept are the most recent.
  static std::shared_ptr<engine::Texture2D> BurnNoise(float uvScale, float uvBias, float noiseScale,
                                                      float amplitudeFactor, float frequencyFactor);
  static constexpr int kBurnNoiseSize = 128;

  float RadiusWS() const;
  float DiameterWS() const { return 2 * RadiusWS(); }
  float InnerRadiusWS() const { return RadiusWS() - displacementWS; }
  float DisplacementWS() const { return displacementWS; }
  engine::Vec4 PositionRadiusWS() const;
  engine::Vec2 UvScaleBias() const { return {uvScale, uvBias}; }
  engine::Vec3 EyeCentricPosition(const engine::Camera& camera) const;
  float Opacity() const { return opacity; }
  void SetOpacity(float o) { opacity = o; }

  /// The mark fades itself, from its opacity now to 0 over `seconds` of game time, so the fade
  /// goes on after the explosion that left it is gone. 0 or less: no fade.
  void StartFade(float seconds);
  float fadeDuration = 0;  // seconds; 0 while not fading
  float fadeFrom = 0;      // opacity the fade started from
  float fadeTimer = 0;     // seconds into the fade

  /// The ground's normal where the mark was left: the up axis of its rotation when it was made
  /// (the explosion's, turned to the surface it hit). The burn lies in a thin slab across it, so
  /// a slope takes the whole mark and a flat one costs few pixels.
  engine::Vec3 groundNormal{0, 1, 0};
  /// Half the slab's thickness across the ground, in metres, for a mark of radius `r`.
  static float SlabHalfThickness(float r);
  /// An older mark that a new one covers (about the same place, no larger) fades out over this
  /// many seconds: stacked marks would cost their pixels several times over.
  static constexpr float kCoveredFadeSeconds = 0.5f;

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnBeforeRender(engine::Camera& camera) override;
  void OnDestroy() override;

 private:
  void FadeMarksItCovers();

  // The burn noise in use and the parameters it was baked for.
  std::shared_ptr<engine::Texture2D> burnNoise_;
  engine::Vec4 burnKey_{0};
  float burnFrequency_ = 0;
};

}  // namespace Fulmina
