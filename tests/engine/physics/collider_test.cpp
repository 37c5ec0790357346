// Colliders and queries in a real world: terrain, ray and line casts, sphere casts, overlaps,
// layer masks, shapes on child objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/physics/snap_to_ground.h"
#include "physics_fixture.h"

namespace engine::test {
namespace {

using ColliderTest = PhysicsTest;

std::vector<std::string> Names(const std::vector<Collider*>& cs) {
  std::vector<std::string> out;
  for (Collider* c : cs) out.push_back(c->object().name);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ColliderTest, BoxDroppedOnTerrainRestsOnItsSurface) {
  auto data = Hills(65, 2);
  const Vec3 origin(-60, -5, -40);  // off the world origin: checks Bullet's centring offset
  Terrain(data, origin);
  struct Drop {
    float x, z;
  } drops[] = {{20, 30}, {61, 17}, {100, 90}};
  std::vector<RigidBody*> boxes;
  for (const Drop& d : drops) {
    float h = data->HeightAt(d.x, d.z) + origin.y;
    boxes.push_back(
        Box("Box", origin + Vec3(d.x, 0, d.z) + Vec3(0, h - origin.y + 3, 0), Vec3(1), 10)->GetComponent<RigidBody>());
  }
  Steps(300);
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    Vec3 p = boxes[i]->transform().position();
    Vec3 local = p - origin;
    float surface = data->HeightAt(local.x, local.z) + origin.y;
    // Centre half a box above the ground (a little more on a slope), and at rest.
    EXPECT_GT(p.y - surface, 0.4f);
    EXPECT_LT(p.y - surface, 0.85f);
    EXPECT_LT(glm::length(boxes[i]->velocity()), 0.05f);
  }
}

TEST_F(ColliderTest, RayDownFindsTheTerrainHeight) {
  auto data = Hills(33, 2);
  const Vec3 origin(10, 2, -30);
  SceneObject* t = Terrain(data, origin);
  struct Probe {
    float x, z, tolerance;  // sample points are exact; inside cells the two triangles differ
  } probes[] = {{0, 0, 1e-3f},   {2, 4, 1e-3f},         {30, 50, 1e-3f},
                {62, 62, 1e-3f}, {13.3f, 41.7f, 0.03f}, {47.1f, 5.5f, 0.03f}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(origin + Vec3(p.x, 50, p.z), Vec3(0, -1, 0), hit, 100));
    EXPECT_NEAR(hit.point.y, data->HeightAt(p.x, p.z) + origin.y, p.tolerance);
    EXPECT_NEAR(hit.distance, origin.y + 50 - hit.point.y, 1e-3);
    EXPECT_EQ(hit.collider.get(), t->GetComponent<TerrainCollider>());
    EXPECT_FALSE(hit.rigidbody);
    EXPECT_GT(hit.normal.y, 0.9f);
  }
  // Beyond the edge there is nothing.
  EXPECT_FALSE(Physics::Raycast(origin + Vec3(70, 50, 10), Vec3(0, -1, 0), 100));

  // A scaled copy: cells and heights stretch with the object's scale.
  const Vec3 scaledOrigin(200, 0, 0), scale(1.5f, 2, 0.5f);
  SceneObject* stretched = Terrain(data, scaledOrigin);
  stretched->transform().SetLocalScale(scale);
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "scaled " << p.x << ", " << p.z);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(scaledOrigin + Vec3(p.x * scale.x, 50, p.z * scale.z), Vec3(0, -1, 0), hit, 100));
    EXPECT_NEAR(hit.point.y, data->HeightAt(p.x, p.z) * scale.y, 2 * p.tolerance);
  }
}

