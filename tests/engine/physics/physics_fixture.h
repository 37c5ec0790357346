#pragma once
// A real engine with a physics world, and builders for the few objects the tests need.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/mesh.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace engine::test {

/// Frames as long as the fixed step.
inline constexpr float kStep = 0.02f;

/// Rolling hills: samples x samples heights, `cell` metres apart.
inline std::shared_ptr<TerrainData> Hills(int samples, float cell, float amplitude = 3) {
  auto t = std::make_shared<TerrainData>();
  t->samplesX = t->samplesZ = samples;
  t->cellSize = cell;
  t->heights.resize(size_t(samples) * samples);
  for (int j = 0; j < samples; ++j)
    for (int i = 0; i < samples; ++i)
      t->heights[size_t(j) * samples + i] = amplitude * std::sin(i * cell * 0.05f) * std::cos(j * cell * 0.04f) +
                                            0.02f * i * cell;
  return t;
}

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    RegisterPhysicsTypes();
    world = &engine.AddSystem<PhysicsWorld>();
  }

  /// Runs frames until the world has taken `n` more steps (a frame may take none).
  void Steps(int n) {
    const int64_t target = world->stepCount() + n;
    while (world->stepCount() < target) engine.RunFrame(kStep);
  }

  SceneObject* Object(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
    SceneObject* o = engine.CreateObject(name, parent);
    o->transform().SetPosition(pos);
    return o;
  }

  /// A box; with mass > 0 it gets a RigidBody.
  SceneObject* Box(const std::string& name, Vec3 pos, Vec3 size, float mass = 0) {
    SceneObject* o = Object(name, pos);
    engine.AddComponent<BoxCollider>(*o)->SetSize(size);
    if (mass > 0) engine.AddComponent<RigidBody>(*o)->SetMass(mass);
    return o;
  }

  SceneObject* Sphere(const std::string& name, Vec3 pos, float radius, float mass = 0) {
    SceneObject* o = Object(name, pos);
    engine.AddComponent<SphereCollider>(*o)->SetRadius(radius);
    if (mass > 0) engine.AddComponent<RigidBody>(*o)->SetMass(mass);
    return o;
  }

  SceneObject* Terrain(std::shared_ptr<TerrainData> data, Vec3 pos = Vec3(0)) {
    SceneObject* o = Object("Terrain", pos);
    engine.AddComponent<TerrainCollider>(*o)->SetTerrain(std::move(data));
    return o;
  }

  Engine engine;
  PhysicsWorld* world = nullptr;
};

}  // namespace engine::test
