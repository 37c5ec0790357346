/*
 * Runs the frame: OnRender goes through the active cameras in order of depth, culls the renderers,
 * calls before-render hooks, collects draw items and hands them with the lights to the backend.
 * The UI follows once, then a pending screenshot, then the end of the frame. Hooks may destroy
 * cameras or renderers, so both are held as handles and looked up again after the calls. Without a
 * GPU the culling and hooks still run, but no items are collected. The rest handles the scene's
 * render section and registers types, fields and loaders.
 */
#include "engine/render/render_system.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/render/static_batch.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "render/backend.h"
#include "render/sky_bound.h"

namespace engine {

// Calls the protected before-rendering hook (a friend of Component).
class RenderDispatch {
 public:
  static bool HasBeforeRender(const Component& c) { return c.frameHooks_ & Component::kHookBeforeRender; }
  static void BeforeRender(Component& c, Camera& cam) {
    Engine::Guarded("OnBeforeRender", &c, [&] { c.OnBeforeRender(cam); });
  }
};

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
  // The other methods use backend_ unchecked, so null becomes a NullBackend.
  if (!backend_) backend_ = std::make_unique<NullBackend>();
}
RenderSystem::~RenderSystem() = default;

bool RenderSystem::hasGpu() const { return backend_->gpu(); }
void RenderSystem::Finish() { backend_->Finish(); }
void RenderSystem::SetPassTiming(bool on) { backend_->SetPassTiming(on); }

const char* RenderPassName(RenderPass pass) {
  // In the order of RenderPass; a new pass needs its name at the same place.
  static const char* names[] = {"shadow", "terrain", "opaque", "transparent", "effects",
                                "post",   "ui",      "sky",    "present"};
  int i = int(pass);
  return i >= 0 && i < int(RenderPass::Count) ? names[i] : "?";
}

void RenderSystem::SetOutputSize(int w, int h) {
  // Zero or negative sizes become 1, and the canvas gets the same corrected numbers.
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  Canvas::SetScreenSize(width_, height_);
}

bool RenderSystem::OnSceneSection(const std::string& key, const Value& section) {
  // Sections other than "render" are left untouched and answered with false.
  if (key != "render") return false;
  RenderSettings::Apply(section);
  return true;
}

// The next scene starts from the defaults even if it has no render section.
void RenderSystem::OnSceneUnload() { RenderSettings::Reset(); }

bool RenderSystem::RequestScreenshot(const std::string& path, std::string& error) {
  // No GPU gives false with error left as it was.
  if (!backend_->gpu()) return false;
  if (path.empty()) {
    error = "screenshot: no file name";
    return false;
  }
  // Only noted here: OnRender writes the file at the end of its next run. A second request before
  // then replaces the first.
  pendingShot_ = path;
  return true;
}

// Where this camera's sky can show: above the highest floor that any one ground it draws gives
// (each alone hides everything below its own).
static float SkyFloorFor(const Camera& cam, const std::vector<Handle<Renderer>>& renderers) {
  // -1 stands for no floor; a larger value from any ground below replaces it.
  if (cam.clearFlags != ClearFlags::Sky) return -1;
  const Mat4 unproject = glm::inverse(cam.projectionMatrix(cam.aspect()));
  auto viewPoint = [&](float x, float y, float z) {
    Vec4 p = unproject * Vec4(x, y, z, 1);
    return Vec3(p) / p.w;
  };
  // Distance from the eye to a corner of the near plane, the farthest point of it for a centred
  // projection.
  const float nearReach = glm::length(viewPoint(1, 1, -1));
  const float farClip = viewPoint(0, 0, 1).z;
  const Vec3 eye = cam.transform().position();
  float floor = -1;
  for (const Handle<Renderer>& hr : renderers) {
    auto* t = dynamic_cast<TerrainRenderer*>(hr.get());
    // The cast of a null pointer is null, so this also skips a renderer destroyed by a hook.
    if (!t || !t->terrain || t->chunkCount() == 0 || !t->isActiveAndEnabled()) continue;
    if (!(cam.layerMask & (1u << (t->object().layer() & 31)))) continue;
    const Material* m = t->material.get();
    // Ground counts as hiding the sky just when it is opaque, writes depth and draws before the
    // later queues.
    if (!m || !m->depthWrite || m->blend() != BlendMode::Opaque || m->renderQueue() >= kQueueAfterOpaque) continue;
    const Bounds b = t->worldBounds();
    floor = std::max(
        floor, SkyFloor(*t->terrain, b.center.y - b.extents.y, t->transform().localToWorld(), eye, nearReach, farClip));
  }
  return floor;
}

