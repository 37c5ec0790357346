#include <gtest/gtest.h>

#include <map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

using namespace engine;

namespace {

// Counts before-rendering callbacks per camera.
class RenderProbe : public Component {
 public:
  std::vector<std::string> calls;

 protected:
  void OnBeforeRender(Camera& cam) override { calls.push_back(cam.object().name); }
};

struct HeadlessScene {
  Engine engine;
  RenderSystem* render = nullptr;
  HeadlessScene() {
    std::string err;
    DisplayOptions o;
    o.mode = DisplayMode::Headless;
    EXPECT_TRUE(AddDisplaySystems(engine, o, err)) << err;
    render = engine.system<RenderSystem>();
  }
  Camera* AddCamera(const char* name, Vec3 pos, float depth) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(pos);
    auto* c = o->AddComponent<Camera>();
    c->depth = depth;
    return c;
  }
  RenderProbe* AddBox(const char* name, Vec3 pos) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(pos);
    o->AddComponent<MeshRenderer>()->mesh = MakeCube();
    return o->AddComponent<RenderProbe>();
  }
};

TEST(HeadlessRender, BeforeRenderRunsOncePerCameraPerFrameForVisibleRenderers) {
  HeadlessScene s;
  ASSERT_TRUE(s.render);
  EXPECT_FALSE(s.render->hasGpu());
  s.AddCamera("Back", {0, 0, 0}, 1);
  Camera* front = s.AddCamera("Front", {0, 0, 0}, 0);
  RenderProbe* ahead = s.AddBox("Ahead", {0, 0, 10});  // +Z is forward
  RenderProbe* behind = s.AddBox("Behind", {0, 0, -10});
  RenderProbe* far = s.AddBox("Far", {0, 0, 5000});  // beyond the far clip

  s.engine.RunFrame();
  s.engine.RunFrame();
  EXPECT_EQ(ahead->calls, (std::vector<std::string>{"Front", "Back", "Front", "Back"}));  // depth order
  EXPECT_TRUE(behind->calls.empty());
  EXPECT_TRUE(far->calls.empty());
  EXPECT_EQ(s.render->stats().cameras, 2);
  EXPECT_EQ(s.render->stats().visibleRenderers, 2);

  // A disabled camera renders nothing; a turned camera sees the other box.
  front->SetEnabled(false);
  front->transform().SetEulerAngles({0, 180, 0});
  ahead->calls.clear();
  s.engine.RunFrame();
  EXPECT_EQ(ahead->calls, (std::vector<std::string>{"Back"}));
  front->SetEnabled(true);
  s.engine.RunFrame();
  EXPECT_EQ(behind->calls, (std::vector<std::string>{"Front"}));
}

TEST(HeadlessRender, CullingMaskAndInactiveRenderers) {
  HeadlessScene s;
  Camera* cam = s.AddCamera("Cam", {0, 0, 0}, 0);
  RenderProbe* box = s.AddBox("Box", {0, 0, 10});
  box->object().SetLayer(5);
  cam->layerMask = ~(1u << 5);
  s.engine.RunFrame();
  EXPECT_TRUE(box->calls.empty());
  cam->layerMask = 0xFFFFFFFFu;
  box->GetComponent<MeshRenderer>()->SetEnabled(false);
  s.engine.RunFrame();
  EXPECT_TRUE(box->calls.empty());
  box->GetComponent<MeshRenderer>()->SetEnabled(true);
  s.engine.RunFrame();
  EXPECT_EQ(box->calls.size(), 1u);
  EXPECT_TRUE(box->GetComponent<MeshRenderer>()->isVisible());
}

