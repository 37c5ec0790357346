/*
 * Turns the state of a fireball into what its ray-marching shader reads. Creation sets up the
 * material, the renderer and the shared board mesh and noise volume. Each update then evens out
 * the scale, bakes the gradient if it changed and works out the skin thickness. Before a camera
 * renders, the ball's size in that camera's pixels and the quality level give a march plan, which
 * goes to the material with the uniforms and keywords. The render step reads what creation and
 * update left behind, so a changed gradient shows only after the next update.
 */
#include "game/effects/fulmina_explosion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "game/effects/helpers.h"
#include "game/effects/shader_names.h"
#include "game/effects/sunlight_helper.h"

namespace Fulmina {

std::shared_ptr<engine::Mesh> FulminaExplosion::mesh;
const std::array<std::pair<PrimitiveType, std::string_view>, 5> FulminaExplosion::keywordMap = {{
    {PrimitiveType::Sphere, "USE_SPHERE"},
    {PrimitiveType::Cone, "USE_CONE"},
    {PrimitiveType::Cylinder, "USE_CYLINDER"},
    {PrimitiveType::Torus, "USE_TORUS"},
    {PrimitiveType::Box, "USE_BOX"},
}};

// The gradient is a property rather than a field so that a write goes through SetColourGradient
// and marks it for baking.
void FulminaExplosion::Reflect(engine::TypeBuilder<FulminaExplosion>& t) {
  using F = FulminaExplosion;
  t.field("noiseReference", &F::noiseReference)
      .field("kSkinThicknessBias", &F::kSkinThicknessBias)
      .field("forceBackOnly", &F::forceBackOnly)
      .field("primitiveType", &F::primitiveType)
      .property<Gradient>(
          "colourGradient", [](const F& c) { return c.colourGradient; },
          [](F& c, const Gradient& g) { c.SetColourGradient(g); })
      .field("uvScale", &F::uvScale)
      .field("uvBias", &F::uvBias)
      .field("maxNumSteps", &F::maxNumSteps)
      .field("noiseFrequencyFactor", &F::noiseFrequencyFactor)
      .field("noiseAmplitudeFactor", &F::noiseAmplitudeFactor)
      .field("noiseAnimationSpeed", &F::noiseAnimationSpeed)
      .field("displacementWS", &F::displacementWS)
      .field("noiseScale", &F::noiseScale)
      .field("edgeSoftness", &F::edgeSoftness)
      .field("useLighting", &F::useLighting)
      .field("density", &F::density)
      .field("opacity", &F::opacity)
      .field("directionalLight", &F::directionalLight)
      .field("isAxisAligned", &F::isAxisAligned)
      .field("skinThickness", &F::skinThickness)
      .field("colourGradientTex", &F::colourGradientTex)
      .field("gradientTextureColours", &F::gradientTextureColours)
      .field("fulminaMaterial", &F::fulminaMaterial)
      .field("isGradientDirty", &F::isGradientDirty)
      .readonly<float>("RadiusWS", [](const F& c) { return c.RadiusWS(); })
      .readonly<float>("DiameterWS", [](const F& c) { return c.DiameterWS(); })
      .readonly<float>("InnerRadiusWS", [](const F& c) { return c.InnerRadiusWS(); })
      .readonly<float>("StepSizeWS", [](const F& c) { return c.StepSizeWS(); })
      .readonly<engine::Vec4>("PositionRadiusWS", [](const F& c) { return c.PositionRadiusWS(); })
      .readonly<engine::Vec2>("UvScaleBias", [](const F& c) { return c.UvScaleBias(); })
      .readonly<engine::Vec3>("Scale", [](const F& c) { return c.Scale(); })
      .property<float>(
          "Opacity", [](const F& c) { return c.opacity; }, [](F& c, float v) { c.opacity = v; })
      .operation("SetGradientDirty", &F::SetGradientDirty);
}

// Only x of the world scale counts; OnUpdate copies the local x to y and z so that the ball stays
// round.
float FulminaExplosion::RadiusWS() const { return transform().lossyScale().x; }

// Derived from maxNumSteps, not from the plan's step count, which goes to the shader separately as
// _StepBudget. Radius 5 with 50 steps gives 10 / 50 = 0.2.
float FulminaExplosion::StepSizeWS() const { return DiameterWS() / float(std::max<int32_t>(1, maxNumSteps)); }

engine::Vec4 FulminaExplosion::PositionRadiusWS() const {
  engine::Vec3 p = transform().position();
  return {p.x, p.y, p.z, RadiusWS()};
}

// Points from the ball's centre to the eye, in world axes.
engine::Vec3 FulminaExplosion::EyeCentricPosition(const engine::Camera& camera) const {
  return camera.transform().position() - transform().position();
}

engine::Vec3 FulminaExplosion::Scale() const { return transform().lossyScale(); }

std::shared_ptr<engine::Material> FulminaExplosion::material() const {
  auto* r = GetComponent<engine::MeshRenderer>();
  return r ? r->sharedMaterial() : nullptr;
}

// Compares squared lengths to spare the root. A point exactly on the surface counts as outside,
// and a ball of radius 0 contains nothing.
bool FulminaExplosion::IsPointInside(engine::Vec3 point) const {
  engine::Vec3 d = transform().position() - point;
  float r = RadiusWS();
  return glm::dot(d, d) < r * r;
}

MarchBudget FulminaExplosion::budget;

// The ball's silhouette has the half-angle whose tangent is r / sqrt(d^2 - r^2); dividing by the
// tangent of half the field of view gives its share of the image height. With a height of 1080, a
// 90 degree view, r = 1 and d = 10.05, that is 1080 x 1 / (10 x 1) = 108 pixels.
float FulminaExplosion::ProjectedDiameterPx(const engine::Camera& camera) const {
  // Screen cameras draw the 3-D image at the level's render scale, render textures at their size.
  float scale = camera.targetTexture ? 1.0f : std::clamp(engine::Quality::current().renderScale, 0.25f, 2.0f);
  float height = float(std::max(1, camera.pixelHeight)) * scale;
  float width = float(std::max(1, camera.pixelWidth)) * scale;
  float r = std::max(RadiusWS(), 1e-4f);
  float d = glm::length(camera.transform().position() - transform().position());
  // Matches the board's switch to filling the view.
  if (d < r * 1.05f) return 2 * std::max(width, height);
  float tanHalf = std::tan(0.5f * std::clamp(camera.fieldOfView, 1.0f, 179.0f) * engine::kDegToRad);
  // The early return above keeps d at 1.05 r or more, so the root is of a positive number. The cap
  // is the same value that return gives, so no distance yields more.
  return std::min(height * r / (std::sqrt(d * d - r * r) * tanHalf), 2 * std::max(width, height));
}

// Works in order: the pass, the ball's width in that pass, then steps, octaves and probe from that
// width. With a downsample of 2, a ball of 200 pixels is reduced to 100 texels and wants 50 steps;
// one of 60 pixels stays at full size and wants 30.
MarchPlan FulminaExplosion::PlanMarch(float diameterPx, const engine::QualityLevel& q, int32_t maxNumSteps,
                                      float uvScale, float frequencyFactor, bool lit) {
  MarchPlan plan;
  plan.diameterPx = std::max(0.0f, diameterPx);
  const int factor = std::max(1, q.effectsDownsample);
  plan.reduced = factor > 1 && (factor > 2 || plan.diameterPx >= budget.fullSizeBelowPx);
  plan.texels = plan.reduced ? plan.diameterPx / float(factor) : plan.diameterPx;
  // The cap is at least 1, so there is always a step to take, even if the level or the component
  // asks for 0.
  const int cap = std::clamp(std::min(q.volumeSteps, maxNumSteps), 1, 128);
  const float wanted = std::ceil(plan.texels * std::max(0.0f, budget.stepsPerTexel));
  // The cap wins over the minimum: with a cap of 4 and minSteps 8 the plan has 4 steps. Limiting
  // `wanted` to 128 before the cast keeps a huge width from overflowing the int.
  plan.steps = std::min(cap, std::max(budget.minSteps, int(std::min(wanted, 128.0f))));
  // The shader's noise coordinates span 0.6 x uvScale across the ball and the volume holds 32
  // cells per unit: octave i has 19.2 x uvScale x frequency^i cells across. One narrower than a
  // pass pixel only flickers; its mean stands in for it.
  plan.octaves = kNumHullOctaves;
  const float cellsAcross = 0.6f * float(kNoiseDimensions) * std::max(std::abs(uvScale), 1e-3f);
  // With uvScale 1 and frequency 1.5 the third octave needs 19.2 x 2.25 = 43.2 texels and the
  // fourth 19.2 x 3.375 = 64.8, so 50 texels get three octaves and 100 get four. Holding the
  // frequency at 1 or more makes the thresholds rise with i, so an octave is never taken without
  // the one before it.
  for (int i = kNumHullOctaves; i < std::clamp(q.volumeOctaves, kNumHullOctaves, kNumOctaves); ++i)
    if (plan.texels >= cellsAcross * std::pow(std::max(frequencyFactor, 1.0f), float(i))) plan.octaves = i + 1;
  plan.shadowProbe = lit && q.volumeShadows && plan.texels >= budget.probeFromTexels;
  return plan;
}

// Relies on the index order of Helpers::CreatePlane: cells row by row, six indices each. For 50
// cells c is 24, whose right edge lies on 0, and the result is (24 x 50 + 24) x 6 = 7344. Changing
// the order there means changing this too.
uint32_t FulminaExplosion::MiddleCellFirstIndex(int cells) {
  // Cell c spans x from (c / n - 0.5) * 2 to ((c + 1) / n - 0.5) * 2; the one holding 0 on its
  // right edge or inside (0 counts as the positive side) straddles the middle.
  if (cells < 1) return 0;
  int c = cells % 2 == 0 ? cells / 2 - 1 : (cells - 1) / 2;
  return uint32_t((c * cells + c) * 6);
}

// With an amplitude factor of 0.5 the detail octaves weigh 0.25 + 0.125 = 0.375, so the result is
// 0.4 x 0.375 + 0.03 = 0.18.
float FulminaExplosion::ComputeSkinThickness() const {
  float sum = 0;
  for (int i = kNumHullOctaves; i < kNumOctaves; ++i) sum += std::pow(noiseAmplitudeFactor, float(i));
  return 0.4f * sum + kSkinThicknessBias;
}

// A material, renderer or renderer mesh that is already set is kept; only what is absent gets
// made.
void FulminaExplosion::OnCreate() {
  if (!fulminaMaterial) {
    fulminaMaterial = std::make_shared<engine::Material>(FindShader(kRenderShaderName));
    fulminaMaterial->SetBlend(engine::BlendMode::Alpha);
    fulminaMaterial->SetRenderQueue(engine::kQueueTransparent);
    fulminaMaterial->depthWrite = false;
    fulminaMaterial->cullBackFaces = false;
    // The march is the costliest thing on screen: before each camera's render the ball picks
    // the quality level's reduced size when it pays (PlanMarch).
    fulminaMaterial->reducedResolution = true;
  }
  if (!mesh) mesh = Helpers::CreatePlane(kBoardCells);
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = object().AddComponent<engine::MeshRenderer>();
  if (!renderer->mesh) renderer->mesh = mesh;
  // The index range fits the shared board alone, so a renderer with a mesh of its own keeps its
  // range.
  if (renderer->mesh == mesh) renderer->firstIndex = MiddleCellFirstIndex(kBoardCells), renderer->indexCount = 6;
  // The volume's radius is the scale, one local unit: twice what the board's fixed bounds hold.
  renderer->localBounds = engine::Bounds{engine::Vec3(0), engine::Vec3(1)};
  renderer->castShadows = false;
  // Must come before the next line, which copies the shared pointer and would otherwise copy a
  // null one for the first ball.
  GenerateNoiseTexture();
  noiseReference = NoiseVolume;
  renderer->materials = {fulminaMaterial};
}

void FulminaExplosion::BakeGradient() {
  if (!isGradientDirty) return;
  // A texture set from outside is reused only if its width fits, since the loop below writes
  // kGradientWidth texels.
  if (!colourGradientTex || colourGradientTex->width() != kGradientWidth || colourGradientTex->height() < 1) {
    colourGradientTex = std::make_shared<engine::Texture2D>(kGradientWidth, 1, engine::TextureFormat::RGBA8);
    colourGradientTex->filter = engine::TextureFilter::Linear;
    colourGradientTex->wrap = engine::TextureWrap::Clamp;
  }
  if (gradientTextureColours.size() != size_t(kGradientWidth)) gradientTextureColours.assign(kGradientWidth, {});
  // Texel 0 holds the gradient's end, texel 63 its value at 1/64.
  for (int i = 0; i < kGradientWidth; ++i) {
    gradientTextureColours[size_t(i)] = colourGradient.Evaluate(1.0f - float(i) / float(kGradientWidth));
    colourGradientTex->SetPixel(i, 0, gradientTextureColours[size_t(i)]);
  }
  colourGradientTex->Apply();
  // Changes made later through a reference kept from ColourGradient() go unnoticed until
  // SetGradientDirty is called.
  isGradientDirty = false;
}

void FulminaExplosion::OnUpdate() {
  // The type can hold a number outside the enum, which would match no entry of keywordMap and
  // leave the shader without a shape keyword.
  if (int32_t(primitiveType) < 0 || int32_t(primitiveType) > 4) {
    engine::Log::Line("FulminaExplosion: primitiveType " + std::to_string(int32_t(primitiveType)) +
                      " is not a shape; using Sphere");
    primitiveType = PrimitiveType::Sphere;
  }
  engine::Transform& t = transform();
  // Identity is set again on every update, so a rotation given to an axis-aligned ball does not
  // last.
  if (isAxisAligned) t.SetRotation(engine::Quat(1, 0, 0, 0));
  float x = t.localScale().x;
  t.SetLocalScale({x, x, x});
  BakeGradient();
  // Overwrites whatever was written to the field, which therefore acts as an output only.
  skinThickness = ComputeSkinThickness();
}

// Runs once per camera and writes to the same material each time, so nothing that depends on the
// eye may be left over from the previous camera. That is why every keyword switched on here has
// its counterpart switched off.
void FulminaExplosion::OnBeforeRender(engine::Camera& camera) {
  camera.depthTexture = true;
  // This is the renderer's material, so one swapped in there receives the values in place of
  // fulminaMaterial.
  auto mat = material();
  if (!mat) return;
  const engine::Vec3 eye = camera.transform().position();
  const bool inside = forceBackOnly || IsPointInside(eye);
  mat->EnableKeyword(inside ? "BACK_RENDERING" : "FRONT_RENDERING");
  mat->DisableKeyword(inside ? "FRONT_RENDERING" : "BACK_RENDERING");

  const float r = RadiusWS();
  const engine::Vec3 fwd = camera.transform().forward();
  const engine::Vec3 scale = Scale();
  const engine::Vec4 pr = PositionRadiusWS();
  mat->SetFloat("_SkinThickness", skinThickness + kSkinThicknessBias);
  mat->SetFloat("_RadiusSqrWS", r * r);
  mat->SetFloat("_StepSizeWS", StepSizeWS());
  mat->SetFloat("_MaxNumSteps", float(std::max<int32_t>(1, maxNumSteps)));
  mat->SetFloat("_EdgeSoftness", -edgeSoftness);
  mat->SetFloat("_NoiseScale", noiseScale);
  mat->SetFloat("_Opacity", engine::Clamp01(opacity));
  mat->SetFloat("_InnerRadiusWS", InnerRadiusWS());
  mat->SetFloat("_DisplacementWS", displacementWS);
  mat->SetFloat("_NoiseAmplitudeFactor", noiseAmplitudeFactor);
  mat->SetFloat("_NoiseFrequencyFactor", noiseFrequencyFactor);
  mat->SetVector("_EyeForwardWS", {fwd, 0});
  mat->SetVector("_Scale", {scale, 0});
  mat->SetVector("_NoiseAnimationSpeed", {noiseAnimationSpeed, 0});
  mat->SetVector("_PositionWS_RadiusWS", pr);
  mat->SetVector("_UvScaleBias", {uvScale, uvBias, 0, 0});
  mat->SetTexture("_GradientTex", colourGradientTex);
  mat->SetTexture("_NoiseVolume", NoiseVolume);
  // The noise animates with game time.
  mat->SetFloat("_Time", engine::Time::time());

  // The sun is looked up only while the handle is empty. If none is found, the ball falls back to
  // the unlit variant.
  if (useLighting && !directionalLight) directionalLight = SunlightHelper::Instance();
  engine::Light* light = useLighting ? directionalLight.get() : nullptr;
  const bool lit = light != nullptr;

  const MarchPlan plan = PlanMarch(ProjectedDiameterPx(camera), engine::Quality::current(), maxNumSteps, uvScale,
                                   noiseFrequencyFactor, lit);
  mat->reducedResolution = plan.reduced;
  // Against a haze ring's one or two lookups a pixel: each step samples the octaves.
  mat->pixelCost = float(plan.steps + 4) * float(plan.octaves) * (plan.shadowProbe ? 2.0f : 1.0f);
  mat->SetFloat("_StepBudget", float(plan.steps));
  // One variant per octave count: the march's loops then have fixed bounds.
  static const char* const kOctaveKeywords[] = {"NOISE_OCTAVES_2", "NOISE_OCTAVES_3", "NOISE_OCTAVES_4"};
  // PlanMarch keeps the count within 2 to 4, so exactly one of the three keywords ends up on.
  for (int octaves = 2; octaves <= 4; ++octaves) {
    if (octaves == plan.octaves) mat->EnableKeyword(kOctaveKeywords[octaves - 2]);
    else mat->DisableKeyword(kOctaveKeywords[octaves - 2]);
  }
  mat->EnableKeyword(isAxisAligned ? "ENABLE_AXIS_ALIGNED" : "DISABLE_AXIS_ALIGNED");
  mat->DisableKeyword(isAxisAligned ? "DISABLE_AXIS_ALIGNED" : "ENABLE_AXIS_ALIGNED");
  mat->EnableKeyword(lit ? "ENABLE_LIGHTING" : "DISABLE_LIGHTING");
  mat->DisableKeyword(lit ? "DISABLE_LIGHTING" : "ENABLE_LIGHTING");
  for (const auto& [shape, keyword] : keywordMap) {
    if (shape == primitiveType) mat->EnableKeyword(std::string(keyword));
    else mat->DisableKeyword(std::string(keyword));
  }
  if (plan.shadowProbe) mat->EnableKeyword("ENABLE_SELF_SHADOW");
  else mat->DisableKeyword("ENABLE_SELF_SHADOW");
  // An unlit ball leaves the old sun values in the material; `light` is null then and must not be
  // read.
  if (lit) {
    mat->SetVector("_SunLightDir", {light->transform().forward(), 0});
    mat->SetFloat("_LightingDensity", density);
  }
  mat->SetVector("_EyeRelativePositionWS", {EyeCentricPosition(camera), 0});
  mat->SetMatrix("_Camera2World", camera.transform().localToWorld());
  // Undoes the rotation only; position and scale reach the shader through their own vectors.
  mat->SetMatrix("_World2Local", glm::mat4_cast(glm::inverse(transform().rotation())));
}

}  // namespace Fulmina
