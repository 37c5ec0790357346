// The gameplay scene on the real renderer, offscreen: the sun's shadow of the car, the tone-mapped
// frame, and the same picture from an OpenGL ES 3.0 context.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/display/display.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/vehicle/blob_shadow.h"
#include "game/vehicle/suv_state_pattern.h"
#include "game/register.h"
#include "support/screenshot_picture.h"
#include "vantor/vantor.h"

using namespace engine;

namespace {

constexpr int kW = 480, kH = 270;

struct LookRender : ::testing::Test {
  std::unique_ptr<Engine> engine;
  int savedQuality = 3;

  void SetUp() override { savedQuality = Quality::level(); }
  void TearDown() override {
    engine.reset();
    Quality::SetLevel(savedQuality);
  }

  // The green hills with the first vehicle, after the car has settled; false when this machine
  // has no such context.
  bool Start(int quality, bool es, std::string& why) {
    engine.reset();
    std::string err;
    Layers::Load(err);
    engine = std::make_unique<Engine>();
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterAudioTypes();
    vantor::RegisterVantorTypes();
    RegisterGameTypes();
    DisplayOptions d;
    d.mode = DisplayMode::Offscreen;
    d.width = kW, d.height = kH;
    d.es = es;
    if (!AddDisplaySystems(*engine, d, why)) return false;
    engine->AddSystem<PhysicsWorld>();
    AddAudioSystem(*engine, true);
    if (!engine->LoadBuildList(why)) return false;
    Quality::SetLevel(quality);
    LevelInfo::Reset();
    LevelInfo::currentlevel = 1, LevelInfo::levelTime = 300, LevelInfo::envType = 1, LevelInfo::levelType = 0;
    LevelInfo::distanceToTravel = 600;
    if (!engine->LoadSceneNow(2, &why)) return false;
    for (int i = 0; i < 45; ++i) engine->RunFrame();
    return true;
  }
  SceneObject* Car() {
    auto* s = engine->FindObjectOfType<SUVStatePattern>();
    return s ? &s->object() : nullptr;
  }
  Picture Shot(const std::string& name) { return ShootPicture(*engine, name); }
  void CheckCarShadow(const std::string& tag);
};

float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The car's own shadow: the same frame with and without the car casting. The ground pixels it
// darkens are many, and they lie on the side of the car that the sun's light travels towards.
// Medium's map is smaller and filtered once, High's larger and filtered four times: both count.
TEST_F(LookRender, TheCarsShadowFallsWhereTheSunSays) {
  for (int quality : {3, 6}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    std::string why;
    if (!Start(quality, false, why)) GTEST_SKIP() << why;
    CheckCarShadow("q" + std::to_string(quality));
  }
}

void LookRender::CheckCarShadow(const std::string& tag) {
  SceneObject* car = Car();
  ASSERT_TRUE(car);
  Picture lit = Shot("look_shadow_on_" + tag + ".png");
  ASSERT_TRUE(engine->system<RenderSystem>()->drewShadowMap());
  std::vector<Renderer*> parts;
  for (Renderer* r : engine->FindObjectsOfType<Renderer>())
    for (Transform* t = &r->transform(); t; t = t->parent())
      if (t == &car->transform()) {
        parts.push_back(r);
        break;
      }
  for (Renderer* r : parts) r->castShadows = false;
  Picture unlit = Shot("look_shadow_off_" + tag + ".png");
  // Where the car itself is seen: those pixels change when it is hidden. Only the rest counts.
  for (Renderer* r : parts) r->SetEnabled(false);
  Picture gone = Shot("look_car_hidden_" + tag + ".png");
  for (Renderer* r : parts) r->SetEnabled(true);

  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  // Compared on the ground: from the point under the car towards where the light travels.
  RaycastHit below;
  ASSERT_TRUE(Physics::Raycast(car->transform().position() + Vec3(0, 1, 0), Vec3(0, -1, 0), below, 10,
                               Layers::Mask({"Ground"})));
  Vec3 carScreen = cam->WorldToViewportPoint(below.point);
  Light* sun = RenderSettings::sun();
  ASSERT_TRUE(sun);
  Vec3 d = sun->transform().forward();
  Vec3 ahead = below.point + glm::normalize(Vec3(d.x, 0, d.z)) * 2.0f;
  Vec3 sunScreen = cam->WorldToViewportPoint(ahead) - carScreen;

  int darker = 0;
  double sx = 0, sy = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (std::abs(Luma(unlit.At(x, y)) - Luma(gone.At(x, y))) < 0.02f &&
          Luma(unlit.At(x, y)) - Luma(lit.At(x, y)) > 0.08f) {
        ++darker;
        sx += (x + 0.5) / kW, sy += 1 - (y + 0.5) / kH;
      }
  ASSERT_GT(darker, 400) << "no shadow of the car on the ground";
  Vec2 centre(float(sx / darker) - carScreen.x, float(sy / darker) - carScreen.y);
  EXPECT_GT(glm::dot(centre, Vec2(sunScreen.x, sunScreen.y)), 0.0f) << "the shadow lies against the sun";
}

// Without a shadow map (Low) the car still sits on the ground: the blob under it.
TEST_F(LookRender, WithoutAShadowMapTheBlobShadowShows) {
  std::string why;
  if (!Start(2, false, why)) GTEST_SKIP() << why;
  EXPECT_FALSE(engine->system<RenderSystem>()->drewShadowMap());
  SceneObject* car = Car();
  ASSERT_TRUE(car);
  Transform* blob = car->transform().Find("Blob Shadow");
  ASSERT_TRUE(blob);
  auto* r = blob->object().GetComponent<MeshRenderer>();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->enabled());
  // On the ground below the car, not up in the body.
  EXPECT_LT(blob->position().y, car->transform().position().y - 0.3f);