// World bounds are kept between frames: a moved parent, new local bounds or a mesh given new
// bounds must each move what the camera culls by.
TEST(HeadlessRender, CullingFollowsMovedParentsAndChangedBounds) {
  HeadlessScene s;
  s.AddCamera("Cam", {0, 0, 0}, 0);
  SceneObject* rig = s.engine.CreateObject("Rig");
  RenderProbe* box = s.AddBox("Box", {0, 0, 0});
  box->object().transform().SetParent(&rig->transform(), false);
  box->object().transform().SetLocalPosition({0, 0, -10});  // behind the camera
  auto* r = box->GetComponent<MeshRenderer>();
  auto seen = [&] {
    box->calls.clear();
    s.engine.RunFrame();
    return !box->calls.empty();
  };
  EXPECT_FALSE(seen());
  rig->transform().SetPosition({0, 0, 20});  // the parent carries it in front
  EXPECT_TRUE(seen());
  EXPECT_NEAR(r->worldBounds().center.z, 10, 1e-4);
  r->localBounds = Bounds{{0, 0, -30}, {1, 1, 1}};  // drawn far behind its pivot
  EXPECT_FALSE(seen());
  r->localBounds.reset();
  EXPECT_TRUE(seen());
  r->mesh->SetBounds(Bounds{{0, 0, -40}, {1, 1, 1}});
  EXPECT_FALSE(seen());
}

TEST(HeadlessRender, NoScreenshotWithoutRenderer) {
  HeadlessScene s;
  std::string err;
  EXPECT_FALSE(s.render->RequestScreenshot("x.png", err));
  EXPECT_TRUE(err.empty());
}

// A blob standing in for the sun's shadow is drawn only where the quality level has no shadow map.
TEST(HeadlessRender, ShadowStandInsDrawOnlyWithoutAShadowMap) {
  std::string err;
  ASSERT_TRUE(Quality::Load(err)) << err;
  int saved = Quality::level();
  HeadlessScene s;
  Camera* cam = s.AddCamera("Cam", {0, 0, -5}, 0);
  s.AddBox("Blob", {0, 0, 0});
  auto* blob = s.engine.FindObjectOfType<MeshRenderer>();
  ASSERT_TRUE(blob);
  blob->shadowStandIn = true;
  Frustum f = cam->frustum(16.0f / 9.0f);
  for (int level = 0; level < int(Quality::levels().size()); ++level) {
    Quality::SetLevel(level);
    std::vector<DrawItem> items;
    blob->CollectDraws(*cam, f, items);
    EXPECT_EQ(items.size(), Quality::current().shadows ? 0u : 1u) << Quality::current().name;
  }
  Quality::SetLevel(saved);
}

TEST(Camera, LeftHandedViewLooksAlongPlusZ) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Cam");
  auto* c = o->AddComponent<Camera>();
  c->pixelWidth = 1600, c->pixelHeight = 900;
  Vec3 p = c->WorldToViewportPoint({0, 0, 10});
  EXPECT_NEAR(p.x, 0.5f, 1e-4f);
  EXPECT_NEAR(p.y, 0.5f, 1e-4f);
  EXPECT_NEAR(p.z, 10, 1e-4f);
  EXPECT_GT(c->WorldToViewportPoint({1, 0, 10}).x, 0.5f);  // +X is right
  EXPECT_GT(c->WorldToViewportPoint({0, 1, 10}).y, 0.5f);  // +Y is up
  Frustum f = c->frustum(c->aspect());
  EXPECT_TRUE(f.Intersects({{0, 0, 10}, Vec3(0.5f)}));
  EXPECT_FALSE(f.Intersects({{0, 0, -10}, Vec3(0.5f)}));
  EXPECT_FALSE(f.Intersects({{100, 0, 10}, Vec3(0.5f)}));
}

TEST(Terrain, ChunksCullAndUseCoarserMeshesFarAway) {
  Engine engine;
  NoiseTerrainSettings ns;
  ns.samples = 129;
  ns.cellSize = 4;
  auto data = MakeNoiseTerrain(ns);
  SceneObject* t = engine.CreateObject("Terrain");
  auto* tr = t->AddComponent<TerrainRenderer>();
  tr->terrain = data;
  tr->chunkCells = 32;
  tr->lodDistance = 60;
  SceneObject* co = engine.CreateObject("Cam");
  co->transform().SetPosition({256, 60, -20});
  auto* cam = co->AddComponent<Camera>();
  std::vector<DrawItem> items;
  Frustum everything;
  for (auto& p : everything.planes) p = Vec4(0, 0, 0, 1);  // accepts all
  tr->CollectDraws(*cam, everything, items);
  EXPECT_EQ(tr->chunkCount(), 16u);
  EXPECT_EQ(items.size(), 16u);
  size_t full = size_t(128) * 128 * 2;
  EXPECT_LT(tr->lastTriangleCount(), full / 2);  // distant chunks are coarser (skirts included)
  items.clear();
  co->transform().SetPosition({256, 60, 256});  // the middle, looking along +Z
  tr->CollectDraws(*cam, cam->frustum(16.0f / 9.0f), items);
  EXPECT_LT(items.size(), 16u);  // chunks behind and beside the camera are skipped
  EXPECT_GT(items.size(), 0u);
}