static LightSet GatherLights(Engine& engine, Vec3 eye) {
  LightSet set;
  std::vector<Light*> points;
  for (Light* l : engine.FindObjectsOfType<Light>()) {
    if (l->type == LightType::Directional) {
      // The first directional light found is the sun; further ones are dropped, not treated as
      // points.
      if (!set.hasSun) {
        set.hasSun = true;
        set.sunDirection = l->transform().forward();
        // A negative intensity counts as 0, so a light cannot take light away.
        float k = std::max(0.0f, l->intensity);
        set.sunColor = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
      }
    } else {
      points.push_back(l);
    }
  }
  // The nearest point lights win.
  std::sort(points.begin(), points.end(), [&](Light* a, Light* b) {
    // Measured from the camera, so with more than kMaxPointLights in the scene each camera may get
    // its own choice.
    return glm::length(a->transform().position() - eye) < glm::length(b->transform().position() - eye);
  });
  for (Light* l : points) {
    if (set.pointCount >= kMaxPointLights) break;
    int i = set.pointCount++;
    float k = std::max(0.0f, l->intensity);
    set.pointPosition[i] = l->transform().position();
    set.pointColor[i] = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
    set.pointRange[i] = std::max(0.01f, l->range);
  }
  return set;
}

void RenderSystem::OnRender() {
  if (!Engine::HasCurrent()) return;
  Engine& engine = Engine::Current();
  // These counts are per frame, whereas framesRendered runs on.
  stats_.cameras = stats_.visibleRenderers = stats_.drawCalls = 0;
  stats_.triangles = 0;
  stats_.meshUploads = stats_.textureUploads = stats_.materialUploads = 0;
  stats_.depthCopies = stats_.grabCopies = stats_.reducedPasses = stats_.groundShadowDraws = 0;
  stats_.postProcessed = false;
  stats_.skyFloor = -1;
  for (double& ms : stats_.passMs) ms = 0;
  for (double& ms : stats_.passCpuMs) ms = 0;

  std::vector<Camera*> cams = engine.FindObjectsOfType<Camera>();
  // Lower depth draws first; the stable sort keeps cameras of equal depth in the order found.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  std::vector<Handle<Camera>> cameras(cams.begin(), cams.end());
  // Kept between frames: a thousand renderers' handles are not worth a fresh allocation each frame.
  std::vector<Handle<Renderer>>& renderers = renderScratch_;
  renderers.clear();
  for (Renderer* r : engine.FindObjectsOfType<Renderer>()) {
    // Cleared once per frame, not per camera: one camera seeing the renderer is enough to set it.
    r->visible_ = false;
    renderers.emplace_back(r);
  }

  const bool gpu = backend_->gpu();
  backend_->BeginFrame(width_, height_, stats_);
  bool shadowDrawn = false;
  drewShadows_ = false;
  for (const Handle<Camera>& hc : cameras) {
    Camera* cam = hc.get();
    // An earlier camera's hooks may have destroyed or disabled this one.
    if (!cam || !cam->isActiveAndEnabled()) continue;
    ++stats_.cameras;
    int tw = width_, th = height_;
    if (cam->targetTexture && cam->targetTexture->width() > 0)
      tw = cam->targetTexture->width(), th = cam->targetTexture->height();
    // viewport.z and viewport.w are fractions of the target: 0.5 of 1280 is 640. At least one
    // pixel remains.
    cam->pixelWidth = std::max(1, int(tw * std::clamp(cam->viewport.z, 0.0f, 1.0f)));
    cam->pixelHeight = std::max(1, int(th * std::clamp(cam->viewport.w, 0.0f, 1.0f)));
    Frustum frustum = cam->frustum(cam->aspect());
    items_.clear();
    // Objects whose before-render hooks ran for this camera; few objects have any.
    std::vector<const SceneObject*>& called = calledScratch_;
    called.clear();
    for (const Handle<Renderer>& hr : renderers) {
      Renderer* r = hr.get();
      if (!r || !r->isActiveAndEnabled()) continue;
      // The layer is cut to 0 .. 31 so that the shift stays within 32 bits.
      if (!(cam->layerMask & (1u << (r->object().layer() & 31)))) continue;
      if (!frustum.Intersects(r->worldBounds())) continue;
      r->visible_ = true;
      ++stats_.visibleRenderers;
      bool hooked = false;
      for (const auto& c : r->object().components()) hooked = hooked || RenderDispatch::HasBeforeRender(*c);
      // An object with several visible renderers still gets its hooks once per camera.
      if (hooked && std::find(called.begin(), called.end(), &r->object()) == called.end()) {
        called.push_back(&r->object());
        // Copy: a callback may add components. Only those with the hook are called.
        std::vector<Handle<Component>> comps;
        for (const auto& c : r->object().components())
          if (RenderDispatch::HasBeforeRender(*c)) comps.emplace_back(c.get());
        // An earlier callback may have removed or disabled a component in the copy.
        for (const auto& hcomp : comps)
          if (Component* c = hcomp.get(); c && c->isActiveAndEnabled()) RenderDispatch::BeforeRender(*c, *cam);
      }
      if (!hc.get()) break;  // the camera went away inside a callback
      // Without a GPU nothing would draw the items: culling and the callbacks are all that count.
      if (gpu && hr.get()) r->CollectDraws(*cam, frustum, items_);
    }
    if (!hc.get() || !gpu) continue;
    LightSet lights = GatherLights(engine, cam->transform().position());
    // One shadow map a frame at most, for the first camera that draws to the screen and finds a
    // sun, if the quality level has shadows. Later cameras do not redraw it.
    if (!shadowDrawn && !cam->targetTexture && lights.hasSun && Quality::current().shadows && backend_->gpu()) {
      DrawShadows(*cam, renderers, lights);
      shadowDrawn = true;
    }
    const float skyFloor = SkyFloorFor(*cam, renderers);
    // With several cameras the last one drawn leaves its value here.
    stats_.skyFloor = skyFloor;
    backend_->DrawCamera(*cam, items_, lights, skyFloor, stats_);
  }
  if (backend_->gpu()) {
    std::vector<UiQuad> quads;
    UiSystem::BuildDrawList(quads);
    backend_->DrawUi(quads);
  }
  ++stats_.framesRendered;

  if (!pendingShot_.empty()) {
    std::string path;
    // Taken out before the read, so a failed shot is reported once and not tried again each frame.
    std::swap(path, pendingShot_);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Comes after DrawUi and before EndFrame, while the frame is still open.
    if (!backend_->ReadPixels(rgba, w, h)) Log::Line("screenshot " + path + ": the frame could not be read back");
    else if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4))
      Log::Line("screenshot " + path + ": cannot write the file");
  }
  backend_->EndFrame();
  // Drops the handles but keeps the storage for the next frame.
  renderers.clear();
}

