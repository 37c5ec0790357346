#pragma once
// The seam between the render system (culling, callbacks) and whatever draws.
#include <cstdint>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "render/shadow_fit.h"

namespace engine {

inline constexpr int kMaxPointLights = 4;

struct LightSet {
  bool hasSun = false;
  Vec3 sunDirection{0, -1, 0};  // direction the light travels
  Color sunColor = Color::Black();
  int pointCount = 0;
  Vec3 pointPosition[kMaxPointLights];
  Color pointColor[kMaxPointLights];
  float pointRange[kMaxPointLights] = {};
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual bool gpu() const = 0;
  /// `stats` stays valid until EndFrame; the backend counts its uploads there.
  virtual void BeginFrame(int width, int height, RenderStats& stats) { (void)width, (void)height, (void)stats; }
  /// Draws the sun's shadow map for the cameras that follow this frame; without a call the
  /// frame has none and everything is lit.
  virtual void DrawShadowMap(const ShadowView& view, const std::vector<DrawItem>& casters, RenderStats& stats) {
    (void)view, (void)casters, (void)stats;
  }
  /// `skyFloor`: the sine of the lowest elevation at which the sky can show in this view (-1:
  /// anywhere); the sky is drawn only from there up.
  virtual void DrawCamera(const Camera& camera, std::vector<DrawItem>& items, const LightSet& lights, float skyFloor,
                          RenderStats& stats) {
    (void)camera, (void)items, (void)lights, (void)skyFloor, (void)stats;
  }
  /// Puts the 3-D image on the output and draws the UI over it.
  virtual void DrawUi(const std::vector<UiQuad>& quads) { (void)quads; }
  /// The finished frame, RGBA rows top to bottom.
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    (void)rgba, (void)width, (void)height;
    return false;
  }
  virtual void EndFrame() {}
  /// Waits until the GPU has finished every command (timing).
  virtual void Finish() {}
  /// Waits for the GPU at each pass boundary and adds the time to stats.passMs.
  virtual void SetPassTiming(bool on) { (void)on; }
};

/// Draws nothing: headless runs still cull and run the callbacks.
class NullBackend : public RenderBackend {
 public:
  bool gpu() const override { return false; }
};

}  // namespace engine
