#include "render/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/startup_trace.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
#include "render/gl_objects.h"
#include "render/post_process.h"
#include "render/reduced_layout.h"
#include "render/shadow_pass.h"

namespace engine {

std::string ShaderPreamble(bool es, bool fragment) {
  if (!es) return "#version 330 core\n";
  std::string s = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  if (fragment) s += "precision highp sampler3D;\nprecision highp sampler2DShadow;\n";
  return s;
}

namespace {

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  const Material* lastMaterial = nullptr;
  uint64_t lastVersion = 0;
  // Declares the scene copies: the backend makes them only for programs that read them.
  bool readsDepth = false, readsGrab = false;
  bool receivesShadow = false;  // built with the sun's shadow lookup
  // The camera pass whose view, lights and fog the program holds.
  uint64_t viewPass = 0;
  GLint Loc(const std::string& name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint l = glGetUniformLocation(id, name.c_str());
    locations.emplace(name, l);
    return l;
  }
};

struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t version = 0;
  size_t vboBytes = 0, iboBytes = 0;
  GLsizei indexCount = 0;
};

// Draws the item's index range of `g`, clamped to what the mesh holds (a batch names a range; a
// stale range must never read past the index buffer), and counts it.
void DrawRange(const GpuMesh& g, const DrawItem& item, RenderStats& stats) {
  glBindVertexArray(g.vao);
  uint32_t first = std::min<uint32_t>(item.firstIndex, uint32_t(g.indexCount));
  GLsizei count = item.indexCount ? GLsizei(std::min<uint32_t>(item.indexCount, uint32_t(g.indexCount) - first))
                                  : g.indexCount - GLsizei(first);
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)(uintptr_t(first) * sizeof(uint32_t)));
  ++stats.drawCalls;
  stats.triangles += size_t(count) / 3;
}
struct GpuTexture {
  std::weak_ptr<const Texture> source;
  GLuint id = 0;
  GLenum target = GL_TEXTURE_2D;
  uint64_t version = 0;
};

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int w = 0, h = 0;
  bool depthIsTexture = false;
  bool hdr = false;          // floating-point colour
  GLuint colourOnlyFbo = 0;  // the same colour without the depth, for passes that sample it
};

// The sky's dome section: this many triangles from the zenith down to its lowest ring (the
// count is the shader's too).
constexpr int kSkyDomeSegments = 16;

// Texture units of the scene copies, above those the materials use.
constexpr int kShadowUnit = 13, kDepthUnit = 14, kGrabUnit = 15;
// The software renderer shades in square tiles of this many pixels, one thread a tile; the
// reduced pass moves within its target in steps of kShiftStep to share its work out over them.
constexpr int kRasterTile = 64, kShiftStep = 8;

// What the shaders of one pass see of the scene behind them.
struct PassInputs {
  GLuint depth = 0, grab = 0;
  Vec4 screen{1, 1, 1, 1};   // width, height of the pass in its pixels, and their reciprocals
  Vec4 zBuffer{0, 0, 0, 0};  // eye depth = 1 / (z * d + w) for a depth-buffer value d
  Vec2 shift{0, 0};          // where the pass's first pixel lies in its target
};

// The copies one size of target needs; kept between frames.
struct SceneCopies {
  Target depth;    // depth texture only
  Target grab;     // colour only
  Target reduced;  // colour and depth textures at 1/factor, a tile larger each way
  int factor = 0;
  PixelShift shift;  // of this frame's reduced pass in `reduced`
};

class GlBackend final : public RenderBackend {
 public:
  explicit GlBackend(const GlBackendOptions& o)
      : opt_(o), floatTargets_(!o.es || epoxy_has_gl_extension("GL_EXT_color_buffer_float")) {}
  ~GlBackend() override {
    for (auto& [k, p] : programs_) gl::DeleteProgram(p.id);
    for (auto& [k, m] : meshes_) FreeMesh(m);
    for (auto& [k, t] : textures_) gl::DeleteTextures(1, &t.id);
    FreeTarget(scene_);
    FreeTarget(final_);
    for (auto& [k, c] : copies_) FreeTarget(c.depth), FreeTarget(c.grab), FreeTarget(c.reduced);
    for (auto& [k, t] : cameraTargets_) FreeTarget(t.second);
    if (uiVao_) gl::DeleteVertexArrays(1, &uiVao_), gl::DeleteBuffers(1, &uiVbo_);
    if (emptyVao_) gl::DeleteVertexArrays(1, &emptyVao_);
    if (farDepth_) gl::DeleteTextures(1, &farDepth_);
  }