// The ground draws after the other solid things, nearest chunk first, and chunks wholly beyond
// the quality's detail distance take the material's cheaper variant, which follows the material.
TEST(Terrain, DrawsFrontToBackWithTheFarVariantBeyondTheDetail) {
  Engine engine;
  NoiseTerrainSettings ns;
  ns.samples = 129;
  ns.cellSize = 4;
  SceneObject* t = engine.CreateObject("Terrain");
  auto* tr = t->AddComponent<TerrainRenderer>();
  tr->terrain = MakeNoiseTerrain(ns);
  tr->chunkCells = 32;
  tr->material = std::make_shared<Material>("terrain");
  tr->material->SetColor("lowColor", Color{0.2f, 0.5f, 0.2f, 1});
  SceneObject* co = engine.CreateObject("Cam");
  co->transform().SetPosition({300, 40, 20});
  auto* cam = co->AddComponent<Camera>();
  Frustum everything;
  for (auto& p : everything.planes) p = Vec4(0, 0, 0, 1);
  const float detail = Quality::current().terrainDetailDistance;
  // In a corner, above the middle, far outside: the far share changes, the rules do not.
  for (Vec3 eye : {Vec3{20, 40, 20}, Vec3{256, 30, 256}, Vec3{2000, 60, 256}}) {
    co->transform().SetPosition(eye);
    std::vector<DrawItem> items;
    tr->CollectDraws(*cam, everything, items);
    ASSERT_EQ(items.size(), 16u);
    float last = -1;
    size_t far = 0;
    for (const DrawItem& d : items) {
      Vec3 gap = glm::max(glm::abs(eye - d.worldBounds.center) - d.worldBounds.extents, Vec3(0));
      float depth = glm::length(gap);
      EXPECT_GE(depth, last);
      last = depth;
      EXPECT_GT(d.material->renderQueue(), kQueueOpaque) << "after the other solid things";
      EXPECT_LT(d.material->renderQueue(), kQueueAfterOpaque);
      bool isFar = d.material->IsKeywordEnabled("FAR");
      EXPECT_EQ(isFar, depth >= detail) << "chunk at " << depth << " m, detail to " << detail << " m";
      far += isFar;
      EXPECT_EQ(d.material->GetColor("lowColor").g, tr->material->GetColor("lowColor").g);
      EXPECT_NEAR(d.material->GetVector("detailFade").y, detail, 1e-4f);
    }
    EXPECT_EQ(far, tr->lastFarChunkCount());
    if (eye.x == 2000) {
      EXPECT_EQ(far, 16u);
    }
    if (eye.x == 256) {
      EXPECT_LT(far, 16u);
    }
    // A change to the material reaches the far copy on the next frame.
    tr->material->SetColor("lowColor", Color{0.1f, eye.x / 4000, 0.1f, 1});
  }
}

