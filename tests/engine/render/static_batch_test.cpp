// Still scenery merged into a few draws: the picture must not change, only the number of draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"
#include "support/screenshot_picture.h"

using namespace engine;

namespace {

constexpr int kW = 320, kH = 180;

// Share of pixels that differ visibly: the merged vertices are transformed on the CPU, so an
// edge pixel may land on the other side of a triangle's edge, nothing more.
double DifferentShare(const Picture& a, const Picture& b) {
  size_t n = std::min(a.px.size(), b.px.size()) / 4, differ = 0;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a.px[i * 4 + c]) - int(b.px[i * 4 + c])) > 24) {
        ++differ;
        break;
      }
  return n ? double(differ) / double(n) : 1.0;
}

// Pixels off the backdrop.
int Covered(const Picture& p) {
  int n = 0;
  for (size_t i = 0; i + 3 < p.px.size(); i += 4)
    n += std::abs(int(p.px[i]) - 51) + std::abs(int(p.px[i + 2]) - 77) > 40;
  return n;
}

// A blue-grey backdrop, a sun, and a row of parts under a root that may batch them.
struct StaticBatchTest : ::testing::Test {
  Engine engine;
  SceneObject* root = nullptr;
  std::vector<SceneObject*> parts;

  void SetUp() override {
    RenderSettings::Reset();
    RenderSettings::fog = false;
    RegisterRenderTypes();
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = kW, o.height = kH;
    std::string err;
    if (!AddDisplaySystems(engine, o, err)) GTEST_SKIP() << "no offscreen GL here: " << err;
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = ClearFlags::SolidColor;
    c->clearColor = Color(0.2f, 0.25f, 0.3f, 1);
    cam->transform().SetPosition({10, 2.5f, -5});  // the row lies inside one cell
    cam->transform().SetRotation(EulerDegrees({12, 0, 0}));
    SceneObject* sun = engine.CreateObject("Sun");
    sun->transform().SetRotation(EulerDegrees({50, 30, 0}));
    sun->AddComponent<Light>();
    root = engine.CreateObject("Props");
    auto lit = Assets::Load<Material>("material:lit");
    const Color colours[] = {Color(0.8f, 0.2f, 0.1f, 1), Color(0.1f, 0.7f, 0.2f, 1), Color(0.9f, 0.8f, 0.2f, 1),
                             Color(0.3f, 0.3f, 0.9f, 1)};
    for (int i = 0; i < 4; ++i) {
      SceneObject* p = engine.CreateObject("Part " + std::to_string(i), &root->transform());
      p->transform().SetPosition({5.5f + 3.0f * float(i), 1, 4});
      p->transform().SetRotation(EulerDegrees({0, 25.0f * float(i), 10}));
      // The last one mirrored: its triangles must still face the eye.
      p->transform().SetLocalScale(i == 3 ? Vec3(-1.2f, 1.5f, 1.2f) : Vec3(1.2f, 1.5f, 1.2f));
      auto* r = p->AddComponent<MeshRenderer>();
      r->mesh = i % 2 ? MakeSphere(16, 12, 0.5f) : MakeCube(1);
      r->materials = {lit};
      r->color = colours[i];
      parts.push_back(p);
    }
  }

  Picture Shot(const std::string& name) { return ShootPicture(engine, name); }
  int Draws() { return engine.system<RenderSystem>()->stats().drawCalls; }
};

TEST_F(StaticBatchTest, SamePictureInFewerDraws) {
  engine.RunFrame();
  Picture apart = Shot("static_batch_apart.png");
  int drawsApart = Draws();
  auto* batch = root->AddComponent<StaticBatch>();
  engine.RunFrame();
  Picture merged = Shot("static_batch_merged.png");
  EXPECT_EQ(batch->partCount(), 4u);
  EXPECT_EQ(batch->meshCount(), 1u) << "one material, one cell";
  // Four parts become one draw in the scene pass, and again in the shadow pass where there is one.
  const int passes = Quality::current().shadows ? 2 : 1;
  EXPECT_EQ(Draws(), drawsApart - 3 * passes);
  EXPECT_GT(Covered(apart), 2000) << "the parts fill a good part of the picture";
  EXPECT_LT(DifferentShare(apart, merged), 0.005) << "colours, the mirrored part and the lighting as before";
  for (SceneObject* p : parts) EXPECT_TRUE(p->GetComponent<MeshRenderer>()->batched());

  // Switched off, the batch hands the parts back.
  batch->SetEnabled(false);
  engine.RunFrame();
  for (SceneObject* p : parts) EXPECT_FALSE(p->GetComponent<MeshRenderer>()->batched());
  EXPECT_LT(DifferentShare(apart, Shot("static_batch_off.png")), 0.005);
}

TEST_F(StaticBatchTest, WhatMovesOrGoesIsLeftOutOrMergedAgain) {
  // Anything under a body moves with it, so it stays apart; so do see-through materials.
  RegisterPhysicsTypes();
  parts[1]->AddComponent<RigidBody>();
  auto glass = std::make_shared<Material>("lit");
  glass->SetBlend(BlendMode::Alpha);
  glass->SetRenderQueue(kQueueTransparent);
  parts[2]->GetComponent<MeshRenderer>()->materials = {glass};
  auto* batch = root->AddComponent<StaticBatch>();
  engine.RunFrame();
  EXPECT_EQ(batch->partCount(), 2u);
  EXPECT_FALSE(parts[1]->GetComponent<MeshRenderer>()->batched());
  EXPECT_FALSE(parts[2]->GetComponent<MeshRenderer>()->batched());

  // A merged part that burns down leaves the batch; its pixels go with it.
  Picture before = Shot("static_batch_before.png");
  engine.Destroy(parts[0]);
  engine.RunFrame();
  Picture after = Shot("static_batch_after.png");
  EXPECT_EQ(batch->partCount(), 1u);
  Vec3 at = Camera::main()->WorldToViewportPoint({5.5f, 1, 4});
  int x = int(at.x * kW), y = int((1 - at.y) * kH);
  EXPECT_GT(before.At(x, y).r, 0.47f) << "the red cube stood here";
  EXPECT_LT(after.At(x, y).r, 0.31f) << "the backdrop shows where it stood";
}

}  // namespace
