#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/core/engine.h"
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

class GlBasics : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = 160, o.height = 90;
    ASSERT_TRUE(AddDisplaySystems(engine, o, err)) << err;
    RenderSettings::Reset();
    RenderSettings::fog = false;
    RenderSettings::ambientLight = Color::Black();
    SceneObject* co = engine.CreateObject("Cam");
    cam = co->AddComponent<Camera>();
    cam->clearFlags = ClearFlags::SolidColor;
    cam->clearColor = {0, 0, 1, 1};
  }
  void TearDown() override { RenderSettings::Reset(); }

  // RGB of one pixel (x, y from the top left) of the next frame.
  Vec3 Pixel(int x, int y) {
    // One file per test: ctest runs the tests of this program side by side.
    std::string path = std::string(OFFROAD_BINARY_DIR) + "/gl_basics_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png",
                err;
    EXPECT_TRUE(engine.system<RenderSystem>()->RequestScreenshot(path, err));
    engine.RunFrame();
    int w = 0, h = 0, n = 0;
    unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!d) return Vec3(-1);
    Vec3 c(d[(y * w + x) * 3] / 255.0f, d[(y * w + x) * 3 + 1] / 255.0f, d[(y * w + x) * 3 + 2] / 255.0f);
    stbi_image_free(d);
    return c;
  }

  Engine engine;
  Camera* cam = nullptr;
};

TEST_F(GlBasics, FrontFacesShowAndBackFacesAreCulled) {
  SceneObject* q = engine.CreateObject("Quad");
  q->transform().SetPosition({0, 0, 3});
  q->transform().SetLocalScale(Vec3(2));
  auto* r = q->AddComponent<MeshRenderer>();
  r->mesh = MakeQuad();
  r->materials = {Assets::Load<Material>("material:unlit")};
  r->color = {1, 0, 0, 1};
  EXPECT_NEAR(Pixel(80, 45).x, 1.0f, 0.02f);  // the quad faces the camera
  EXPECT_NEAR(Pixel(2, 2).z, 1.0f, 0.02f);    // the clear colour around it
  q->transform().SetEulerAngles({0, 180, 0});
  Vec3 c = Pixel(80, 45);
  EXPECT_NEAR(c.x, 0.0f, 0.02f);  // seen from behind: culled
  EXPECT_NEAR(c.z, 1.0f, 0.02f);
}

TEST_F(GlBasics, PointAndSunLightColourLitSurfaces) {
  SceneObject* q = engine.CreateObject("Wall");
  q->transform().SetPosition({0, 0, 4});
  q->transform().SetLocalScale(Vec3(4));
  auto* r = q->AddComponent<MeshRenderer>();
  r->mesh = MakeQuad();
  EXPECT_LT(glm::length(Pixel(80, 45)), 0.05f);  // no light, no ambient: black

  SceneObject* lo = engine.CreateObject("Lamp");
  lo->transform().SetPosition({0, 0, 2});
  auto* lamp = lo->AddComponent<Light>();
  lamp->type = LightType::Point;
  lamp->color = {0, 1, 0, 1};
  lamp->range = 10;
  Vec3 lit = Pixel(80, 45);
  EXPECT_GT(lit.y, 0.4f);
  EXPECT_LT(lit.x, 0.05f);

  lo->SetActive(false);
  SceneObject* so = engine.CreateObject("Sun");
  so->transform().SetEulerAngles({0, 0, 0});  // shining along +Z, onto the wall's front
  so->AddComponent<Light>()->color = {1, 0.5f, 0, 1};
  Vec3 sun = Pixel(80, 45);
  EXPECT_NEAR(sun.x, 1.0f, 0.03f);
  EXPECT_NEAR(sun.y, 0.5f, 0.03f);
  RenderSettings::SetSunColor({0, 0, 1, 1});  // the run-time accessor
  EXPECT_NEAR(Pixel(80, 45).z, 1.0f, 0.03f);
}

// Surfaces get the point lights' shading only where a light reaches them: what counts is the
// light's distance to the surface's box, so a wide wall whose middle is far out of reach is still
// lit where it passes close to the lamp, and a lamp that reaches nothing leaves the wall dark.
TEST_F(GlBasics, PointLightsReachWideSurfacesByTheirNearestPart) {
  SceneObject* q = engine.CreateObject("Wide wall");
  q->transform().SetPosition({-19, 0, 4});  // spans x -39..1: its middle is 19 m off to the side
  q->transform().SetLocalScale(Vec3(40, 4, 1));
  q->AddComponent<MeshRenderer>()->mesh = MakeQuad();
  SceneObject* lo = engine.CreateObject("Lamp");
  lo->transform().SetPosition({0, 0, 3});
  auto* lamp = lo->AddComponent<Light>();
  lamp->type = LightType::Point;
  lamp->color = {0, 1, 0, 1};
  lamp->range = 3;
  EXPECT_GT(Pixel(80, 45).y, 0.2f) << "the lamp a metre from the wall does not light it";
  lamp->range = 0.5f;
  EXPECT_LT(glm::length(Pixel(80, 45)), 0.05f) << "a lamp that reaches nothing lights the wall";
}

}  // namespace