TEST_F(ColliderTest, OverlapSphereUsesTheRealShapes) {
  Box("Box", Vec3(0), Vec3(2));
  Sphere("Ball", Vec3(4, 0, 0), 0.5f);
  SceneObject* trigger = Box("Trigger", Vec3(0, 0, 4), Vec3(2));
  trigger->GetComponent<BoxCollider>()->SetIsTrigger(true);
  SceneObject* ground = Box("Ground", Vec3(0, -3, 0), Vec3(10, 1, 10));
  Layers::SetName(8, "Ground");
  ground->SetLayer(8);

  // Bounding boxes overlap near the box's corner, the shapes do not.
  EXPECT_TRUE(Physics::OverlapSphere(Vec3(1.5f, 1.5f, 0), 0.6f).empty());
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(1.5f, 0, 0), 0.6f)), std::vector<std::string>{"Box"});
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(2, 0, 0), 2.1f)), (std::vector<std::string>{"Ball", "Box"}));

  // Triggers: global setting, or the call's own choice.
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, 0, 2), 1.2f)), (std::vector<std::string>{"Box", "Trigger"}));
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, 0, 2), 1.2f, Layers::kAll, QueryTriggers::Ignore)),
            std::vector<std::string>{"Box"});
  Physics::queriesHitTriggers = false;
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, 0, 2), 1.2f)), std::vector<std::string>{"Box"});
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, 0, 2), 1.2f, Layers::kAll, QueryTriggers::Collide)),
            (std::vector<std::string>{"Box", "Trigger"}));
  Physics::queriesHitTriggers = true;

  // Layer masks.
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, -2, 0), 1.6f)), (std::vector<std::string>{"Box", "Ground"}));
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, -2, 0), 1.6f, Layers::Mask({"Ground"}))),
            std::vector<std::string>{"Ground"});
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3(0, -2, 0), 1.6f, ~Layers::Mask({"Ground"}))),
            std::vector<std::string>{"Box"});
}

TEST_F(ColliderTest, LinecastFindsTheFirstColliderItsMaskAllows) {
  SceneObject* first = Box("First", Vec3(0), Vec3(1));
  SceneObject* hidden = Box("Hidden", Vec3(2, 0, 0), Vec3(1));
  hidden->SetLayer(Layers::kIgnoreRaycast);
  // `first` stands in front of `hidden` along +X; move it aside to see the layer rule.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Linecast(Vec3(-5, 0, 0), Vec3(5, 0, 0), hit));
  EXPECT_EQ(hit.collider->object().name, "First");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4);
  EXPECT_NEAR(hit.point.x, -0.5f, 1e-4);
  EXPECT_NEAR(hit.normal.x, -1, 1e-4);

  first->transform().SetPosition(Vec3(0, 5, 0));
  EXPECT_FALSE(Physics::Linecast(Vec3(-5, 0, 0), Vec3(5, 0, 0), hit));  // layer 2 is skipped by default
  ASSERT_TRUE(Physics::Linecast(Vec3(-5, 0, 0), Vec3(5, 0, 0), hit, Layers::kAll));
  EXPECT_EQ(hit.collider->object().name, "Hidden");
  EXPECT_FALSE(Physics::Linecast(Vec3(-5, 0, 0), Vec3(1, 0, 0), hit, Layers::kAll));  // stops short

  first->transform().SetPosition(Vec3(0));
  auto all = Physics::RaycastAll(Vec3(-5, 0, 0), Vec3(1, 0, 0), 20, Layers::kAll);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider->object().name, "First");
  EXPECT_EQ(all[1].collider->object().name, "Hidden");
}

TEST_F(ColliderTest, ChildCollidersBelongToTheAncestorsBody) {
  SceneObject* car = Object("Car", Vec3(0, 10, 0));
  RigidBody* rb = engine.AddComponent<RigidBody>(*car);
  rb->SetUseGravity(false);
  SceneObject* left = Object("Left", Vec3(-2, 10, 0), &car->transform());
  engine.AddComponent<BoxCollider>(*left);
  SceneObject* right = Object("Right", Vec3(2, 10, 0), &car->transform());
  engine.AddComponent<SphereCollider>(*right);

  EXPECT_EQ(left->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  // Volume weighted: a 1 m^3 box at x = -2 and a 0.52 m^3 ball at x = +2.
  const float ballVolume = 4.18879f * 0.125f;
  EXPECT_NEAR(rb->centerOfMass().x, (-2 + 2 * ballVolume) / (1 + ballVolume), 1e-3);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(2, 20, 0), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider->object().name, "Right");
  EXPECT_EQ(hit.rigidbody.get(), rb);
  EXPECT_NEAR(hit.point.y, 10.5f, 1e-4);

  // The children move with the body.
  rb->SetVelocity(Vec3(0, 0, 5));
  Steps(10);
  EXPECT_NEAR(left->transform().position().z, 1, 1e-3);
  ASSERT_TRUE(Physics::Raycast(Vec3(-2, 20, 1), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider->object().name, "Left");

  // Removing a collider rebuilds the compound.
  engine.DestroyImmediate(right->GetComponent<SphereCollider>());
  EXPECT_FALSE(Physics::Raycast(Vec3(2, 20, 1), Vec3(0, -1, 0), hit));
}

TEST_F(ColliderTest, EnablingAndRemovingPartsRebuildsOwnership) {
  SceneObject* crate = Box("Crate", Vec3(0, 5, 0), Vec3(1), 2);
  RigidBody* rb = crate->GetComponent<RigidBody>();
  auto* box = crate->GetComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.rigidbody.get(), rb);

  box->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
  box->SetEnabled(true);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));

  // Without its body the collider stays where it is, as static ground.
  engine.DestroyImmediate(rb);
  Steps(20);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
  EXPECT_FALSE(hit.rigidbody);
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-4);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
}