// The first screen camera's shadow map: what casts inside the fitted box, the ground excepted (it
// only receives: its hills would cost more than they show).
void RenderSystem::DrawShadows(const Camera& cam, const std::vector<Handle<Renderer>>& renderers,
                               const LightSet& lights) {
  const QualityLevel& q = Quality::current();
  ShadowView view = FitShadowView(cam.transform().position(), cam.transform().forward(), lights.sunDirection,
                                  q.shadowDistance, q.shadowMapSize);
  view.taps = q.shadowTaps;
  // The light's box is used as a frustum, so casters outside the camera's view but inside the box
  // still count.
  Frustum box = Frustum::FromMatrix(view.lightViewProj);
  casters_.clear();
  for (const Handle<Renderer>& hr : renderers) {
    Renderer* r = hr.get();
    if (!r || !r->castShadows || !r->isActiveAndEnabled() || dynamic_cast<TerrainRenderer*>(r)) continue;
    if (!(cam.layerMask & (1u << (r->object().layer() & 31)))) continue;
    if (!box.Intersects(r->worldBounds())) continue;
    // Marks where this renderer's items begin, so the filter below touches just those.
    size_t from = casters_.size();
    r->CollectDraws(cam, box, casters_);
    // Only solid things: effects and glass keep their light.
    casters_.erase(std::remove_if(casters_.begin() + long(from), casters_.end(),
                                  [](const DrawItem& d) {
                                    return !d.material || d.material->renderQueue() >= kQueueAfterOpaque ||
                                           d.material->blend() != BlendMode::Opaque;
                                  }),
                   casters_.end());
  }
  backend_->DrawShadowMap(view, casters_, stats_);
  drewShadows_ = true;
}