// Levels without the fine detail draw the near ground with the far material plus its grain, a copy
// that follows the ground's material like the far one; the far chunks are the same at every level.
TEST(Terrain, NearGroundOfTheCheapLevelsTakesTheGrainVariant) {
  std::string err;
  ASSERT_TRUE(Quality::Load(err)) << err;
  const int saved = Quality::level();
  Engine engine;
  NoiseTerrainSettings ns;
  ns.samples = 129;
  ns.cellSize = 4;
  auto* tr = engine.CreateObject("Terrain")->AddComponent<TerrainRenderer>();
  tr->terrain = MakeNoiseTerrain(ns);
  tr->material = std::make_shared<Material>("terrain");
  SceneObject* co = engine.CreateObject("Cam");
  co->transform().SetPosition({20, 40, 20});
  auto* cam = co->AddComponent<Camera>();
  Frustum everything;
  for (auto& p : everything.planes) p = Vec4(0, 0, 0, 1);
  bool sawFine = false, sawGrain = false;
  for (int level = 0; level < int(Quality::levels().size()); ++level) {
    Quality::SetLevel(level);
    const QualityLevel& q = Quality::current();
    tr->material->SetColor("lowColor", Color{0.1f, 0.05f * float(level), 0.1f, 1});
    std::vector<DrawItem> items;
    tr->CollectDraws(*cam, everything, items);
    ASSERT_FALSE(items.empty());
    const DrawItem& nearest = items.front();
    ASSERT_LT(
        glm::length(glm::max(
            glm::abs(co->transform().position() - nearest.worldBounds.center) - nearest.worldBounds.extents, Vec3(0))),
        q.terrainDetailDistance);
    EXPECT_EQ(nearest.material->IsKeywordEnabled("GRAIN"), !q.terrainFineDetail) << q.name;
    EXPECT_EQ(nearest.material->IsKeywordEnabled("FAR"), !q.terrainFineDetail) << q.name;
    EXPECT_FLOAT_EQ(nearest.material->GetColor("lowColor").g, 0.05f * float(level)) << q.name;
    for (const DrawItem& d : items) {
      if (d.material != nearest.material) {
        EXPECT_FALSE(d.material->IsKeywordEnabled("GRAIN")) << q.name;
      }
    }
    (q.terrainFineDetail ? sawFine : sawGrain) = true;
  }
  EXPECT_TRUE(sawFine && sawGrain) << "the shipped levels offer both grounds";
  // A ground with another shader has no variants: every level draws it with its own material.
  tr->material = std::make_shared<Material>("lit");
  for (int level = 0; level < int(Quality::levels().size()); ++level) {
    Quality::SetLevel(level);
    std::vector<DrawItem> items;
    tr->CollectDraws(*cam, everything, items);
    ASSERT_FALSE(items.empty());
    for (const DrawItem& d : items) EXPECT_EQ(d.material, tr->material) << Quality::current().name;
  }
  Quality::SetLevel(saved);
}

// Neighbouring chunks at any two levels of detail meet without a gap: along each shared edge,
// the higher chunk's skirt reaches down at least to the lower one's surface. Rough ground, so
// the coarse edges stray far from the fine ones.
TEST(Terrain, ChunksOfAnyTwoLevelsMeetWithoutGaps) {
  Engine engine;
  NoiseTerrainSettings ns;
  ns.samples = 65;  // two by two chunks of 32 cells
  ns.cellSize = 2;
  ns.height = 40;
  ns.featureSize = 12;
  auto* tr = engine.CreateObject("Terrain")->AddComponent<TerrainRenderer>();
  tr->terrain = MakeNoiseTerrain(ns);
  tr->chunkCells = 32;
  SceneObject* co = engine.CreateObject("Cam");
  co->transform().SetPosition({64, 80, -40});
  auto* cam = co->AddComponent<Camera>();
  std::vector<DrawItem> items;
  Frustum everything;
  for (auto& p : everything.planes) p = Vec4(0, 0, 0, 1);
  tr->CollectDraws(*cam, everything, items);
  ASSERT_EQ(tr->chunkCount(), 4u);
  // The surface and the skirt's foot along one edge line, at every sample of it.
  struct Profile {
    std::vector<float> top, foot;
  };
  auto profile = [&](size_t chunk, int lod, bool alongZ, float line) {
    // The edge's own skirt: the triangles wholly on the line (the other edges' skirts only touch
    // it at the corners).
    const Mesh& mesh = *tr->chunkMesh(chunk, lod);
    auto onLine = [&](uint32_t i) {
      return std::abs((alongZ ? mesh.vertices[i].x : mesh.vertices[i].z) - line) < 1e-3f;
    };
    std::map<int, std::pair<float, float>> at;  // sample index: highest and lowest vertex there
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      if (!onLine(mesh.indices[t]) || !onLine(mesh.indices[t + 1]) || !onLine(mesh.indices[t + 2])) continue;
      for (size_t c = 0; c < 3; ++c) {
        const Vec3& v = mesh.vertices[mesh.indices[t + c]];
        int k = int(std::lround((alongZ ? v.z : v.x) / ns.cellSize));
        auto it = at.try_emplace(k, v.y, v.y).first;
        it->second = {std::max(it->second.first, v.y), std::min(it->second.second, v.y)};
      }
    }
    const int origin = at.begin()->first;
    Profile p;
    EXPECT_EQ(at.rbegin()->first - origin, 32);
    for (int m = origin; m <= origin + 32; ++m) {
      auto hi = at.lower_bound(m);
      auto lo = hi->first == m ? hi : std::prev(hi);
      float f = hi == lo ? 0.0f : float(m - lo->first) / float(hi->first - lo->first);
      p.top.push_back(glm::mix(lo->second.first, hi->second.first, f));
      p.foot.push_back(glm::mix(lo->second.second, hi->second.second, f));
    }
    return p;
  };
  const float mid = 32 * ns.cellSize;
  // Chunk pairs across the line x = mid (0|1, 2|3) and across z = mid (0|2, 1|3).
  struct Seam {
    size_t a, b;
    bool alongZ;
  };
  for (Seam s : {Seam{0, 1, true}, Seam{2, 3, true}, Seam{0, 2, false}, Seam{1, 3, false}})
    for (int la = 0; la < TerrainRenderer::kLods; ++la)
      for (int lb = 0; lb < TerrainRenderer::kLods; ++lb) {
        Profile pa = profile(s.a, la, s.alongZ, mid), pb = profile(s.b, lb, s.alongZ, mid);
        for (int m = 0; m <= 32; ++m) {
          bool aHigher = pa.top[size_t(m)] >= pb.top[size_t(m)];
          float foot = aHigher ? pa.foot[size_t(m)] : pb.foot[size_t(m)];
          float lower = aHigher ? pb.top[size_t(m)] : pa.top[size_t(m)];
          ASSERT_LE(foot, lower + 1e-3f) << "chunks " << s.a << "/" << s.b << " at levels " << la << "/" << lb
                                         << ", sample " << m;
        }
      }
}