TEST_F(ColliderTest, ScaleAppliesToShapes) {
  SceneObject* parent = Object("Parent", Vec3(0));
  parent->transform().SetLocalScale(Vec3(2, 3, 1));
  SceneObject* box = Object("Box", Vec3(0), &parent->transform());
  engine.AddComponent<BoxCollider>(*box);  // 1 m cube, 2 x 3 x 1 m in the world
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(-5, 0, 0), Vec3(1, 0, 0), hit));
  EXPECT_NEAR(hit.point.x, -1, 1e-4);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4);
  Bounds b = box->GetComponent<BoxCollider>()->bounds();
  EXPECT_NEAR(b.extents.x, 1, 1e-5);
  EXPECT_NEAR(b.extents.y, 1.5f, 1e-5);

  parent->transform().SetLocalScale(Vec3(1));
  ASSERT_TRUE(Physics::Raycast(Vec3(-5, 0, 0), Vec3(1, 0, 0), hit));
  EXPECT_NEAR(hit.point.x, -0.5f, 1e-4);
}

TEST_F(ColliderTest, SphereCastAndClosestPoints) {
  SceneObject* wall = Box("Wall", Vec3(5, 0, 0), Vec3(1, 4, 4));
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(Vec3(0), 0.5f, Vec3(1, 0, 0), hit, 10));
  EXPECT_NEAR(hit.distance, 4, 1e-3);  // the sphere's centre stops 0.5 m before the face
  EXPECT_NEAR(hit.point.x, 4.5f, 1e-3);
  EXPECT_EQ(hit.collider->object().name, "Wall");

  struct Case {
    Collider* collider;
    Vec3 query, expected;
  };
  SceneObject* ball = Sphere("Ball", Vec3(0, 10, 0), 1);
  SceneObject* pill = Object("Pill", Vec3(0, 20, 0));
  auto* capsule = engine.AddComponent<CapsuleCollider>(*pill);
  capsule->SetRadius(0.5f);
  capsule->SetHeight(3);
  capsule->SetDirection(0);
  Case cases[] = {
      {wall->GetComponent<BoxCollider>(), Vec3(0, 0, 0), Vec3(4.5f, 0, 0)},
      {wall->GetComponent<BoxCollider>(), Vec3(5, 0, 0.5f), Vec3(5, 0, 0.5f)},  // inside
      {wall->GetComponent<BoxCollider>(), Vec3(9, 9, 9), Vec3(5.5f, 2, 2)},
      {ball->GetComponent<SphereCollider>(), Vec3(0, 13, 0), Vec3(0, 11, 0)},
      {capsule, Vec3(5, 20, 0), Vec3(1.5f, 20, 0)},
      {capsule, Vec3(0.5f, 22, 0), Vec3(0.5f, 20.5f, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collider->object().name);
    EXPECT_NEAR(glm::length(c.collider->ClosestPoint(c.query) - c.expected), 0, 1e-4);
  }
  // The capsule's Bullet shape has the same size: 3 m long with its caps, 0.5 m radius.
  ASSERT_TRUE(Physics::Raycast(Vec3(1.2f, 25, 0), Vec3(0, -1, 0), hit));
  EXPECT_NEAR(hit.point.y, 20 + std::sqrt(0.25f - 0.04f), 1e-3);
  EXPECT_FALSE(Physics::Raycast(Vec3(1.55f, 25, 0), Vec3(0, -1, 0), hit, 10));
}

