/*
 * Checks the camera's conversion from a screen pixel to a world ray in two ways. One test sends
 * points on the ray back through the camera's world-to-viewport conversion, the other compares ray
 * directions with values worked out by hand. No frame is run, so the first test fills in the
 * camera's viewport and pixel size itself before it asks for a ray.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

using namespace engine;

namespace {

// Pixel rays against the camera's own projection: a point along the ray must project back onto
// the pixel it came from, whatever the viewport, aspect and orientation.
TEST(CameraRay, ProjectsBackOntoItsPixel) {
  Engine engine;
  RegisterRenderTypes();
  struct Case {
    const char* name;
    Vec3 position, euler;
    Vec4 viewport;
    int targetW, targetH;
    Vec2 pixel;
  } cases[] = {
      {"centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, 1280, 720, {640, 360}},
      {"corner", {1, 2, 3}, {0, 0, 0}, {0, 0, 1, 1}, 1280, 720, {0, 0}},
      {"top right, turned", {5, 1, -2}, {20, 135, 0}, {0, 0, 1, 1}, 1280, 720, {1200, 700}},
      {"right half viewport", {0, 0, 0}, {-10, 30, 5}, {0.5f, 0, 0.5f, 1}, 1280, 720, {1000, 200}},
      {"lower left quarter, square target", {0, 3, 0}, {45, 0, 0}, {0, 0, 0.5f, 0.5f}, 800, 800, {100, 300}},
  };
  for (const Case& c : cases) {
    SceneObject* o = engine.CreateObject(c.name);
    o->transform().SetPosition(c.position);
    o->transform().SetEulerAngles(c.euler);
    auto* cam = o->AddComponent<Camera>();
    cam->viewport = c.viewport;
    // What the render system writes each frame for this viewport.
    cam->pixelWidth = int(c.targetW * c.viewport.z);
    cam->pixelHeight = int(c.targetH * c.viewport.w);
    Ray ray = cam->ScreenPointToRay(c.pixel);
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f) << c.name;
    // Measured along the view axis, not as plain distance: an off-centre ray meets the near plane
    // farther than nearClip from the eye.
    EXPECT_NEAR(glm::dot(ray.origin - c.position, o->transform().forward()), cam->nearClip, 1e-4f)
        << c.name << ": starts on the near plane";
    for (float along : {1.0f, 50.0f}) {
      Vec3 v = cam->WorldToViewportPoint(ray.origin + ray.direction * along);
      // Pixels count from the whole target's corner, so the viewport's offset comes off first.
      // Right half case: (1000 - 640) / 640 = 0.5625 across, 200 / 720 = 0.278 up.
      Vec2 want = (c.pixel - Vec2(c.viewport.x * c.targetW, c.viewport.y * c.targetH)) /
                  Vec2(float(cam->pixelWidth), float(cam->pixelHeight));
      EXPECT_NEAR(v.x, want.x, 1e-4f) << c.name << " at " << along;
      EXPECT_NEAR(v.y, want.y, 1e-4f) << c.name << " at " << along;
      EXPECT_GT(v.z, 0) << c.name << ": in front";
    }
  }
}

TEST(CameraRay, CentreAndEdgesOfAPlainView) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Cam");
  auto* cam = o->AddComponent<Camera>();
  cam->fieldOfView = 90;  // tan(45) = 1: the top edge rises one metre per metre ahead
  const float aspect = 1280.0f / 720.0f;
  // Directions are given at depth 1 and normalized below. Pixel y grows upward: y = 720 is the top
  // edge (+1), y = 0 the bottom (-1).
  struct Case {
    Vec2 pixel;
    Vec3 direction;
  } cases[] = {
      {{640, 360}, {0, 0, 1}}, {{640, 720}, {0, 1, 1}}, {{0, 360}, {-aspect, 0, 1}}, {{1280, 0}, {aspect, -1, 1}}};
  for (const Case& c : cases) {
    Vec3 d = cam->ScreenPointToRay(c.pixel).direction, want = glm::normalize(c.direction);
    EXPECT_NEAR(d.x, want.x, 1e-5f) << c.pixel.x << "," << c.pixel.y;
    EXPECT_NEAR(d.y, want.y, 1e-5f) << c.pixel.x << "," << c.pixel.y;
    EXPECT_NEAR(d.z, want.z, 1e-5f) << c.pixel.x << "," << c.pixel.y;
  }
}

}  // namespace