TEST(Primitives, WindingIsClockwiseFromOutside) {
  for (auto mesh : {MakeCube(), MakeSphere(), MakeCylinder(), MakePlane()}) {
    ASSERT_EQ(mesh->indices.size() % 3, 0u) << mesh->name;
    Vec3 c = mesh->bounds().center;
    int outward = 0, total = 0;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      Vec3 a = mesh->vertices[mesh->indices[i]], b = mesh->vertices[mesh->indices[i + 1]],
           d = mesh->vertices[mesh->indices[i + 2]];
      Vec3 n = glm::cross(b - a, d - a);
      Vec3 mid = (a + b + d) / 3.0f;
      Vec3 away = mesh->name == "Plane" ? Vec3(0, 1, 0) : mid - c;
      outward += glm::dot(n, away) > 0;
      ++total;
    }
    EXPECT_EQ(outward, total) << mesh->name;
  }
}

}  // namespace

namespace {

TEST(DemoScene, LoadsHeadlessWithoutWarningsAndDrivesTheUi) {
  HeadlessScene s;
  Log::SetCapture(true);
  Log::TakeCaptured();
  std::string err;
  ASSERT_TRUE(s.engine.LoadSceneFile("scenes/demo.json", 2, &err)) << err;
  for (int i = 0; i < 10; ++i) s.engine.RunFrame();
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_TRUE(log.empty()) << log;
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_NEAR(RenderSettings::fogDensity, 0.012f, 1e-6f);
  EXPECT_EQ(s.render->stats().cameras, 1);
  EXPECT_GE(s.render->stats().visibleRenderers, 8);  // terrain, boxes, fountain, spray, skid marks

  auto* spray = s.engine.FindByPath("Fountain/Spray")->GetComponent<ParticleSystem>();
  ASSERT_TRUE(spray);
  EXPECT_TRUE(spray->isPlaying());
  int before = spray->particleCount();
  auto* play = s.engine.FindByPath("Canvas/Play Button")->GetComponent<Button>();
  ASSERT_TRUE(play);
  play->ScriptClick();  // bound to the spray's Emit(80)
  EXPECT_EQ(spray->particleCount(), std::min(before + 80, spray->effectiveMaxParticles()));
  auto* garage = s.engine.FindByPath("Canvas/Garage Button")->GetComponent<Button>();
  EXPECT_EQ(garage->RefusalReason(), "not interactable");
  auto* slider = s.engine.FindByPath("Canvas/Panel/Quality Slider")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 3);
  EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.5f);
  for (auto* skids : s.engine.FindObjectsOfType<SkidStrip>()) EXPECT_GT(skids->segmentCount(), 30);
}

}  // namespace