// Sphere casts against a height field have their own sweep: it must stop where the sphere first
// touches the ground (a face, a ridge or a peak). The slow reference steps the sphere along the
// sweep in 4 mm steps and asks whether it overlaps anything: nothing a little smaller than the
// sphere may overlap before the stop, and something a little larger must at it.
TEST_F(ColliderTest, SphereCastOnRoughTerrainStopsAtTheFirstTouch) {
  auto data = std::make_shared<TerrainData>();
  data->samplesX = data->samplesZ = 24;
  data->cellSize = 1;
  data->heights.resize(24 * 24);
  Random::InitState(7);
  auto range = [](float lo, float hi) { return Random::Range(lo, hi); };
  for (float& h : data->heights) h = range(-0.6f, 0.6f);  // sharp: every split and edge matters
  data->heights[12 * 24 + 12] = 2.5f;                     // a spike, met by its sides and tip
  const Vec3 origin(-5, 1, -7);
  Terrain(data, origin);
  int hits = 0;
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    Vec3 from = origin + Vec3(range(4, 19), range(2.2f, 3.5f), range(4, 19));
    // Mostly down, some at a slant, a few nearly level (which meet the spike's sides).
    Vec3 dir = glm::normalize(Vec3(range(-1, 1), i % 8 == 0 ? -0.1f : range(-3, -0.4f), range(-1, 1)));
    float radius = range(0.25f, 0.5f), reach = 4;
    RaycastHit hit;
    bool found = Physics::SphereCast(from, radius, dir, hit, reach);
    float stop = found ? hit.distance : reach;
    float missed = -1;
    for (float t = 0; t < stop && missed < 0; t += 0.004f)
      if (!Physics::OverlapSphere(from + dir * t, radius - 0.01f).empty()) missed = t;
    EXPECT_LT(missed, 0.0f) << "went through the ground at " << missed << " before stopping at " << stop;
    if (!found) continue;
    ++hits;
    Vec3 centre = from + dir * hit.distance;
    EXPECT_FALSE(Physics::OverlapSphere(centre, radius + 0.02f).empty()) << "stopped in the air at " << stop;
    EXPECT_NEAR(glm::length(hit.point - centre), radius, 0.02f);  // the point is on the sphere
    EXPECT_LT(glm::dot(hit.normal, dir), 0.0f);                   // and faces the sweep
  }
  EXPECT_GT(hits, 90);
  // A sphere that starts in the ground finds nothing, as with every other shape.
  RaycastHit hit;
  EXPECT_FALSE(Physics::SphereCast(origin + Vec3(12, 0, 12), 0.4f, Vec3(0, -1, 0), hit, 2));
}

// Back-to-back queries skip looking at colliders when nothing moved: whatever did change in
// between (a parent's pose, a size, a collider switched on) must still be seen, also across
// physics steps for a static collider's box.
TEST_F(ColliderTest, QueriesSeeEveryChangeMadeBetweenThem) {
  SceneObject* rig = Object("Rig", Vec3(0));
  SceneObject* box = Box("Box", Vec3(0), Vec3(1));
  box->transform().SetParent(&rig->transform(), false);
  auto* collider = box->GetComponent<BoxCollider>();
  RaycastHit hit;
  auto rayDown = [&](float x) { return Physics::Raycast(Vec3(x, 10, 0), Vec3(0, -1, 0), hit, 20); };
  ASSERT_TRUE(rayDown(0));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4);
  rig->transform().SetPosition(Vec3(5, 0, 0));  // the parent carries it
  EXPECT_FALSE(rayDown(0));
  ASSERT_TRUE(rayDown(5));
  collider->SetSize(Vec3(1, 3, 1));
  ASSERT_TRUE(rayDown(5));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4);
  collider->SetEnabled(false);
  EXPECT_FALSE(rayDown(5));
  collider->SetEnabled(true);
  Steps(3);
  ASSERT_TRUE(rayDown(5));
  rig->transform().SetPosition(Vec3(-5, 0, 0));
  Steps(3);  // moved between steps, not between queries
  ASSERT_TRUE(rayDown(-5));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4);
  RigidBody* ball = Sphere("Ball", Vec3(-5, 4, 0), 0.5f, 1)->GetComponent<RigidBody>();
  Steps(100);
  EXPECT_NEAR(ball->transform().position().y, 2.0f, 0.03f);  // rests on the moved box
}

TEST_F(ColliderTest, MeshColliderIsStaticGround) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  mesh->indices = {0, 2, 1, 0, 3, 2, 0, 1, 99};  // the last triangle is bad and skipped
  SceneObject* floor = Object("Floor", Vec3(0, 1, 0));
  engine.AddComponent<MeshCollider>(*floor)->SetMesh(mesh);
  RigidBody* ball = Sphere("Ball", Vec3(0, 4, 0), 0.5f, 1)->GetComponent<RigidBody>();
  Steps(150);
  EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.03f);
  EXPECT_NEAR(glm::length(floor->GetComponent<MeshCollider>()->ClosestPoint(Vec3(3, 5, 2)) - Vec3(3, 1, 2)), 0, 1e-5);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Objects under a switched-off parent snap when the parent is first switched on, the way a