  // And it is seen: beside the car, off to where the sun's light travels, the ground is darker
  // with it than without it.
  Picture with = Shot("look_blob_on.png");
  auto* owner = car->GetComponent<BlobShadow>();
  ASSERT_TRUE(owner);
  owner->SetEnabled(false);
  r->SetEnabled(false);
  Picture without = Shot("look_blob_off.png");
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  Vec3 carScreen = cam->WorldToViewportPoint(blob->position());
  Vec3 d = RenderSettings::sun()->transform().forward();
  Vec3 sunScreen = cam->WorldToViewportPoint(blob->position() + glm::normalize(Vec3(d.x, 0, d.z))) - carScreen;
  int darker = 0;
  double sx = 0, sy = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (Luma(without.At(x, y)) - Luma(with.At(x, y)) > 0.05f) {
        ++darker;
        sx += (x + 0.5) / kW, sy += 1 - (y + 0.5) / kH;
      }
  ASSERT_GT(darker, 300) << "the blob does not show";
  Vec2 centre(float(sx / darker) - carScreen.x, float(sy / darker) - carScreen.y);
  EXPECT_GT(glm::dot(centre, Vec2(sunScreen.x, sunScreen.y)), 0.0f) << "the blob lies against the sun";
}

// The tone-mapped frame (Medium's cheap edge smoothing and High's FXAA) is neither washed out nor
// crushed, and its light parts roll off instead of clipping to white.
TEST_F(LookRender, TheToneMappedFrameStaysInRange) {
  for (int quality : {3, 6}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    std::string why;
    if (!Start(quality, false, why)) GTEST_SKIP() << why;
    Picture p = Shot("look_tonemapped_q" + std::to_string(quality) + ".png");
    ASSERT_TRUE(engine->system<RenderSystem>()->stats().postProcessed);
    double sum = 0;
    int white = 0, black = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Color c = p.At(x, y);
        float l = Luma(c);
        sum += l;
        white += std::max({c.r, c.g, c.b}) > 0.995f;
        black += l < 0.02f;
      }
    double mean = sum / (kW * kH), n = kW * kH;
    EXPECT_GT(mean, 0.25);
    EXPECT_LT(mean, 0.85);
    EXPECT_LT(white / n, 0.02) << "clipped highlights";
    EXPECT_LT(black / n, 0.02) << "crushed shadows";
  }
}

// The phones' API draws the same picture: GL 3.3 core and ES 3.0 of the same frame agree within a
// few levels per channel on average, and almost no pixel is far off.
TEST_F(LookRender, EsContextDrawsTheSamePicture) {
  for (int quality : {2, 3, 6}) {
    std::string why;
    if (!Start(quality, false, why)) GTEST_SKIP() << why;
    Picture gl = Shot("look_gl33_q" + std::to_string(quality) + ".png");
    if (!Start(quality, true, why)) GTEST_SKIP() << "no ES 3.0 context: " << why;
    Picture es = Shot("look_es30_q" + std::to_string(quality) + ".png");
    ASSERT_EQ(gl.w, es.w);
    ASSERT_EQ(gl.h, es.h);
    double diff = 0;
    int far = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Color a = gl.At(x, y), b = es.At(x, y);
        float dm = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        diff += dm;
        far += dm > 0.15f;
      }
    EXPECT_LT(diff / (kW * kH), 0.02) << "quality " << quality;
    EXPECT_LT(double(far) / (kW * kH), 0.01) << "quality " << quality;
  }
}

}  // namespace
