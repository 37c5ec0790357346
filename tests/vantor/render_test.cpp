// The chase view behind the test vehicle on the demo terrain, rendered offscreen by the real GL
// backend: the picture shows the car in the middle of the lower half, the sky above.
#include <stb/stb_image.h>

#include <cstdio>

#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "vantor_fixture.h"

namespace vantor::test {
namespace {

// Compares red, green and blue separately after scaling each byte from 0..255 to 0..1; alpha is
// ignored. A tolerance of 0.25 lets each channel differ by about 63 levels.
bool NearColor(const uint8_t* p, Color c, float tolerance) {
  return std::abs(p[0] / 255.0f - c.r) < tolerance && std::abs(p[1] / 255.0f - c.g) < tolerance &&
         std::abs(p[2] / 255.0f - c.b) < tolerance;
}

TEST(ChaseView, TheCarSitsInTheMiddleOfThePicture) {
  Engine engine;
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterAudioTypes();
  RegisterUiTypes();
  RegisterVantorTypes();
  // The render settings are static, so values set earlier in the same process would carry over;
  // the sky check below compares against `skyColor` from here.
  RenderSettings::Reset();
  DisplayOptions o;
  o.mode = DisplayMode::Offscreen;
  o.width = 640, o.height = 360;
  std::string err;
  // A machine that cannot create an offscreen display skips the test instead of failing it.
  if (!AddDisplaySystems(engine, o, err)) GTEST_SKIP() << "no offscreen display: " << err;
  engine.AddSystem<PhysicsWorld>();

  SceneObject* sun = engine.CreateObject("Sun");
  sun->transform().SetEulerAngles(Vec3(50, -30, 0));
  engine.AddComponent<Light>(*sun);
  auto terrain = Assets::Load<TerrainData>("terrain:demo");
  ASSERT_TRUE(terrain);
  SceneObject* ground = engine.CreateObject("Terrain");
  ground->SetTag("Ground");
  engine.AddComponent<TerrainRenderer>(*ground)->terrain = terrain;
  engine.AddComponent<TerrainCollider>(*ground)->SetTerrain(terrain);

  SceneObject* rig = engine.CreateObject("Main Camera");
  rig->SetTag("MainCamera");
  Camera* camera = engine.AddComponent<Camera>(*rig);
  camera->farClip = 800;
  auto* chase = engine.AddComponent<VantorCarCamera>(*rig);
  engine.AddComponent<VantorCamManager>(*rig);
  engine.CreateObject("Skidmarks")->AddComponent<VantorSkidmarks>();

  Vec3 spawn(256, 0, 60);
  // The height is sampled at the spawn's own x and z, so those must be set first. The extra metre
  // lets the car drop onto the terrain instead of starting inside it.
  spawn.y = terrain->HeightAt(spawn.x, spawn.z) + 1.0f;
  auto t = Assets::Load<Template>(kSuv);
  ASSERT_TRUE(t);
  SceneObject* suv = engine.Instantiate(*t, spawn, Quat(1, 0, 0, 0));
  ASSERT_TRUE(suv);
  // The camera manager is already on the rig at this point, because this call also hands it the
  // vehicle.
  chase->OnPlayerSpawned(suv);
  // 150 steps of 0.02 s are 3 simulated seconds, time for the car to land and the damped camera to
  // catch up.
  for (int i = 0; i < 150; ++i) engine.RunFrame(kStep);

  std::string path = std::string(OFFROAD_BINARY_DIR) + "/vantor_chase_view.png";
  ASSERT_TRUE(engine.system<RenderSystem>()->RequestScreenshot(path, err)) << err;
  engine.RunFrame(kStep);
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels fixes the pixel stride used below, whatever `n` reports about the file.
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(px) << path;
  std::printf("[chase view] %s\n", path.c_str());

  // The car's orange-red body, lit anywhere between shade and sun, inside the middle of the picture.
  int carPixels = 0, skyPixels = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = px + (size_t(y) * w + x) * 4;
      // At 640x360 this keeps columns 214 to 425 and rows 121 to 359; row 0 is the top.
      bool middle = x > w / 3 && x < 2 * w / 3 && y > h / 3;
      float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
      // Ratios between channels hold in both shade and sun. A pixel of (0.5, 0.25, 0.2) counts,
      // since 0.5 exceeds both 0.4 and 0.4, while grey fails because its red equals its green.
      if (middle && r > 0.25f && r > 1.6f * g && r > 2.0f * b) ++carPixels;
      if (y < h / 6 && b > r && NearColor(p, RenderSettings::skyColor, 0.25f)) ++skyPixels;
    }
  stbi_image_free(px);
  // At 640x360 this needs more than 1152 car pixels, and the sky check more than 11520 of the
  // 38400 pixels in the top 60 rows.
  EXPECT_GT(carPixels, w * h / 200) << "the car's reddish body in the middle of the view";
  EXPECT_GT(skyPixels, w * h / 20) << "sky above the horizon";
}

}  // namespace
}  // namespace vantor::test