// landscape's props do when the level picks that landscape.
TEST_F(ColliderTest, SnapToGroundPlacesObjectsOnTheGroundBelowThemWhenCreated) {
  Layers::SetName(8, "Ground");
  auto data = Hills(33, 2);
  const Vec3 origin(10, 2, -30);
  Terrain(data, origin)->SetLayer(8);
  // A crate on the default layer stands over one spot: only named ground layers look past it.
  Box("Crate", origin + Vec3(20, 40, 20), Vec3(2));
  SceneObject* group = Object("Props", Vec3(0));
  group->SetActive(false);
  struct Case {
    const char* name;
    float x, z, startY, offset;
    std::vector<std::string> layers;
    bool ownCollider;
    float expectedY;  // above the origin; NAN for "no ground, stays"
  } cases[] = {
      {"above", 4, 6, 30, 0.5f, {"Ground"}, false, data->HeightAt(4, 6) + 0.5f},
      {"buried", 30, 50, -40, 0, {"Ground"}, false, data->HeightAt(30, 50)},
      {"sunk", 62, 2, 0, -0.2f, {"Ground"}, false, data->HeightAt(62, 2) - 0.2f},
      {"own collider", 10, 10, 5, 0, {"Ground"}, true, data->HeightAt(10, 10)},
      {"past the crate", 20, 20, 50, 0, {"Ground"}, false, data->HeightAt(20, 20)},
      {"on the crate", 20, 20, 50, 0, {}, false, 41},
      {"off the map", 90, 90, 7, 0, {"Ground"}, false, NAN},
  };
  std::vector<SceneObject*> objects;
  for (const Case& c : cases) {
    SceneObject* o = Object(c.name, origin + Vec3(c.x, c.startY, c.z), &group->transform());
    auto* snap = engine.AddComponent<SnapToGround>(*o);
    snap->offset = c.offset;
    snap->groundLayers = c.layers;
    if (c.ownCollider) {
      o->SetLayer(8);
      engine.AddComponent<BoxCollider>(*o)->SetSize(Vec3(3));
    }
    objects.push_back(o);
  }
  for (size_t i = 0; i < objects.size(); ++i)
    EXPECT_NEAR(objects[i]->transform().position().y, origin.y + cases[i].startY, 1e-4) << "not before creation";
  group->SetActive(true);
  for (size_t i = 0; i < objects.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Vec3 p = objects[i]->transform().position();
    float expected = std::isnan(c.expectedY) ? origin.y + c.startY : origin.y + c.expectedY;
    EXPECT_NEAR(p.y, expected, 1e-3);
    EXPECT_NEAR(p.x, origin.x + c.x, 1e-4);
    EXPECT_NEAR(p.z, origin.z + c.z, 1e-4);
  }
}

// A route's points share one component on the route: each point is placed, the route stays.
TEST_F(ColliderTest, SnapToGroundWithChildrenPlacesEachChild) {
  auto data = Hills(33, 2);
  Terrain(data);
  SceneObject* route = Object("Route", Vec3(0, 3, 0));
  route->SetActive(false);
  const Vec3 points[] = {{4, 60, 6}, {30, -20, 50}, {90, 7, 90}};  // the last is off the map
  for (const Vec3& p : points) Object("Point", p, &route->transform());
  auto* snap = engine.AddComponent<SnapToGround>(*route);
  snap->children = true;
  snap->offset = 0.5f;
  route->SetActive(true);
  EXPECT_EQ(route->transform().position(), Vec3(0, 3, 0));
  EXPECT_NEAR(route->child(0)->transform().position().y, data->HeightAt(4, 6) + 0.5f, 1e-3);
  EXPECT_NEAR(route->child(1)->transform().position().y, data->HeightAt(30, 50) + 0.5f, 1e-3);
  EXPECT_NEAR(route->child(2)->transform().position().y, 7, 1e-4) << "no ground: stays";
  EXPECT_FALSE(snap->Snap());
}

TEST_F(ColliderTest, ABodyCreatedBeforeTheSnapMovesWithIt) {
  auto data = Hills(33, 2);
  Terrain(data);
  SceneObject* barrel = Object("Barrel", Vec3(16, 80, 16));
  barrel->SetActive(false);
  engine.AddComponent<SphereCollider>(*barrel)->SetRadius(0.5f);
  engine.AddComponent<RigidBody>(*barrel)->SetMass(20);
  engine.AddComponent<SnapToGround>(*barrel)->offset = 0.5f;
  barrel->SetActive(true);
  Steps(1);
  // One step of falling at most, not the eighty metres from where the body was made.
  EXPECT_NEAR(barrel->transform().position().y, data->HeightAt(16, 16) + 0.5f, 0.05f);
  EXPECT_LT(glm::length(barrel->GetComponent<RigidBody>()->velocity()), 1.0f);
}

}  // namespace
}  // namespace engine::test