namespace {

// UI images with and without rounded corners side by side: a rounded corner shows what lies
// below, a square corner, the straight edges and the middles are the image's.
TEST_F(GlBasics, UiImagesRoundOnlyTheCornersTheyAskFor) {
  SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<Canvas>()->referenceResolution = {160, 90};
  auto image = [&](Vec2 centre, float radius, Color color) {
    SceneObject* o = engine.CreateObject("Image", &root->transform());
    auto* r = o->AddComponent<UiRect>();
    r->anchorMin = r->anchorMax = Vec2(0);
    r->anchoredPosition = centre, r->size = {60, 60};
    auto* img = o->AddComponent<Image>();
    img->cornerRadius = radius, img->color = color;
  };
  image({40, 45}, 20, {1, 0, 0, 1});  // x 10..70, y 15..75
  image({120, 45}, 0, {0, 1, 0, 1});  // x 90..150
  struct Probe {
    int x, y;
    Vec3 rgb;
  } probes[] = {
      {12, 17, {0, 0, 1}},  // outside the rounded corner: the clear colour
      {40, 45, {1, 0, 0}},  // the rounded image's middle
      {40, 16, {1, 0, 0}},  // its straight edge between the corners
      {92, 17, {0, 1, 0}},  // the square image's corner is its own
      {120, 45, {0, 1, 0}},
  };
  for (const Probe& p : probes) {
    Vec3 c = Pixel(p.x, p.y);
    EXPECT_LT(glm::length(c - p.rgb), 0.1f) << p.x << "," << p.y << ": " << c.x << " " << c.y << " " << c.z;
  }
}

// Two cameras draw lit things with the same shader in one frame: each draw is placed by its own
// camera's view, not by the view of the camera that used the shader before it.
TEST_F(GlBasics, ASpriteIsASoftRoundDotFillingItsSize) {
  const int saved = Quality::level();
  Quality::SetLevel(int(Quality::levels().size()) - 1);  // full resolution, no cap on the size
  cam->clearColor = {0, 0, 0, 1};
  SceneObject* o = engine.CreateObject("Puff");
  o->transform().SetPosition({0, 0, 3});
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->playOnAwake = false, ps->additive = false, ps->startSpeed = 0, ps->startLifetime = 100;
  ps->startSize = 2, ps->endSizeFactor = 1, ps->endAlpha = 1, ps->startColor = {1, 1, 1, 1};
  ps->shape = ParticleShape::Box, ps->shapeBox = Vec3(0);
  ps->Emit(1);
  // A metre of half size at 3 m: 1 / (3 tan 30 degrees) of the 45 pixels from the middle to the top.
  const float radius = 45 / (3 * std::tan(30 * kDegToRad));
  struct Row {
    float along;  // share of the radius from the centre
    float diagonal;
    float lo, hi;  // red expected
  } rows[] = {
      {0, 0, 0.95f, 1.0f},     // solid in the middle
      {0.5f, 0, 0.4f, 0.6f},   // half way out: half covered
      {0, 0.5f, 0.4f, 0.6f},   // the same in every direction
      {0.9f, 0, 0.0f, 0.06f},  // almost nothing at the rim
      {0, 1.2f, 0.0f, 0.01f},  // the quad's corners stay empty
      {1.3f, 0, 0.0f, 0.01f},  // beyond: the clear colour
  };
  for (const Row& r : rows) {
    float d = r.diagonal * radius;  // along the diagonal up and to the right
    int x = 80 + int(std::lround(r.along * radius + d * 0.7071f));
    int y = 45 - int(std::lround(d * 0.7071f));
    float red = Pixel(x, y).x;
    EXPECT_GE(red, r.lo) << r.along << " " << r.diagonal;
    EXPECT_LE(red, r.hi) << r.along << " " << r.diagonal;
  }
  Quality::SetLevel(saved);
}

TEST_F(GlBasics, EachCameraDrawsWithItsOwnView) {
  SceneObject* so = engine.CreateObject("Sun");
  so->AddComponent<Light>()->color = {1, 1, 1, 1};  // shining along +Z, onto the walls' fronts
  SceneObject* eo = engine.CreateObject("Eye");
  eo->transform().SetPosition({100, 0, 0});
  auto* eye = eo->AddComponent<Camera>();
  eye->depth = -1;  // draws first
  eye->targetTexture = std::make_shared<Texture2D>(64, 64);
  for (float x : {100.0f, 0.0f}) {
    SceneObject* q = engine.CreateObject("Wall");
    q->transform().SetPosition({x, 0, 4});
    q->transform().SetLocalScale(Vec3(2));
    q->AddComponent<MeshRenderer>()->mesh = MakeQuad();
  }
  Vec3 c = Pixel(80, 45);
  EXPECT_GT(c.x, 0.9f) << "the main camera's wall is not where its view puts it";  // lit white, not the blue clear
  EXPECT_LT(Pixel(2, 2).x, 0.05f);
}

TEST_F(GlBasics, CameraRendersIntoATextureThatAnotherCameraShows) {
  auto target = std::make_shared<Texture2D>(64, 64);
  SceneObject* eo = engine.CreateObject("Eye");
  eo->transform().SetPosition({100, 0, 0});
  auto* eye = eo->AddComponent<Camera>();
  eye->depth = -1;
  eye->clearFlags = ClearFlags::SolidColor;
  eye->clearColor = {1, 0, 0, 1};  // its picture is plain red
  eye->targetTexture = target;

  SceneObject* screen = engine.CreateObject("Screen");
  screen->transform().SetPosition({0, 0, 3});
  screen->transform().SetLocalScale(Vec3(2));
  auto* r = screen->AddComponent<MeshRenderer>();
  r->mesh = MakeQuad();
  auto m = std::make_shared<Material>("unlit");
  m->SetColor("tint", Color::White());
  m->EnableKeyword("TEXTURED");
  m->SetTexture("mainTexture", target);
  r->materials = {m};
  Vec3 c = Pixel(80, 45);
  EXPECT_NEAR(c.x, 1.0f, 0.02f);
  EXPECT_NEAR(c.z, 0.0f, 0.02f);
  EXPECT_NEAR(Pixel(2, 2).z, 1.0f, 0.02f);  // the main camera's own clear colour around it
}

}  // namespace