  bool Init(std::string& error) {
    gl::GenVertexArrays(1, &emptyVao_);
    gl::GenVertexArrays(1, &uiVao_);
    gl::GenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    const GLsizei stride = sizeof(float) * 13;
    glEnableVertexAttribArray(0), glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glEnableVertexAttribArray(1), glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 2));
    glEnableVertexAttribArray(2), glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 4));
    glEnableVertexAttribArray(3), glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 8));
    glEnableVertexAttribArray(4), glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 12));
    glBindVertexArray(0);
    // Before the opaque scene is copied, depth reads see the far plane everywhere.
    const GLuint far = 0xFFFFFFFFu;
    gl::GenTextures(1, &farDepth_);
    glBindTexture(GL_TEXTURE_2D, farDepth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &far);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The sky's cloud texture is made on the processor while the first scene is built.
    cloudsReady_ = std::async(std::launch::async, [] { return Assets::Load<Texture2D>("texture:ground_detail"); });
    if (!GetProgram("ui", {}) || !GetProgram("sky", {}) || !GetProgram("lit", {})) {
      error = "the basic shaders did not compile (see the log)";
      return false;
    }
    return true;
  }

  bool gpu() const override { return true; }

  void BeginFrame(int w, int h, RenderStats& stats) override {
    stats_ = &stats;
    outW_ = std::max(1, w), outH_ = std::max(1, h);
    float scale = std::clamp(Quality::current().renderScale, 0.25f, 2.0f);
    output_ = Output{};
    sceneDrawn_ = false;
    shadowView_ = ShadowView{};
    casterBoxes_.clear();
    ++frameCount_;
    // Untimed until the first pass: culling and collecting are the processor's, not a pass's.
    if (timing_)
      glFinish(), passMark_ = std::chrono::steady_clock::now(), cpuMark_ = std::clock(), timedPass_ = RenderPass::Count;
    sceneW_ = std::max(1, int(outW_ * scale)), sceneH_ = std::max(1, int(outH_ * scale));
    PurgeDead();
  }

  void DrawShadowMap(const ShadowView& view, const std::vector<DrawItem>& casters, RenderStats& stats) override {
    Program* p = GetProgram("shadow_depth", {});
    if (!p || !view.enabled) return;
    FirstFrameStep("shadow map");
    Phase(RenderPass::Shadow);
    shadow_.Ensure(view.size);
    shadow_.Begin();
    glUseProgram(p->id);
    glUniformMatrix4fv(p->Loc("u_lightViewProj"), 1, GL_FALSE, glm::value_ptr(view.lightViewProj));
    for (const DrawItem& item : casters) {
      GpuMesh* g = item.mesh ? MeshFor(item.mesh) : nullptr;
      if (!g || g->indexCount == 0) continue;
      glUniformMatrix4fv(p->Loc("u_model"), 1, GL_FALSE, glm::value_ptr(item.model));
      DrawRange(*g, item, stats);
      casterBoxes_.push_back(LightBox(view.lightViewProj, item.worldBounds));
    }
    shadow_.End();
    glBindVertexArray(0);
    shadowView_ = view;
    Phase(RenderPass::Count);
  }

  void DrawCamera(const Camera& cam, std::vector<DrawItem>& items, const LightSet& lights, float skyFloor,
                  RenderStats& stats) override {
    FirstFrameStep("3-D view");
    ++viewPass_;
    Target* t;
    if (cam.targetTexture && cam.targetTexture->width() > 0) {
      t = &CameraTarget(cam.targetTexture);
    } else {
      // Always a depth texture: the later queues read it directly, no copy. The first screen
      // camera of the frame decides whether the image is high range (the others draw over it).
      if (!sceneDrawn_) postFrame_ = cam.hdr && Quality::current().postProcess;
      EnsureTarget(scene_, sceneW_, sceneH_, true, postFrame_ && floatTargets_);
      t = &scene_;
      sceneDrawn_ = true;
    }
    Phase(RenderPass::Opaque);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    int vx = int(cam.viewport.x * t->w), vy = int(cam.viewport.y * t->h);
    int vw = std::max(1, int(cam.viewport.z * t->w)), vh = std::max(1, int(cam.viewport.w * t->h));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Mat4 view = cam.viewMatrix();
    Mat4 proj = cam.projectionMatrix(float(vw) / float(vh));
    Mat4 viewProj = proj * view;
    Vec3 eye = cam.transform().position();
    switch (cam.clearFlags) {
      case ClearFlags::Sky:
        // The sky goes in after the opaque scene, only where nothing covers it.
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case ClearFlags::SolidColor:
        glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, cam.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case ClearFlags::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
      case ClearFlags::Nothing: break;
    }
    // Opaque front to back by queue and state, transparent back to front.
    std::stable_sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
      int qa = a.material->renderQueue(), qb = b.material->renderQueue();
      if (qa != qb) return qa < qb;
      if (qa >= kQueueTransparent - 500) {
        return glm::length(a.worldBounds.center - eye) > glm::length(b.worldBounds.center - eye);
      }
      return a.material.get() < b.material.get();
    });
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // our triangles are clockwise seen from the front
    pass_ = PassInputs{};
    pass_.zBuffer = ZBufferParams(proj);
    pass_.screen = {float(t->w), float(t->h), 1.0f / float(t->w), 1.0f / float(t->h)};
    size_t i = 0;
    for (; i < items.size() && items[i].material->renderQueue() < kQueueAfterOpaque; ++i) {
      if (!items[i].mesh || items[i].mesh->indices.empty()) continue;
      Phase(items[i].ground ? RenderPass::Terrain : RenderPass::Opaque);
      DrawOne(items[i], view, viewProj, eye, lights, stats);
    }
    Phase(RenderPass::Sky);
    if (cam.clearFlags == ClearFlags::Sky) DrawSky(view, proj, lights, skyFloor);
    Phase(RenderPass::Effects);
    // The later queues: copies of the opaque scene first, for the shaders that read them.
    const int factor = Quality::current().effectsDownsample;
    // Each copy covers only the pixels of the items that read it (all of the camera's when it
    // asked for a depth texture itself).
    const Rect viewRect{vx, vy, vw, vh};
    Rect depthRect = cam.depthTexture ? viewRect : Rect{};
    std::vector<Rect> grabRects, reducedRects;
    std::vector<std::pair<Rect, float>> reducedItems;  // and what a pixel of each costs
    bool wantDepth = cam.depthTexture, wantGrab = false, anyReduced = false;
    size_t firstReduced = items.size(), lastReduced = items.size();
    for (size_t k = i; k < items.size(); ++k) {
      if (!items[k].mesh || items[k].mesh->indices.empty()) continue;
      bool reduced = factor > 1 && items[k].material->reducedResolution;
      Program* p = GetProgram(items[k].material->shader(), items[k].material->keywords());
      if (!p || !(reduced || p->readsDepth || p->readsGrab)) continue;
      Rect r = ScreenRect(items[k], viewProj, viewRect);
      // The reduced pass reads the scene's colour where it lies, no copy needed.
      const bool grabs = p->readsGrab && !reduced;
      wantDepth |= reduced || p->readsDepth;
      wantGrab |= grabs;
      if (r.empty()) continue;
      if (reduced) {
        anyReduced = true, reducedRects.push_back(r), reducedItems.push_back({r, items[k].material->pixelCost});
        firstReduced = std::min(firstReduced, k), lastReduced = k;
      }
      if (reduced || p->readsDepth) wantDepth = true, depthRect = Union(depthRect, r);
      if (grabs) {
        // Distortions read a little beyond their own pixels.
        int pad = std::max(vw, vh) / 16;
        wantGrab = true, grabRects.push_back(Clip({r.x - pad, r.y - pad, r.w + 2 * pad, r.h + 2 * pad}, viewRect));
      }
    }
    // A reduced texel's filter reaches one texel beyond the pixels it covers.
    reducedRects = Clusters(std::move(reducedRects), 2 * factor);
    grabRects = Clusters(std::move(grabRects), 0);
    SceneCopies* copies = (wantDepth || wantGrab || anyReduced) ? &CopiesFor(t->w, t->h) : nullptr;
    // A depth texture attached to the target is read in place by passes that do not have it
    // attached; a depth renderbuffer (camera render textures) is copied first.
    GLuint sceneDepth = 0;
    if (wantDepth && t->depthIsTexture) {
      sceneDepth = t->depth;
    } else if (wantDepth) {
      if (depthRect.empty()) depthRect = viewRect;
      glScissor(depthRect.x, depthRect.y, depthRect.w, depthRect.h);
      CopyDepth(*t, *copies, stats);
      glScissor(vx, vy, vw, vh);
      sceneDepth = copies->depth.depth;
    }
    pass_.depth = sceneDepth;
    // The reduced items go first, straight after the opaque scene: they read only its depth, and
    // their target is finished by the time the composite needs it, so the renderer waits once.
    Phase(RenderPass::Effects);
    if (anyReduced)
      DrawReduced(viewRect, reducedRects, reducedItems, *t, *copies, items, firstReduced, factor, view, viewProj, eye,
                  lights, stats);
    bool grabbed = false, reducedDone = false;
    GLuint bound = anyReduced ? 0 : t->fbo;
    auto bind = [&](GLuint fbo) {
      if (fbo != bound) glBindFramebuffer(GL_FRAMEBUFFER, fbo), bound = fbo;
    };
    for (; i < items.size(); ++i) {
      const DrawItem& item = items[i];
      if (!item.mesh || item.mesh->indices.empty()) continue;
      if (anyReduced && item.material->reducedResolution) {
        // All of them at once, where the nearest of them sorts: nearer transparent things still
        // draw over the composite, those between the reduced ones go under it.
        if (i == lastReduced && !reducedDone) {
          Phase(RenderPass::Effects);
          CompositeReduced(viewRect, reducedRects, *t, *copies, factor);
          reducedDone = true;
          bound = 0;
        }
        continue;
      }
      Program* p = GetProgram(item.material->shader(), item.material->keywords());
      if (!p) continue;
      Phase(p->readsGrab || p->readsDepth ? RenderPass::Effects : RenderPass::Transparent);
      if (p->readsGrab && !grabbed) {
        bind(t->fbo);
        if (grabRects.empty()) grabRects.push_back(viewRect);
        CopyColour(*t, *copies, grabRects, stats);
        glScissor(vx, vy, vw, vh);
        pass_.grab = copies->grab.color;
        grabbed = true;
        bound = t->fbo;
      }
      // The target's own depth is attached or sampled, never both: shaders that sample it do
      // their own depth test against it.
      bind(p->readsDepth && sceneDepth == t->depth ? ColourOnly(*t) : t->fbo);
      DrawOne(item, view, viewProj, eye, lights, stats);
    }
    bind(t->fbo);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    Phase(RenderPass::Count);  // building the UI's quads is the processor's
  }

  void DrawUi(const std::vector<UiQuad>& quads) override {
    FirstFrameStep("post-processing or copy");
    Phase(RenderPass::Post);
    // Where the frame ends up. In a window, the window itself: a copy there afterwards would cost
    // a full-screen pass (and the driver builds its copying code on first use). Offscreen, a
    // 3-D image of the output's size without post-processing is the output, with the UI drawn
    // over it; otherwise a target of the output's size.
    const bool straight = sceneDrawn_ && !postFrame_ && scene_.w == outW_ && scene_.h == outH_;
    if (opt_.presentToWindow) {
      output_ = {0, outW_, outH_, true};
    } else if (straight) {
      output_ = {scene_.fbo, scene_.w, scene_.h, true};
    } else {
      // Colour only: the copy and the UI test no depth, and a depth buffer that is attached
      // costs the software renderer work at every pixel all the same.
      EnsureTextureTarget(final_, outW_, outH_, true, false);
      output_ = {final_.fbo, final_.w, final_.h, true};
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output_.fbo);
    glViewport(0, 0, output_.w, output_.h);
    bool posted = false;
    if (sceneDrawn_ && postFrame_) {
      const QualityLevel& q = Quality::current();
      PostInputs in;
      in.scene = scene_.color, in.sceneW = scene_.w, in.sceneH = scene_.h;
      in.output = output_.fbo, in.outW = output_.w, in.outH = output_.h;
      in.bloom = q.bloom;
      in.bloomBlur = q.bloomBlur;
      in.bloomDownsample = q.bloomDownsample;
      in.edges = q.edgeSmoothing == 2   ? EdgeSmoothing::Fxaa
                 : q.edgeSmoothing == 1 ? EdgeSmoothing::Derivative
                                        : EdgeSmoothing::Off;
      posted = post_.Run(
          in,
          [this](const std::string& n, const std::set<std::string>& keys) {
            Program* p = GetProgram(n, keys);
            return p ? p->id : 0u;
          },
          emptyVao_);
      if (stats_) stats_->postProcessed = posted;
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output_.fbo);
      glViewport(0, 0, output_.w, output_.h);
    }
    if (sceneDrawn_ && !posted && output_.fbo != scene_.fbo && !DrawCopy()) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
      glBlitFramebuffer(0, 0, scene_.w, scene_.h, 0, 0, output_.w, output_.h, GL_COLOR_BUFFER_BIT,
                        scene_.w == output_.w && scene_.h == output_.h ? GL_NEAREST : GL_LINEAR);
    } else if (!sceneDrawn_) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, output_.fbo);
    if (quads.empty()) return;
    FirstFrameStep("UI");
    Phase(RenderPass::Ui);
    // One program a kind of quad: solid, textured, glyph coverage; each with or without rounded
    // corners (glyphs and most images have none, and the corners' distance costs every pixel).
    Program* kinds[6] = {GetProgram("ui", {}), nullptr, nullptr, nullptr, nullptr, nullptr};
    if (!kinds[0]) return;
    Program* bound = nullptr;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // Consecutive quads of one texture and kind go in one draw; all the draws' corners go up in
    // one upload.
    struct Batch {
      size_t quad;  // its first quad
      int mode;
      GLint first;
      GLsizei count;
    };
    std::vector<Batch> batches;
    uiVertices_.clear();
    for (size_t i = 0; i < quads.size();) {
      const Texture2D* tex = quads[i].texture.get();
      const bool cov = quads[i].coverage, round = quads[i].radius > 0;
      const GLint first = GLint(uiVertices_.size() / 13);
      size_t j = i;
      for (; j < quads.size() && quads[j].texture.get() == tex && quads[j].coverage == cov &&
             (quads[j].radius > 0) == round;
           ++j) {
        const UiQuad& q = quads[j];
        Vec2 half = (q.max - q.min) * 0.5f;
        const Vec2 pos[6] = {q.min, {q.max.x, q.min.y}, q.max, q.min, q.max, {q.min.x, q.max.y}};
        const Vec2 uv[6] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, q.uvMin, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        for (int k = 0; k < 6; ++k) {
          Vec2 local = pos[k] - (q.min + half);
          uiVertices_.insert(uiVertices_.end(), {pos[k].x, pos[k].y, uv[k].x, uv[k].y, q.color.r, q.color.g, q.color.b,
                                                 q.color.a, local.x, local.y, half.x, half.y, q.radius});
        }
      }
      const int mode = (tex ? (cov ? 2 : 1) : 0) + (round ? 3 : 0);
      batches.push_back({i, mode, first, GLsizei(uiVertices_.size() / 13) - first});
      i = j;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices_.size() * sizeof(float)), uiVertices_.data(), GL_STREAM_DRAW);
    for (const Batch& b : batches) {
      if (!kinds[b.mode]) {
        std::set<std::string> keys;
        if (b.mode % 3 == 1) keys.insert("TEXTURED");
        if (b.mode % 3 == 2) keys.insert("COVERAGE");
        if (b.mode >= 3) keys.insert("ROUNDED");
        kinds[b.mode] = GetProgram("ui", keys);
      }
      Program* p = kinds[b.mode];
      if (!p) continue;
      if (p != bound) {
        glUseProgram(p->id);
        glUniform2f(p->Loc("u_screen"), float(output_.w), float(output_.h));
        glUniform1i(p->Loc("u_texture"), 0);
        bound = p;
      }
      if (quads[b.quad].texture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureId(quads[b.quad].texture));
      }
      glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // The 3-D image drawn to the output by a shader of ours (false when it does not build): the
  // driver's own scaled copy costs as much a frame, and building its code on first use held up
  // the first frame by far more than a shader of ours takes.
  bool DrawCopy() {
    Program* p = GetProgram("post_copy", {});
    if (!p) return false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(p->id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.color);
    glUniform1i(p->Loc("u_scene"), 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    return true;
  }

  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
    if (!output_.set) return false;
    w = output_.w, h = output_.h;
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output_.fbo);
    if (output_.fbo == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    for (int y = 0; y < h; ++y) std::copy_n(&raw[size_t(h - 1 - y) * w * 4], size_t(w) * 4, &rgba[size_t(y) * w * 4]);
    for (size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;  // screenshots are opaque
    return glGetError() == GL_NO_ERROR;
  }

  // With the start-up trace on, the first frame reports its steps (each finished before the
  // next starts): the driver builds much of its own code on first use, and this shows where.
  void FirstFrameStep(const char* name) {
    if (frameCount_ != 1 || !startup::Enabled()) return;
    glFinish();
    firstFrameStep_.reset();
    if (name) firstFrameStep_ = std::make_unique<startup::Phase>(std::string("first frame: ") + name);
  }

  void Finish() override { glFinish(); }
  void SetPassTiming(bool on) override { timing_ = on; }
  // Charges the time since the last switch to the pass that ran, then starts `next`.
  void Phase(RenderPass next) {
    if (!timing_ || !stats_) return;
    if (next == timedPass_) return;
    glFinish();
    auto now = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    if (timedPass_ != RenderPass::Count) {
      stats_->passMs[int(timedPass_)] += std::chrono::duration<double, std::milli>(now - passMark_).count();
      stats_->passCpuMs[int(timedPass_)] += 1000.0 * double(cpu - cpuMark_) / CLOCKS_PER_SEC;
    }
    passMark_ = now;
    cpuMark_ = cpu;
    timedPass_ = next;
  }

  void EndFrame() override {
    FirstFrameStep("present");
    Phase(RenderPass::Present);
    if (opt_.presentToWindow) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (opt_.present) opt_.present();
    Phase(RenderPass::Count);  // closes the last pass
    FirstFrameStep(nullptr);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR && !reportedError_) {
      reportedError_ = true;
      Log::Line("OpenGL error " + std::to_string(int(e)) + " during a frame");
    }
  }

 private:
  // ---- shaders ----
  Program* GetProgram(const std::string& name, const std::set<std::string>& keywords) {
    std::string key = name;
    for (const auto& k : keywords) key += "|" + k;
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second.id ? &it->second : nullptr;
    Program& p = programs_[key];
    startup::Phase phase("shader " + key);
    std::string vs, fs, err;
    if (!Assets::ReadText("shaders/" + name + ".vert", vs, err) ||
        !Assets::ReadText("shaders/" + name + ".frag", fs, err)) {
      Log::Line("shader " + name + ": " + err);
      return nullptr;
    }
    std::string defines;
    for (const auto& k : keywords) defines += "#define " + k + "\n";
    GLuint v = Compile(GL_VERTEX_SHADER, ShaderPreamble(opt_.es, false) + defines + "#line 1\n" + vs, name + ".vert");
    GLuint f = Compile(GL_FRAGMENT_SHADER, ShaderPreamble(opt_.es, true) + defines + "#line 1\n" + fs, name + ".frag");
    if (!v || !f) {
      if (v) gl::DeleteShader(v);
      if (f) gl::DeleteShader(f);
      return nullptr;
    }
    GLuint prog = gl::CreateProgram();
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetProgramInfoLog(prog, sizeof log, nullptr, log);
      Log::Line("shader " + name + " does not link: " + log);
      gl::DeleteProgram(prog);
      return nullptr;
    }
    p.id = prog;
    p.readsDepth = glGetUniformLocation(prog, "_CameraDepthTexture") >= 0;
    p.readsGrab = glGetUniformLocation(prog, "_GrabTexture") >= 0;
    p.receivesShadow = keywords.count("SHADOWS") > 0;
    return &p;
  }

  // Shaders that take the sun's shadow get it compiled in only on frames with a map, and only for
  // draws that reach into the map's circle: a software renderer runs both sides of a branch, so
  // the lookup costs every pixel of a shader that has it, near or far.
  // The ground, which never casts, takes the shadow only where some caster's shadow can fall on it.
  // Point lights likewise: the lit shader's loop over them only for draws inside a light's reach.
  Program* ReceiverProgram(const Material& mat, const Bounds& bounds, bool ground, const LightSet& lights) {
    const std::string& name = mat.shader();
    const bool shadowed = shadowView_.enabled && (name == "lit" || name == "terrain") && InShadowCircle(bounds) &&
                          (!ground || UnderACaster(bounds));
    const bool pointLit = name == "lit" && InPointLightReach(bounds, lights);
    if (!shadowed && !pointLit) return GetProgram(name, mat.keywords());
    std::set<std::string> k = mat.keywords();
    if (shadowed) k.insert("SHADOWS");
    if (shadowed && shadowView_.taps >= 4) k.insert("SOFT_SHADOWS");
    if (shadowed && shadowView_.taps == 2) k.insert("SHADOW_PAIR");
    if (pointLit) k.insert("POINT_LIGHTS");
    return GetProgram(name, k);
  }
  // A box in the map's clip space: x, y across the map, z away from the sun.
  struct LightBounds {
    Vec3 lo{1e30f}, hi{-1e30f};
  };
  static LightBounds LightBox(const Mat4& lightViewProj, const Bounds& b) {
    LightBounds r;
    for (int k = 0; k < 8; ++k) {
      Vec3 c = b.center + b.extents * Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
      Vec3 p = Vec3(lightViewProj * Vec4(c, 1));  // orthographic: w stays 1
      r.lo = glm::min(r.lo, p), r.hi = glm::max(r.hi, p);
    }
    return r;
  }
  // Whether a box lies, seen from the sun, behind any caster of this frame's map. The casters grow
  // by a few texels for the filtered taps around each pixel's point.
  bool UnderACaster(const Bounds& b) const {
    LightBounds r = LightBox(shadowView_.lightViewProj, b);
    const float pad = 6.0f / float(std::max(1, shadow_.size()));  // three texels of the map's 2 units
    for (const LightBounds& c : casterBoxes_)
      if (r.lo.x <= c.hi.x + pad && r.hi.x >= c.lo.x - pad && r.lo.y <= c.hi.y + pad && r.hi.y >= c.lo.y - pad &&
          r.hi.z >= c.lo.z)
        return true;
    return false;
  }
  static bool InPointLightReach(const Bounds& b, const LightSet& lights) {
    for (int i = 0; i < lights.pointCount; ++i) {
      Vec3 d = glm::max(glm::abs(lights.pointPosition[i] - b.center) - b.extents, Vec3(0));
      if (glm::dot(d, d) < lights.pointRange[i] * lights.pointRange[i]) return true;
    }
    return false;
  }
  // The box's footprint against the circle the map covers (its rim fades to lit).
  bool InShadowCircle(const Bounds& b) const {
    float dx = std::max(std::abs(b.center.x - shadowView_.centre.x) - b.extents.x, 0.0f);
    float dz = std::max(std::abs(b.center.z - shadowView_.centre.z) - b.extents.z, 0.0f);
    return dx * dx + dz * dz < shadowView_.radius * shadowView_.radius;
  }

  static GLuint Compile(GLenum type, const std::string& src, const std::string& file) {
    GLuint s = gl::CreateShader(type);
    const char* c = src.c_str();
    glShaderSource(s, 1, &c, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      Log::Line("shader " + file + " does not compile: " + log);
      gl::DeleteShader(s);
      return 0;
    }
    return s;
  }

  // ---- resources ----
  static void FreeMesh(GpuMesh& m) {
    gl::DeleteVertexArrays(1, &m.vao);
    gl::DeleteBuffers(1, &m.vbo);
    gl::DeleteBuffers(1, &m.ibo);
  }
  static void FreeTarget(Target& t) {
    if (t.fbo) gl::DeleteFramebuffers(1, &t.fbo);
    if (t.colourOnlyFbo) gl::DeleteFramebuffers(1, &t.colourOnlyFbo);
    if (t.color) gl::DeleteTextures(1, &t.color);
    if (t.depth) t.depthIsTexture ? gl::DeleteTextures(1, &t.depth) : gl::DeleteRenderbuffers(1, &t.depth);
    t = Target{};
  }

  void PurgeDead() {
    for (auto it = meshes_.begin(); it != meshes_.end();)
      if (it->second.source.expired()) FreeMesh(it->second), it = meshes_.erase(it);
      else ++it;
    for (auto it = textures_.begin(); it != textures_.end();)
      if (it->second.source.expired()) gl::DeleteTextures(1, &it->second.id), it = textures_.erase(it);
      else ++it;
    for (auto it = cameraTargets_.begin(); it != cameraTargets_.end();)
      if (it->second.first.expired()) FreeTarget(it->second.second), it = cameraTargets_.erase(it);
      else ++it;
  }

  GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    if (g.source.lock() != mesh) {
      if (g.vao) FreeMesh(g);
      g = GpuMesh{};
      g.source = mesh;
    }
    if (!g.vao) {
      gl::GenVertexArrays(1, &g.vao);
      gl::GenBuffers(1, &g.vbo);
      gl::GenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      const GLsizei stride = sizeof(float) * 12;
      glEnableVertexAttribArray(0), glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
      glEnableVertexAttribArray(1), glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 3));
      glEnableVertexAttribArray(2), glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 6));
      glEnableVertexAttribArray(3), glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)(sizeof(float) * 8));
    }
    if (g.version != mesh->version()) {
      const Mesh& m = *mesh;
      size_t n = m.vertices.size();
      std::vector<float> data;
      data.reserve(n * 12);
      for (size_t i = 0; i < n; ++i) {
        Vec3 p = m.vertices[i];
        Vec3 nr = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2(0);
        Color c = i < m.colors.size() ? m.colors[i] : Color::White();
        data.insert(data.end(), {p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
      }
      // Indices that point past the vertices would read outside the buffer: drop such meshes.
      uint32_t maxIndex = 0;
      for (uint32_t ix : m.indices) maxIndex = std::max(maxIndex, ix);
      bool valid = m.indices.empty() || maxIndex < n;
      if (!valid) Log::Line("mesh " + m.name + ": an index points past the vertices; not drawn");
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      size_t vb = data.size() * sizeof(float), ib = m.indices.size() * sizeof(uint32_t);
      if (vb > g.vboBytes) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), data.data(), GL_DYNAMIC_DRAW), g.vboBytes = vb;
      else if (vb) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), data.data());
      if (ib > g.iboBytes)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), m.indices.data(), GL_DYNAMIC_DRAW), g.iboBytes = ib;
      else if (ib) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), m.indices.data());
      g.indexCount = valid ? GLsizei(m.indices.size()) : 0;
      if (stats_) ++stats_->meshUploads;
      g.version = mesh->version();
    }
    return &g;
  }

  GLuint TextureId(const std::shared_ptr<const Texture>& tex) {
    if (!tex) return 0;
    GpuTexture& g = textures_[tex.get()];
    if (g.source.lock() != tex) {
      if (g.id) gl::DeleteTextures(1, &g.id);
      g = GpuTexture{};
      g.source = tex;
    }
    if (g.id && g.version == tex->version()) return g.id;
    GLenum internal = GL_RGBA8, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    switch (tex->format) {
      case TextureFormat::RGBA8: break;
      case TextureFormat::RGB8: internal = GL_RGB8, format = GL_RGB; break;
      case TextureFormat::R8: internal = GL_R8, format = GL_RED; break;
      case TextureFormat::RGBA32F: internal = GL_RGBA32F, type = GL_FLOAT; break;
    }
    if (!g.id) gl::GenTextures(1, &g.id);
    GLenum filter = tex->filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    GLenum wrap = tex->wrap == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (auto* t3 = dynamic_cast<const Texture3D*>(tex.get())) {
      g.target = GL_TEXTURE_3D;
      glBindTexture(GL_TEXTURE_3D, g.id);
      if (t3->pixels.size() >= size_t(t3->width()) * t3->height() * t3->depth() * 4)
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, t3->width(), t3->height(), t3->depth(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t3->pixels.data());
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, wrap);
    } else if (auto* t2 = dynamic_cast<const Texture2D*>(tex.get())) {
      g.target = GL_TEXTURE_2D;
      glBindTexture(GL_TEXTURE_2D, g.id);
      if (t2->pixels.size() >= size_t(t2->width()) * t2->height() * BytesPerPixel(t2->format))
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), t2->width(), t2->height(), 0, format, type, t2->pixels.data());
    }
    if (tex->mipmaps && g.target == GL_TEXTURE_2D) {
      // 8-bit levels are averaged here: the driver's own mipmap pass costs a shader compile on a
      // software renderer, a tenth of a second on the first frame that shows the texture.
      auto* t2 = static_cast<const Texture2D*>(tex.get());
      if (type == GL_UNSIGNED_BYTE &&
          t2->pixels.size() >= size_t(t2->width()) * t2->height() * BytesPerPixel(t2->format))
        UploadMipLevels(*t2, GLint(internal), format);
      else glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(g.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
      glTexParameteri(g.target, GL_TEXTURE_MIN_FILTER, GLint(filter));
    }
    glTexParameteri(g.target, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(g.target, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(g.target, GL_TEXTURE_WRAP_T, GLint(wrap));
    g.version = tex->version();
    if (stats_) ++stats_->textureUploads;
    return g.id;
  }

  // Levels 1.. of a bound 8-bit texture, each texel the rounded mean of the 2x2 texels above it
  // (edge texels repeat where a side is odd).
  static void UploadMipLevels(const Texture2D& t, GLint internal, GLenum format) {
    const int n = BytesPerPixel(t.format);
    int w = t.width(), h = t.height();
    std::vector<uint8_t> level(t.pixels.begin(), t.pixels.begin() + ptrdiff_t(size_t(w) * h * n)), next;
    for (int l = 1; w > 1 || h > 1; ++l) {
      const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
      next.assign(size_t(nw) * nh * n, 0);
      for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
          const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
          const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
          for (int c = 0; c < n; ++c) {
            auto at = [&](int px, int py) { return unsigned(level[(size_t(py) * w + px) * n + c]); };
            next[(size_t(y) * nw + x) * n + c] = uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
          }
        }
      w = nw, h = nh;
      level.swap(next);
      glTexImage2D(GL_TEXTURE_2D, l, internal, w, h, 0, format, GL_UNSIGNED_BYTE, level.data());
    }
  }

  void EnsureTarget(Target& t, int w, int h, bool depthTexture, bool hdr = false) {
    if (t.fbo && t.w == w && t.h == h && (t.depthIsTexture || !depthTexture) && t.hdr == hdr) return;
    FreeTarget(t);
    t.w = w, t.h = h, t.hdr = hdr;
    gl::GenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::GenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    // Half floats, not packed ones: the software renderer samples them faster, and the last pass
    // samples every pixel at least once.
    if (hdr) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The scaled copy's filter at the image's rim must not reach round to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (depthTexture) {
      t.depthIsTexture = true;
      gl::GenTextures(1, &t.depth);
      glBindTexture(GL_TEXTURE_2D, t.depth);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    } else {
      gl::GenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Line("render target " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
  }

  Target& CameraTarget(const std::shared_ptr<Texture2D>& tex) {
    auto& entry = cameraTargets_[tex.get()];
    if (entry.first.lock() != tex) {
      FreeTarget(entry.second);
      entry.first = tex;
    }
    Target& t = entry.second;
    if (!t.fbo || t.w != tex->width() || t.h != tex->height()) {
      FreeTarget(t);
      t.w = tex->width(), t.h = tex->height();
      gl::GenFramebuffers(1, &t.fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
      t.color = 0;  // the colour belongs to the texture cache
      GLuint id = TextureId(tex);
      glBindTexture(GL_TEXTURE_2D, id);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
      gl::GenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.w, t.h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    return t;
  }

  // ---- drawing ----
  // Over the ground only the part of the sky above `skyFloor` (the sine of an elevation) can
  // show: there a dome section around the eye, otherwise a triangle over the whole view.
  void DrawSky(const Mat4& view, const Mat4& proj, const LightSet& lights, float skyFloor) {
    const bool dome = skyFloor > -1;
    std::set<std::string> keys;
    if (!Quality::current().skyClouds) keys.insert("NO_CLOUDS");
    if (dome) keys.insert("DOME");
    Program* p = GetProgram("sky", keys);
    if (!p) {
      glClearColor(RenderSettings::skyColor.r, RenderSettings::skyColor.g, RenderSettings::skyColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      return;
    }
    glUseProgram(p->id);
    if (dome) {
      // Directions from the eye: the view's turn without its position.
      const Mat4 turn = proj * Mat4(glm::mat3(view));
      glUniformMatrix4fv(p->Loc("u_viewProjTurn"), 1, GL_FALSE, glm::value_ptr(turn));
      glUniform1f(p->Loc("u_floor"), skyFloor);
    } else {
      glUniformMatrix4fv(p->Loc("u_invViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(proj * view)));
    }
    const Color& s = RenderSettings::skyColor;
    const Color& f = RenderSettings::fogColor;
    glUniform3f(p->Loc("u_skyColor"), s.r, s.g, s.b);
    glUniform3f(p->Loc("u_fogColor"), f.r, f.g, f.b);
    glUniform1f(p->Loc("u_fogOn"), RenderSettings::fog ? 1.0f : 0.0f);
    const Color& hz = RenderSettings::skyHorizon;
    glUniform4f(p->Loc("u_horizon"), hz.r, hz.g, hz.b, std::clamp(hz.a, 0.0f, 1.0f));
    // Without a sun: one straight overhead, no colour of its own.
    Vec3 sd = lights.hasSun ? lights.sunDirection : Vec3(0, -1, 0);
    Color sc = lights.hasSun ? lights.sunColor : Color(0.0f, 0.0f, 0.0f, 1.0f);
    glUniform3f(p->Loc("u_sunDir"), sd.x, sd.y, sd.z);
    glUniform3f(p->Loc("u_sunColor"), sc.r, sc.g, sc.b);
    glUniform1f(p->Loc("u_time"), float(frameCount_ % 1000000) / 60.0f);
    if (!clouds_)
      clouds_ = cloudsReady_.valid() ? cloudsReady_.get() : Assets::Load<Texture2D>("texture:ground_detail");
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureId(clouds_));
    glUniform1i(p->Loc("u_clouds"), 0);
    // On the far plane: it passes only where the depth is still clear.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, dome ? 3 * kSkyDomeSegments : 3);
    glDepthMask(GL_TRUE);
  }

  // What every draw of one camera pass shares: its view, its lights, the scene's fog and ambient.
  void SetViewUniforms(Program& p, const Mat4& view, const Mat4& viewProj, Vec3 eye, const LightSet& lights) {
    glUniformMatrix4fv(p.Loc("u_view"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(p.Loc("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(p.Loc("u_cameraPos"), eye.x, eye.y, eye.z);
    const Color& fc = RenderSettings::fogColor;
    glUniform3f(p.Loc("u_fogColor"), fc.r, fc.g, fc.b);
    glUniform1f(p.Loc("u_fogDensity"), RenderSettings::fog ? std::max(0.0f, RenderSettings::fogDensity) : 0.0f);
    const Color& am = RenderSettings::ambientLight;
    glUniform3f(p.Loc("u_ambient"), am.r, am.g, am.b);
    glUniform3f(p.Loc("u_sunDir"), lights.sunDirection.x, lights.sunDirection.y, lights.sunDirection.z);
    glUniform3f(p.Loc("u_sunColor"), lights.sunColor.r, lights.sunColor.g, lights.sunColor.b);
    glUniform1i(p.Loc("u_pointCount"), lights.pointCount);
    if (lights.pointCount > 0) {
      float pos[kMaxPointLights * 3], col[kMaxPointLights * 3];
      for (int i = 0; i < kMaxPointLights; ++i) {
        pos[i * 3] = lights.pointPosition[i].x, pos[i * 3 + 1] = lights.pointPosition[i].y,
                pos[i * 3 + 2] = lights.pointPosition[i].z;
        col[i * 3] = lights.pointColor[i].r, col[i * 3 + 1] = lights.pointColor[i].g,
                col[i * 3 + 2] = lights.pointColor[i].b;
      }
      glUniform3fv(p.Loc("u_pointPos"), kMaxPointLights, pos);
      glUniform3fv(p.Loc("u_pointColor"), kMaxPointLights, col);
      glUniform1fv(p.Loc("u_pointRange"), kMaxPointLights, lights.pointRange);
    }
    p.viewPass = viewPass_;
  }

  void DrawOne(const DrawItem& item, const Mat4& view, const Mat4& viewProj, Vec3 eye, const LightSet& lights,
               RenderStats& stats) {
    const Material& mat = *item.material;
    Program* p = ReceiverProgram(mat, item.worldBounds, item.ground, lights);
    if (!p) return;
    GpuMesh* g = MeshFor(item.mesh);
    if (!g || g->indexCount == 0) return;
    if (item.ground && p->receivesShadow) ++stats.groundShadowDraws;
    glUseProgram(p->id);
    glUniformMatrix4fv(p->Loc("u_model"), 1, GL_FALSE, glm::value_ptr(item.model));
    glUniform4f(p->Loc("u_instanceTint"), item.tint.r, item.tint.g, item.tint.b, item.tint.a);
    glUniform1i(p->Loc("u_additive"), mat.blend() == BlendMode::Additive ? 1 : 0);
    // The camera's values once a pass: a software renderer pays for each uniform call.
    if (p->viewPass != viewPass_) SetViewUniforms(*p, view, viewProj, eye, lights);
    BindPassInputs(*p);
    // Material parameters: uploaded again only when another material or a newer version arrives.
    bool upload = p->lastMaterial != &mat || p->lastVersion != mat.version();
    if (upload) ++stats.materialUploads;
    int unit = 0;
    for (const auto& [name, param] : mat.parameters()) {
      GLint loc = p->Loc(name);
      if (loc < 0) continue;
      if (auto* tex = std::get_if<std::shared_ptr<Texture>>(&param)) {
        GLuint id = TextureId(*tex);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(dynamic_cast<const Texture3D*>(tex->get()) ? GL_TEXTURE_3D : GL_TEXTURE_2D, id);
        if (upload) glUniform1i(loc, unit);
        ++unit;
        continue;
      }
      if (!upload) continue;
      if (auto* f = std::get_if<float>(&param)) glUniform1f(loc, *f);
      else if (auto* v = std::get_if<Vec4>(&param)) {
        // Vectors may back vec2/vec3/vec4 uniforms.
        GLint size = 0;
        GLenum type = 0;
        (void)size;
        UniformType(p, name, type);
        if (type == GL_FLOAT_VEC2) glUniform2f(loc, v->x, v->y);
        else if (type == GL_FLOAT_VEC3) glUniform3f(loc, v->x, v->y, v->z);
        else glUniform4f(loc, v->x, v->y, v->z, v->w);
      } else if (auto* m = std::get_if<Mat4>(&param)) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(*m));
    }
    p->lastMaterial = &mat;
    p->lastVersion = mat.version();
    glActiveTexture(GL_TEXTURE0);

    switch (mat.blend()) {
      case BlendMode::Opaque: glDisable(GL_BLEND); break;
      case BlendMode::Alpha:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
    glDepthMask(mat.depthWrite ? GL_TRUE : GL_FALSE);
    if (mat.cullBackFaces) glEnable(GL_CULL_FACE), glCullFace(GL_BACK);
    else glDisable(GL_CULL_FACE);
    // A mirroring model matrix turns the triangles' winding over.
    glFrontFace(glm::determinant(glm::mat3(item.model)) < 0 ? GL_CCW : GL_CW);
    DrawRange(*g, item, stats);
  }

  // ---- the scene behind the later queues ----
  // For a depth-buffer value d: eye depth = 1 / (z * d + w), with x = 1 - f / n, y = f / n,
  // z = x / f, w = y / f; near and far read back from the projection itself.
  static Vec4 ZBufferParams(const Mat4& proj) {
    float a = proj[2][2], b = proj[3][2];
    float n = -b / (a + 1), f = -b / (a - 1);
    if (!(n > 0) || !(f > n)) return {0, 0, 0, 1};
    float x = 1 - f / n, y = f / n;
    return {x, y, x / f, y / f};
  }

  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
  };

  // Pixels an item may cover: the screen rectangle of its bounds grown by a tenth, since boards
  // that face the eye reach a little past their box seen face on (by 5 % far away). The whole
  // viewport when a corner is at or behind the near plane.
  static Rect ScreenRect(const DrawItem& item, const Mat4& viewProj, const Rect& vp) {
    Vec3 c = item.worldBounds.center, e = item.worldBounds.extents * 1.1f + Vec3(1e-3f);
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    for (int k = 0; k < 8; ++k) {
      Vec3 corner = c + Vec3(k & 1 ? e.x : -e.x, k & 2 ? e.y : -e.y, k & 4 ? e.z : -e.z);
      Vec4 clip = viewProj * Vec4(corner, 1);
      if (clip.w <= 1e-4f || clip.z < -clip.w) return vp;
      x0 = std::min(x0, clip.x / clip.w), x1 = std::max(x1, clip.x / clip.w);
      y0 = std::min(y0, clip.y / clip.w), y1 = std::max(y1, clip.y / clip.w);
    }
    x0 = std::max(x0, -1.0f), y0 = std::max(y0, -1.0f), x1 = std::min(x1, 1.0f), y1 = std::min(y1, 1.0f);
    if (x1 <= x0 || y1 <= y0) return {};
    Rect out;
    out.x = vp.x + int(std::floor((x0 * 0.5f + 0.5f) * vp.w)) - 1;
    out.y = vp.y + int(std::floor((y0 * 0.5f + 0.5f) * vp.h)) - 1;
    out.w = vp.x + int(std::ceil((x1 * 0.5f + 0.5f) * vp.w)) + 1 - out.x;
    out.h = vp.y + int(std::ceil((y1 * 0.5f + 0.5f) * vp.h)) + 1 - out.y;
    return Clip(out, vp);
  }
  static bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  }
  // Merges rectangles (each grown by `margin` for the test) until none overlap, so that passes
  // over them touch each pixel once and skip the gaps a single union would cover.
  static std::vector<Rect> Clusters(std::vector<Rect> rects, int margin) {
    auto grow = [&](const Rect& r) { return Rect{r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin}; };
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t a = 0; a < rects.size() && !merged; ++a)
        for (size_t b = a + 1; b < rects.size() && !merged; ++b)
          if (Overlap(grow(rects[a]), grow(rects[b]))) {
            rects[a] = Union(rects[a], rects[b]);
            rects.erase(rects.begin() + long(b));
            merged = true;
          }
    }
    return rects;
  }
  static Rect Clip(Rect a, const Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
  }
  static Rect Union(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
  }

  void BindPassInputs(Program& p) {
    GLint l;
    if ((l = p.Loc("_CameraDepthTexture")) >= 0) {
      glActiveTexture(GL_TEXTURE0 + kDepthUnit);
      glBindTexture(GL_TEXTURE_2D, pass_.depth ? pass_.depth : farDepth_);
      glUniform1i(l, kDepthUnit);
    }
    if ((l = p.Loc("_GrabTexture")) >= 0) {
      glActiveTexture(GL_TEXTURE0 + kGrabUnit);
      glBindTexture(GL_TEXTURE_2D, pass_.grab);
      glUniform1i(l, kGrabUnit);
    }
    if ((l = p.Loc("u_shadowMap")) >= 0) {
      glActiveTexture(GL_TEXTURE0 + kShadowUnit);
      glBindTexture(GL_TEXTURE_2D, shadowView_.enabled ? shadow_.texture() : shadow_.standIn());
      glUniform1i(l, kShadowUnit);
    }
    // Also for shaders that only fade against the map's circle without reading the map.
    if ((l = p.Loc("u_shadowMatrix")) >= 0)
      glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(shadowView_.lightViewProj));
    // x: on, y: one texel in map units, zw: the map's centre on the ground for the fade at its rim
    if ((l = p.Loc("u_shadowParams")) >= 0)
      glUniform4f(l, shadowView_.enabled ? 1.0f : 0.0f, 1.0f / float(std::max(1, shadow_.size())), shadowView_.centre.x,
                  shadowView_.centre.z);
    if ((l = p.Loc("u_shadowRadius")) >= 0) glUniform1f(l, shadowView_.radius);
    if ((l = p.Loc("_ZBufferParams")) >= 0)
      glUniform4f(l, pass_.zBuffer.x, pass_.zBuffer.y, pass_.zBuffer.z, pass_.zBuffer.w);
    if ((l = p.Loc("_ScreenParams")) >= 0)
      glUniform4f(l, pass_.screen.x, pass_.screen.y, pass_.screen.z, pass_.screen.w);
    if ((l = p.Loc("_ScreenShift")) >= 0) glUniform2f(l, pass_.shift.x, pass_.shift.y);
    glActiveTexture(GL_TEXTURE0);
  }

  SceneCopies& CopiesFor(int w, int h) {
    auto key = std::make_pair(w, h);
    if (!copies_.count(key) && copies_.size() >= 4) {
      // Many sizes in turn (a resizing window): start again rather than pile them up.
      for (auto& [k, c] : copies_) FreeTarget(c.depth), FreeTarget(c.grab), FreeTarget(c.reduced);
      copies_.clear();
    }
    return copies_[key];
  }

  static GLuint NewTexture(GLenum internal, GLenum format, GLenum type, int w, int h, GLenum filter) {
    GLuint id = 0;
    gl::GenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
  }

  // A target of textures: colour (linear) and / or depth (nearest; depth does not filter in ES).
  static void EnsureTextureTarget(Target& t, int w, int h, bool colour, bool depth) {
    if (t.fbo && t.w == w && t.h == h) return;
    FreeTarget(t);
    t.w = w, t.h = h;
    gl::GenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (colour) {
      t.color = NewTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h, GL_LINEAR);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    } else {
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
    }
    if (depth) {
      t.depthIsTexture = true;
      t.depth = NewTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, w, h, GL_NEAREST);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Line("copy target " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
  }

  GLuint ColourOnly(Target& t) {
    if (!t.colourOnlyFbo) {
      gl::GenFramebuffers(1, &t.colourOnlyFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, t.colourOnlyFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    }
    return t.colourOnlyFbo;
  }

  // Blits keep to the scissor: only the camera's rectangle is copied.
  void CopyDepth(Target& from, SceneCopies& c, RenderStats& stats) {
    EnsureTextureTarget(c.depth, from.w, from.h, false, true);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.depth.fbo);
    glBlitFramebuffer(0, 0, from.w, from.h, 0, 0, from.w, from.h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, from.fbo);
    ++stats.depthCopies;
  }

  void CopyColour(Target& from, SceneCopies& c, const std::vector<Rect>& areas, RenderStats& stats) {
    EnsureTextureTarget(c.grab, from.w, from.h, true, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.grab.fbo);
    for (const Rect& r : areas) {
      int x1 = r.x + r.w, y1 = r.y + r.h;
      glBlitFramebuffer(r.x, r.y, x1, y1, r.x, r.y, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, from.fbo);
    ++stats.grabCopies;
  }

  void FullScreenTriangle() {
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  // The reduced effects pass: the flagged items at 1/factor of the target, over the nearest
  // full-resolution depth sample, then composited (premultiplied) with a depth-aware upsample.
  // `areas` (inside the viewport, not overlapping) hold every pixel the items may touch; the
  // clears, the depth and the composite keep to them.
  void DrawReduced(const Rect& viewRect, const std::vector<Rect>& areas,
                   const std::vector<std::pair<Rect, float>>& itemRects, Target& t, SceneCopies& c,
                   const std::vector<DrawItem>& items, size_t from, int factor, const Mat4& view, const Mat4& viewProj,
                   Vec3 eye, const LightSet& lights, RenderStats& stats) {
    const int rw = (t.w + factor - 1) / factor, rh = (t.h + factor - 1) / factor;
    if (c.factor != factor) FreeTarget(c.reduced), c.factor = factor;
    EnsureTextureTarget(c.reduced, rw + kRasterTile, rh + kRasterTile, true, true);
    auto shrink = [&](const Rect& r) {
      int x = r.x / factor, y = r.y / factor;
      return Rect{x, y, std::max(1, (r.x + r.w + factor - 1) / factor - x),
                  std::max(1, (r.y + r.h + factor - 1) / factor - y)};
    };
    const Rect lv = shrink(viewRect);
    // The pass moves within its target so that its items share out over the renderer's tiles.
    std::vector<PixelRect> work;
    for (const auto& [r, cost] : itemRects) {
      Rect l = Clip(shrink(r), lv);
      if (!l.empty()) work.push_back({l.x, l.y, l.w, l.h, cost});
    }
    c.shift = SpreadOverTiles(work, kRasterTile, kShiftStep);
    auto shifted = [&](Rect r) { return Rect{r.x + c.shift.x, r.y + c.shift.y, r.w, r.h}; };
    // Reduced texels cleared per area: the texels the area covers and one more all round, where
    // the composite's filter still reads.
    std::vector<Rect> cleared;
    Rect drawn;
    for (const Rect& r : areas.empty() ? std::vector<Rect>{viewRect} : areas) {
      Rect l = shrink(r);
      cleared.push_back(shifted(Clip({l.x - 1, l.y - 1, l.w + 2, l.h + 2}, lv)));
      drawn = Union(drawn, cleared.back());
    }

    const PassInputs full = pass_;
    glBindFramebuffer(GL_FRAMEBUFFER, c.reduced.fbo);
    glViewport(lv.x + c.shift.x, lv.y + c.shift.y, lv.w, lv.h);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    // Shaders that read the depth test against it themselves; only the others need a depth
    // attachment at this size.
    // Items that show the scene itself (a haze reads its colour) draw first: what they show lies
    // behind every effect, and the renderer switches programs once instead of at every item.
    bool needDepth = false;
    std::vector<size_t> sceneFirst, rest;
    for (size_t k = from; k < items.size(); ++k)
      if (items[k].material->reducedResolution && items[k].mesh && !items[k].mesh->indices.empty()) {
        Program* p = GetProgram(items[k].material->shader(), items[k].material->keywords());
        if (p && !p->readsDepth) needDepth = true;
        (p && p->readsGrab ? sceneFirst : rest).push_back(k);
      }
    Program* down = needDepth ? GetProgram("depth_downsample", {}) : nullptr;
    glDepthMask(GL_TRUE);
    for (const Rect& l : cleared) {
      glScissor(l.x, l.y, l.w, l.h);
      glClear(down ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The same coordinates as the full pass: uv = gl_FragCoord.xy * screen.zw in both. The scene's
    // own colour stands in for the copy distortions read: it is not drawn into here.
    pass_.grab = t.color;
    pass_.screen = {float(t.w) / float(factor), float(t.h) / float(factor), float(factor) / float(t.w),
                    float(factor) / float(t.h)};
    pass_.shift = {float(c.shift.x), float(c.shift.y)};
    if (down) {
      glUseProgram(down->id);
      BindPassInputs(*down);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glDepthFunc(GL_ALWAYS);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      for (const Rect& l : cleared) {
        glScissor(l.x, l.y, l.w, l.h);
        FullScreenTriangle();
      }
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthFunc(GL_LEQUAL);
    }
    // The blend modes already leave premultiplied colour over a clear target.
    glScissor(drawn.x, drawn.y, drawn.w, drawn.h);
    for (size_t k : sceneFirst) DrawOne(items[k], view, viewProj, eye, lights, stats);
    // The renderer waited for the opaque scene at the first of these and has nothing queued:
    // handing it the items so far lets it shade them while the rest are set up.
    if (!sceneFirst.empty() && !rest.empty()) glFlush();
    for (size_t k : rest) DrawOne(items[k], view, viewProj, eye, lights, stats);
    ++stats.reducedPasses;
    pass_ = full;
    glViewport(viewRect.x, viewRect.y, viewRect.w, viewRect.h);
    glScissor(viewRect.x, viewRect.y, viewRect.w, viewRect.h);
  }

  // Puts the reduced pass over the target, each area on its own.
  void CompositeReduced(const Rect& viewRect, const std::vector<Rect>& areas, Target& t, SceneCopies& c, int factor) {
    const int rw = c.reduced.w, rh = c.reduced.h;
    glBindFramebuffer(GL_FRAMEBUFFER, t.depthIsTexture && pass_.depth == t.depth ? ColourOnly(t) : t.fbo);
    Program* comp = GetProgram("reduced_composite", {});
    if (comp) {
      glUseProgram(comp->id);
      BindPassInputs(*comp);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, c.reduced.color);
      glUniform1i(comp->Loc("_ReducedColor"), 0);
      glUniform4f(comp->Loc("_ReducedSize"), float(rw), float(rh), 1.0f / float(rw), 1.0f / float(rh));
      glUniform2f(comp->Loc("_ReducedUvScale"), float(t.w) / float(factor) / float(rw),
                  float(t.h) / float(factor) / float(rh));
      glUniform2f(comp->Loc("_ReducedUvShift"), float(c.shift.x) / float(rw), float(c.shift.y) / float(rh));
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Each area's filter taps stay inside its cleared texels.
      for (const Rect& r : areas.empty() ? std::vector<Rect>{viewRect} : areas) {
        glScissor(r.x, r.y, r.w, r.h);
        FullScreenTriangle();
      }
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    }
    glScissor(viewRect.x, viewRect.y, viewRect.w, viewRect.h);
  }

  void UniformType(Program* p, const std::string& name, GLenum& type) {
    auto it = uniformTypes_.find({p->id, name});
    if (it != uniformTypes_.end()) {
      type = it->second;
      return;
    }
    GLint count = 0;
    glGetProgramiv(p->id, GL_ACTIVE_UNIFORMS, &count);
    type = GL_FLOAT_VEC4;
    for (GLint i = 0; i < count; ++i) {
      char buf[128];
      GLsizei len = 0;
      GLint size = 0;
      GLenum t = 0;
      glGetActiveUniform(p->id, GLuint(i), sizeof buf, &len, &size, &t, buf);
      if (name == std::string(buf, size_t(len))) type = t;
    }
    uniformTypes_[{p->id, name}] = type;
  }

  GlBackendOptions opt_;
  bool floatTargets_ = true;  // half-float colour can be drawn into
  bool postFrame_ = false;    // this frame's scene goes through the post-processing
  PostProcess post_;
  std::map<std::string, Program> programs_;
  std::map<std::pair<GLuint, std::string>, GLenum> uniformTypes_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  std::unordered_map<const Texture2D*, std::pair<std::weak_ptr<Texture2D>, Target>> cameraTargets_;
  Target scene_, final_;
  // The framebuffer this frame's image and UI go to (0: the window's own).
  struct Output {
    GLuint fbo = 0;
    int w = 0, h = 0;
    bool set = false;
  } output_;
  std::map<std::pair<int, int>, SceneCopies> copies_;
  PassInputs pass_;
  ShadowPass shadow_;
  ShadowView shadowView_;
  std::vector<LightBounds> casterBoxes_;  // what drew into this frame's map, in its clip space
  std::shared_ptr<Texture2D> clouds_;
  std::future<std::shared_ptr<Texture2D>> cloudsReady_;
  uint64_t frameCount_ = 0;
  uint64_t viewPass_ = 0;  // counts the camera passes; programs compare it with their own
  std::unique_ptr<startup::Phase> firstFrameStep_;
  GLuint uiVao_ = 0, uiVbo_ = 0, emptyVao_ = 0, farDepth_ = 0;
  std::vector<float> uiVertices_;  // this frame's UI corners, kept for their capacity
  int outW_ = 1, outH_ = 1, sceneW_ = 1, sceneH_ = 1;
  bool sceneDrawn_ = false, reportedError_ = false;
  RenderStats* stats_ = nullptr;
  // Pass timing (benchmarks): the GPU is waited for whenever the pass changes.
  bool timing_ = false;
  RenderPass timedPass_ = RenderPass::Opaque;
  std::chrono::steady_clock::time_point passMark_;
  std::clock_t cpuMark_ = 0;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateGlBackend(const GlBackendOptions& options, std::string& error) {
  auto b = std::make_unique<GlBackend>(options);
  if (!b->Init(error)) return nullptr;
  return b;
}

}  // namespace engine
