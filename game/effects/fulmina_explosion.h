#pragma once
// The body of an explosion: a board mesh drawn by the ray-marching volume shader, fed with the
// shared noise volume, a baked colour gradient and the stepping parameters.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/mesh.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/effects/gradient.h"

namespace engine {
struct QualityLevel;
}

namespace Fulmina {

/// What one fireball's march costs for one camera, chosen by its size on screen: small and far
/// balls spend little, and the look holds where it shows.
struct MarchPlan {
  float diameterPx = 0;      // the ball's diameter in the pixels of the camera's 3-D image
  bool reduced = false;      // drawn in the reduced-resolution effects pass
  float texels = 0;          // the diameter in the pixels of the pass that draws it
  int steps = 1;             // march steps along a ray
  int octaves = 2;           // noise octaves sampled per step (2 to 4)
  bool shadowProbe = false;  // a lit ball probes towards the sun for self-shadowing
};

/// The tuning behind the plans; plain values so that tests and benchmarks can move them.
struct MarchBudget {
  // With a reduced pass at half resolution (the high levels) smaller balls stay at full size:
  // their pixels cost little and halved they would lose the noise that makes them fire.
  // Coarser passes are the cheap levels' choice, and every ball takes them.
  float fullSizeBelowPx = 64;
  // Steps per pass pixel across the ball: depth needs no finer slices than the screen shows.
  float stepsPerTexel = 0.5f;
  int minSteps = 8;
  // The sun probe doubles the lookups inside the ball; below this width its shading is lost.
  float probeFromTexels = 40;
};

/// Shape of the fireball's base volume.
enum class PrimitiveType : int32_t { Sphere = 0, Cone = 1, Cylinder = 2, Torus = 3, Box = 4 };

class FulminaExplosion : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<FulminaExplosion>& t);

  std::shared_ptr<engine::Texture> noiseReference;  // the shared noise volume, set at creation
  float kSkinThicknessBias = 0.03f;                 // an instance field despite its name
  bool forceBackOnly = false;                       // always render as if the camera were inside
  PrimitiveType primitiveType = PrimitiveType::Sphere;
  Gradient colourGradient;
  float uvScale = 1, uvBias = 0;
  int32_t maxNumSteps = 50;
  float noiseFrequencyFactor = 1.5f;
  float noiseAmplitudeFactor = 0.5f;  // its powers weight the octaves of the skin thickness
  engine::Vec3 noiseAnimationSpeed{1, 1, 1};
  float displacementWS = 0.5f;  // metres; the inner radius is R minus this
  float noiseScale = 0.05f;
  float edgeSoftness = 1;
  bool useLighting = false;
  float density = 1;  // lighting density
  float opacity = 1;  // sent clamped to 0..1
  engine::Handle<engine::Light> directionalLight;
  bool isAxisAligned = true;
  float skinThickness = 0;
  std::shared_ptr<engine::Texture2D> colourGradientTex;  // 64 x 1, baked from the gradient
  std::vector<engine::Color> gradientTextureColours;
  std::shared_ptr<engine::Material> fulminaMaterial;
  bool isGradientDirty = true;

  // ---- shared by every fireball ----
  static std::shared_ptr<engine::Mesh> mesh;  // board of 50 x 50 cells
  static const std::array<std::pair<PrimitiveType, std::string_view>, 5> keywordMap;
  static std::shared_ptr<engine::Texture3D> NoiseVolume;
  static float MinNoiseValue, MaxNoiseValue;
  static constexpr int kNoiseDimensions = 32;
  static constexpr float kRecipNoiseDimensions = 0.03125f;
  static constexpr int kNumOctaves = 4;
  static constexpr int kNumHullOctaves = 2;
  static constexpr int kBoardCells = 50;
  static constexpr int kGradientWidth = 64;

  /// The first index of the board's cell that straddles its middle. The board shaders move every
  /// vertex to its quadrant's corner, so that cell alone covers the board: drawing only its six
  /// indices spares the rasteriser thousands of collapsed triangles.
  static uint32_t MiddleCellFirstIndex(int cells);

  /// Builds the noise volume once per run; later calls change nothing.
  static void GenerateNoiseTexture();
  /// Packs a value of 0..1 into four channels that decode with dot(c, (1, 1/255, 1/255^2, 1/255^3)).
  static std::array<float, 4> EncodeFloatRGBA(float val);
  /// The normalised value stored for a raw noise value; never reaches 1.
  static float NormaliseNoise(float value, float minValue, float maxValue);

  // ---- derived values (R = RadiusWS) ----
  float RadiusWS() const;
  float DiameterWS() const { return 2 * RadiusWS(); }
  float InnerRadiusWS() const { return RadiusWS() - displacementWS; }
  /// 2R / steps; fewer than one step counts as one.
  float StepSizeWS() const;
  engine::Vec4 PositionRadiusWS() const;
  engine::Vec2 UvScaleBias() const { return {uvScale, uvBias}; }
  engine::Vec3 EyeCentricPosition(const engine::Camera& camera) const;
  engine::Vec3 Scale() const;
  float SkinThickness() const { return skinThickness; }
  float DisplacementWS() const { return displacementWS; }
  float LightingDensity() const { return density; }

  std::shared_ptr<engine::Material> material() const;
  /// Reading or writing the gradient marks it for a new bake.
  Gradient& ColourGradient() {
    isGradientDirty = true;
    return colourGradient;
  }
  void SetColourGradient(Gradient g) {
    colourGradient = std::move(g);
    isGradientDirty = true;
  }
  void SetGradientDirty() { isGradientDirty = true; }

  bool IsPointInside(engine::Vec3 point) const;

  static MarchBudget budget;
  /// The ball's diameter in the pixels of the camera's 3-D image (the whole view and more when
  /// the eye is in or at it).
  float ProjectedDiameterPx(const engine::Camera& camera) const;
  /// The plan for a ball `diameterPx` across at quality `q`: the pass it draws in, its steps
  /// (never more than `maxNumSteps` or the level's cap), the octaves whose noise cells still
  /// cover a pass pixel, and the sun probe if `lit` and the level has it.
  static MarchPlan PlanMarch(float diameterPx, const engine::QualityLevel& q, int32_t maxNumSteps, float uvScale,
                             float frequencyFactor, bool lit);
  /// 0.4 x the weights of the detail octaves plus the bias.
  float ComputeSkinThickness() const;
  /// Bakes the gradient into `colourGradientTex` if it is dirty.
  void BakeGradient();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnBeforeRender(engine::Camera& camera) override;
};

}  // namespace Fulmina
