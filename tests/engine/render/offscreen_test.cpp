#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "support/screenshot_picture.h"

using namespace engine;

namespace {

struct Image8 : Picture {
  // Mean colour of a region given in fractions of the image (y from the top).
  Color Mean(float x0, float y0, float x1, float y1) const {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = int(y0 * h); y < int(y1 * h); ++y)
      for (int x = int(x0 * w); x < int(x1 * w); ++x) {
        Color c = At(x, y);
        r += c.r, g += c.g, b += c.b, ++n;
      }
    return n ? Color(float(r / n), float(g / n), float(b / n)) : Color();
  }
};

float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

class OffscreenDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    RenderSettings::Reset();
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = 640, o.height = 360;
    ASSERT_TRUE(AddDisplaySystems(engine, o, err)) << err;
    ASSERT_TRUE(engine.LoadSceneFile("scenes/demo.json", 2, &err)) << err;
    for (int i = 0; i < 30; ++i) engine.RunFrame();
  }

  Image8 Shot(const std::string& name) { return {ShootPicture(engine, name)}; }

  Engine engine;
};

TEST_F(OffscreenDemo, FogOwnsTheDistanceAndTheCanvasTextShows) {
  Image8 a = Shot("demo_offscreen.png");
  ASSERT_EQ(a.w, 640);
  ASSERT_EQ(a.h, 360);
  Color fog = RenderSettings::fogColor;

  // The far edge of the terrain, over 400 m ahead (or a hill in front of it, still 150 m off).
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  Vec3 v = cam->WorldToViewportPoint({180, 15, 500});
  ASSERT_GT(v.z, 400);
  float fx = v.x, fy = 1 - v.y;  // image rows run from the top
  Color far = a.Mean(fx - 0.05f, fy - 0.01f, fx + 0.05f, fy + 0.01f);
  EXPECT_LT(Distance(far, fog), 0.06f) << far.r << " " << far.g << " " << far.b;
  // The ground near the camera keeps its own colour.
  Color near = a.Mean(0.02f, 0.80f, 0.2f, 0.95f);
  EXPECT_GT(Distance(near, fog), 0.15f) << near.r << " " << near.g << " " << near.b;
  // Overhead is sky, not fog.
  Color top = a.Mean(0.6f, 0.0f, 0.62f, 0.02f);
  EXPECT_LT(Distance(top, RenderSettings::skyColor), 0.08f);

  // Without fog the same distant band turns to terrain colours.
  RenderSettings::fog = false;
  Image8 clear = Shot("demo_offscreen_nofog.png");
  EXPECT_GT(Distance(clear.Mean(fx - 0.05f, fy - 0.01f, fx + 0.05f, fy + 0.01f), far), 0.05f);
  RenderSettings::fog = true;

  // The title: its pixels change when its text is cleared.
  SceneObject* title = engine.FindByPath("Canvas/Title");
  ASSERT_TRUE(title);
  Image8 with = Shot("demo_offscreen.png");
  title->GetComponent<Text>()->text.clear();
  Image8 without = Shot("demo_offscreen_notext.png");
  int changed = 0;
  for (int y = 0; y < int(0.12f * with.h); ++y)
    for (int x = 0; x < int(0.6f * with.w); ++x) changed += Distance(with.At(x, y), without.At(x, y)) > 0.3f;
  EXPECT_GT(changed, 800);
  // Outside the title nothing moved (fixed frame time, but particles do move: stay in the sky band).
  int elsewhere = 0;
  for (int y = int(0.15f * with.h); y < int(0.25f * with.h); ++y)
    for (int x = 0; x < int(0.3f * with.w); ++x) elsewhere += Distance(with.At(x, y), without.At(x, y)) > 0.3f;
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(OffscreenDemo, RendersWithoutGlErrors) {
  Log::SetCapture(true);
  Log::TakeCaptured();
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(log.find("OpenGL error"), std::string::npos) << log;
  EXPECT_EQ(log.find("shader"), std::string::npos) << log;
  const RenderStats& st = engine.system<RenderSystem>()->stats();
  // Static geometry went up once; now only the particle and skid meshes are rebuilt.
  EXPECT_LE(st.meshUploads, 3);
  EXPECT_EQ(st.textureUploads, 0);
  EXPECT_EQ(st.cameras, 1);
  EXPECT_GT(st.drawCalls, 8);
  EXPECT_GT(st.triangles, 1000u);
}

// The ground pays for the shadow lookup only on chunks where a caster's shadow can fall: with
// the boxes casting, some; with nothing casting, none, though the map is still drawn.
TEST_F(OffscreenDemo, GroundLooksUpTheShadowOnlyUnderACaster) {
  std::string err;
  ASSERT_TRUE(Quality::Load(err)) << err;
  const int saved = Quality::level();
  Quality::SetLevel(3);
  ASSERT_TRUE(Quality::current().shadows);
  auto* rs = engine.system<RenderSystem>();
  engine.RunFrame();
  ASSERT_TRUE(rs->drewShadowMap());
  const int under = rs->stats().groundShadowDraws;
  for (Renderer* r : engine.FindObjectsOfType<MeshRenderer>()) r->castShadows = false;
  engine.RunFrame();
  const int none = rs->stats().groundShadowDraws;
  const bool drew = rs->drewShadowMap();
  Quality::SetLevel(saved);
  EXPECT_GT(under, 0);
  EXPECT_TRUE(drew);
  EXPECT_EQ(none, 0);
}

}  // namespace