void RegisterRenderTypes() {
  static bool done = false;
  // Later calls do nothing, so types and loaders are not registered twice.
  if (done) return;
  done = true;
  Registry::Add<Camera>("Camera");
  Registry::Add<Light>("Light");
  Registry::Add<MeshRenderer>("MeshRenderer");
  Registry::Add<TerrainRenderer>("TerrainRenderer");
  Registry::Add<ParticleSystem>("ParticleSystem");
  Registry::Add<SkidStrip>("SkidStrip");
  Registry::Add<StaticBatch>("StaticBatch");
  StaticInfo& rs = Registry::AddStatic("RenderSettings");
  // Bound by address: these are the same variables that Apply and Reset set.
  Registry::StaticField(rs, "fog", &RenderSettings::fog);
  Registry::StaticField(rs, "fogColor", &RenderSettings::fogColor);
  Registry::StaticField(rs, "fogDensity", &RenderSettings::fogDensity);
  Registry::StaticField(rs, "ambientLight", &RenderSettings::ambientLight);
  Registry::StaticField(rs, "skyColor", &RenderSettings::skyColor);
  Registry::StaticField(rs, "skyHorizon", &RenderSettings::skyHorizon);
  StaticInfo& q = Registry::AddStatic("Quality");
  q.fields.push_back({"level", [] { return Value(Quality::level()); },
                      [](const Value& v, std::string& err) {
                        if (!v.isNumber()) return err = "expected a number", false;
                        // The fraction is cut off: 2.7 selects level 2. The range is tested here
                        // as well, since SetLevel would only log a bad index and give the writer
                        // no error.
                        int l = int(v.asNumber());
                        if (l < 0 || l >= int(Quality::levels().size()))
                          return err = "no quality level " + std::to_string(l), false;
                        Quality::SetLevel(l);
                        return true;
                      }});
  // No setter is given for the name; it follows from the level.
  q.fields.push_back({"name", [] { return Value(Quality::current().name); }, {}});
  RegisterMeshLoaders();
  RegisterTextureLoaders();
  RegisterMaterialLoaders();
  std::string err;
  // A failed load leaves the built-in list in place, so start-up goes on.
  if (!Quality::Load(err)) Log::Line(err + " (using the built-in quality levels)");
}

}  // namespace engine
