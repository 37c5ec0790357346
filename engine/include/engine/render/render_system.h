#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"

namespace engine {

class RenderBackend;
struct LightSet;

/// The parts of a frame the benchmarks time separately; `Present` is handing the finished image to
/// the window (the swap).
enum class RenderPass { Shadow, Terrain, Opaque, Transparent, Effects, Post, Ui, Sky, Present, Count };
const char* RenderPassName(RenderPass pass);

/// The kinds of GL object the renderer makes. LiveGpuObjects counts, for the whole process, how
/// many of a kind were made and not yet deleted: a leak check reads it before and after.
enum class GpuObjectKind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Program, Shader, Count };
long LiveGpuObjects(GpuObjectKind kind);
const char* GpuObjectKindName(GpuObjectKind kind);

struct RenderStats {
  int cameras = 0;
  int visibleRenderers = 0;
  int drawCalls = 0;
  size_t triangles = 0;
  int64_t framesRendered = 0;
  // GPU uploads this frame: the backend sends only what changed since the last upload.
  int meshUploads = 0;
  int textureUploads = 0;
  int materialUploads = 0;
  // Copies of the opaque scene for the later queues, and reduced-resolution effect passes.
  int depthCopies = 0;
  int grabCopies = 0;
  int reducedPasses = 0;
  int groundShadowDraws = 0;   // ground chunks drawn with the sun's shadow lookup
  bool postProcessed = false;  // the frame went through bloom, edge smoothing and the tone curve
  /// The sine of the lowest elevation the last camera's sky was drawn down to (-1: all of it).
  float skyFloor = -1;
  /// Milliseconds per pass this frame, filled only while pass timing is on (it waits for the
  /// GPU between passes, so it slows the frame down; for benchmarks only).
  double passMs[int(RenderPass::Count)] = {};
  /// The processor time of all the process's threads per pass (the software renderer's workers
  /// included): on a shared machine it moves less with the load than the wall-clock figures.
  double passCpuMs[int(RenderPass::Count)] = {};
};

/// Step 7 of the frame: cameras in depth order, culling, before-rendering callbacks, drawing
/// through a backend (GL, or none when headless), then the UI, then a pending screenshot.
class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
  ~RenderSystem() override;

  void OnRender() override;
  bool OnSceneSection(const std::string& key, const Value& section) override;
  void OnSceneUnload() override;
  bool RequestScreenshot(const std::string& path, std::string& error) override;

  /// Output size in pixels (the window's drawable size, or the offscreen surface).
  void SetOutputSize(int w, int h);
  int outputWidth() const { return width_; }
  int outputHeight() const { return height_; }
  bool hasGpu() const;
  const RenderStats& stats() const { return stats_; }
  RenderBackend* backend() const { return backend_.get(); }
  /// Whether the last frame drew the sun's shadow map.
  bool drewShadowMap() const { return drewShadows_; }
  /// Blocks until the frame is really drawn (the offscreen driver's swap does not wait).
  void Finish();
  /// Times each pass into stats().passMs (benchmarks).
  void SetPassTiming(bool on);

 private:
  std::unique_ptr<RenderBackend> backend_;
  RenderStats stats_;
  int width_ = 1280, height_ = 720;
  std::string pendingShot_;
  void DrawShadows(const Camera& cam, const std::vector<Handle<Renderer>>& renderers, const LightSet& lights);
  std::vector<DrawItem> items_, casters_;
  std::vector<Handle<Renderer>> renderScratch_;
  std::vector<const SceneObject*> calledScratch_;
  bool drewShadows_ = false;
};

/// Registers the render components (Camera, Light, MeshRenderer, TerrainRenderer,
/// ParticleSystem, SkidStrip), static RenderSettings and Quality, and the mesh, terrain,
/// texture and material loaders.
void RegisterRenderTypes();

}  // namespace engine
