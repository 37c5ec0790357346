/*
 * Checks the helpers the explosion effects lean on: ring and board meshes, lookups of interfaces
 * and active components, random picks, debug arrows and the cached sun light. The mesh tests build
 * through Helpers and hand the result to the shared bounds and triangle checks. Tests that need
 * scene objects run on HelpersScene and its engine; the others are plain tests. The captured log,
 * the debug lines and the cached light are static state, so tests that read them empty them first,
 * or leftovers from an earlier test would count.
 */
#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "game/effects/debug_lines.h"
#include "game/effects/explosion_module.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/helpers.h"
#include "game/effects/profiler_marker.h"
#include "game/effects/sunlight_helper.h"

using namespace engine;
using Fulmina::Helpers;

namespace {

// These bounds are a set value, not the box round the vertices: CreatePlane(1) spans -1 to 1 in x
// and y, yet reports a size of 1 on all three axes.
void ExpectUnitBounds(const Mesh& m) {
  EXPECT_EQ(m.bounds().center, Vec3(0));
  EXPECT_EQ(m.bounds().size(), Vec3(1));
}

// The ring faces the eye whichever way it looks: its bounds hold the unit circle turned anyhow.
void ExpectRingBounds(const Mesh& m) {
  EXPECT_EQ(m.bounds().center, Vec3(0));
  EXPECT_EQ(m.bounds().size(), Vec3(2));
  for (const Vec3& v : m.vertices) EXPECT_LE(glm::length(v), 1.0f + 1e-5f);
}

// Compares the corners in order, so a flipped winding fails too. The ASSERT leaves only this
// function: indices past the end are not read, and the caller's later checks still run.
void ExpectTriangle(const Mesh& m, size_t tri, uint32_t a, uint32_t b, uint32_t c) {
  ASSERT_LT(tri * 3 + 2, m.indices.size());
  EXPECT_EQ(m.indices[tri * 3], a) << "triangle " << tri;
  EXPECT_EQ(m.indices[tri * 3 + 1], b) << "triangle " << tri;
  EXPECT_EQ(m.indices[tri * 3 + 2], c) << "triangle " << tri;
}

// Vertices come in pairs, inner at 2k and outer at 2k + 1, and each of the 40 segments adds two
// triangles: 40 * 2 * 3 = 240 indices. The last segment joins vertices 78 and 79 back to 0 and 1,
// so no pair is duplicated at the seam and u stops at 39/40.
TEST(Helpers, RingOf40) {
  auto ring = Helpers::CreateRing(40);
  EXPECT_EQ(ring->name, "Fulmina Ring");
  EXPECT_EQ(ring->vertices.size(), 80u);
  EXPECT_EQ(ring->uv.size(), 80u);
  EXPECT_EQ(ring->indices.size(), 240u);
  ExpectTriangle(*ring, 0, 0, 1, 3);
  ExpectTriangle(*ring, 1, 0, 3, 2);
  ExpectTriangle(*ring, 78, 78, 79, 1);
  ExpectTriangle(*ring, 79, 78, 1, 0);
  for (size_t k = 0; k < 40; ++k) {
    EXPECT_NEAR(glm::length(ring->vertices[2 * k]), 0.5f, 1e-6f);
    EXPECT_NEAR(glm::length(ring->vertices[2 * k + 1]), 1.0f, 1e-6f);
    EXPECT_EQ(ring->vertices[2 * k].z, 0.0f);
    EXPECT_EQ(ring->uv[2 * k].y, 0.0f);
    EXPECT_EQ(ring->uv[2 * k + 1].y, 1.0f);
    EXPECT_NEAR(ring->uv[2 * k].x, float(k) / 40.0f, 1e-6f);
  }
  ExpectRingBounds(*ring);
}

TEST(Helpers, RingOf3StartsOnPlusY) {
  auto ring = Helpers::CreateRing(3);
  ASSERT_EQ(ring->vertices.size(), 6u);
  // Sine gives x and cosine y, so angle 0 lies on +Y. Vertex 2 sits at 120 degrees on the inner
  // radius: x = 0.5 * sin(120) = 0.433, just above the 0.4 asked for below.
  EXPECT_NEAR(ring->vertices[0].x, 0, 1e-7f);
  EXPECT_NEAR(ring->vertices[0].y, 0.5f, 1e-7f);
  EXPECT_NEAR(ring->vertices[1].y, 1.0f, 1e-7f);
  // Vertex 2 is a third of the way round, towards +X (sin first).
  EXPECT_GT(ring->vertices[2].x, 0.4f);
  ExpectTriangle(*ring, 5, 4, 1, 0);
  ExpectRingBounds(*ring);
}

TEST(Helpers, BoardOfOneCell) {
  auto board = Helpers::CreatePlane(1);
  EXPECT_EQ(board->name, "Fulmina Board");
  const std::vector<Vec3> expected = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  EXPECT_EQ(board->vertices, expected);
  // Both triangles share the edge between vertices 1 and 2 and wind the same way; swapping two
  // indices in one of them would turn it to face the other side.
  EXPECT_EQ(board->indices, (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
  EXPECT_TRUE(board->uv.empty());
  ExpectUnitBounds(*board);
}

TEST(Helpers, BoardSizes) {
  struct Case {
    int cells;
    size_t vertices, indices;
  };
  // A board of n cells has (n + 1) squared vertices and 6 * n squared indices: for 20 that is 21 *
  // 21 = 441 and 400 * 6 = 2400.
  for (Case c : {Case{20, 441, 2400}, Case{50, 2601, 15000}}) {
    auto board = Helpers::CreatePlane(c.cells);
    EXPECT_EQ(board->vertices.size(), c.vertices) << c.cells;
    EXPECT_EQ(board->indices.size(), c.indices) << c.cells;
    ExpectUnitBounds(*board);
    // Rows run along y: vertex r * (n + 1) + c.
    const uint32_t n = uint32_t(c.cells);
    EXPECT_EQ(board->vertices[n + 1], Vec3(-1, -1 + 2.0f / float(n), 0));
    EXPECT_EQ(board->vertices.back(), Vec3(1, 1, 0));
    // The last cell, emitted last.
    uint32_t b = (n - 1) * (n + 1) + (n - 1);
    // For n = 20, b = 19 * 21 + 19 = 418, so the last two triangles are 418, 439, 419 and 439,
    // 440, 419. Index 440 is also the highest allowed with 441 vertices.
    ExpectTriangle(*board, board->indices.size() / 3 - 2, b, b + n + 1, b + 1);
    ExpectTriangle(*board, board->indices.size() / 3 - 1, b + n + 1, b + n + 2, b + 1);
    uint32_t top = 0;
    for (uint32_t i : board->indices) top = std::max(top, i);
    EXPECT_EQ(top, uint32_t(c.vertices - 1));
  }
}

TEST(Helpers, MeshesRefuseCountsTheyCannotBuild) {
  Log::SetCapture(true);
  // Taking the log empties it, so the messages found below come from the three refused calls. A
  // refused mesh is still a valid pointer, only without geometry.
  Log::TakeCaptured();
  EXPECT_TRUE(Helpers::CreateRing(2)->indices.empty());
  EXPECT_TRUE(Helpers::CreatePlane(0)->vertices.empty());
  EXPECT_TRUE(Helpers::CreatePlane(-5)->indices.empty());
  std::string log = Log::TakeCaptured();
  EXPECT_NE(log.find("CreateRing"), std::string::npos);
  EXPECT_NE(log.find("CreatePlane"), std::string::npos);
  Log::SetCapture(false);
}

// Stand-ins for the explosion system and its modules.
struct FakeSystem : Component, Fulmina::IExplosionModule {
  static void Reflect(TypeBuilder<FakeSystem>&) {}
  void OnExplode(Fulmina::ExplosionSystem&) override {}
};
struct FakeModule : Component, Fulmina::IExplosionModule {
  static void Reflect(TypeBuilder<FakeModule>&) {}
  void OnExplode(Fulmina::ExplosionSystem&) override {}
};
struct DerivedModule : FakeModule {};  // implements the interface through a base
struct Unrelated : Component {
  static void Reflect(TypeBuilder<Unrelated>&) {}
};

static_assert(Fulmina::Interface<Fulmina::IExplosionModule>);
static_assert(!Fulmina::Interface<Fulmina::ExplosionShockwave>, "a class is not an interface");
static_assert(!Fulmina::Interface<Component>, "engine objects are not interfaces");

using HelpersScene = EffectsFixture;

TEST_F(HelpersScene, GetInterfacesKeepsComponentOrder) {
  SceneObject* o = engine->CreateObject("Explosion");
  auto* a = o->AddComponent<FakeSystem>();
  o->AddComponent<Unrelated>();
  auto* b = o->AddComponent<FakeModule>();
  auto* c = o->AddComponent<DerivedModule>();
  auto* d = o->AddComponent<Fulmina::ExplosionShockwave>();
  auto found = Helpers::GetInterfaces<Fulmina::IExplosionModule>(*o);
  ASSERT_EQ(found.size(), 4u);
  // The casts matter: the interface is a second base, so its address can differ from the
  // component's. The typed lookup returns interface pointers, the lookup by name returns Component
  // pointers.
  EXPECT_EQ(found[0], static_cast<Fulmina::IExplosionModule*>(a));
  EXPECT_EQ(found[1], static_cast<Fulmina::IExplosionModule*>(b));
  EXPECT_EQ(found[2], static_cast<Fulmina::IExplosionModule*>(c));
  EXPECT_EQ(found[3], static_cast<Fulmina::IExplosionModule*>(d));

  auto byName = Helpers::GetInterfaces(*o, "IExplosionModule");
  EXPECT_EQ(byName, (std::vector<Component*>{a, b, c, d}));
  Log::TakeCaptured();
  // The object does carry an ExplosionShockwave, so the empty result comes from the kind of type
  // named, not from a missing component.
  EXPECT_TRUE(Helpers::GetInterfaces(*o, "ExplosionShockwave").empty());
  EXPECT_EQ(Log::TakeCaptured(), "Specified type is not an interface!\n");
}

TEST_F(HelpersScene, RandomFromArray) {
  Log::TakeCaptured();
  EXPECT_EQ(Helpers::RandomFromArray(std::vector<int>{}), nullptr);
  EXPECT_NE(Log::TakeCaptured().find("empty"), std::string::npos);
  std::vector<int> one = {42};
  EXPECT_EQ(*Helpers::RandomFromArray(one), 42);
  std::vector<int> four = {0, 1, 2, 3};
  int seen[4] = {};
  for (int i = 0; i < 4000; ++i) {
    const int* p = Helpers::RandomFromArray(four);
    // The pick is a pointer into the caller's own vector, not to a copy, so it is good only as
    // long as that vector lives and is not reallocated.
    ASSERT_TRUE(p >= four.data() && p < four.data() + 4);
    ++seen[*p];
  }
  // With 4000 even draws each count has a standard deviation of about 27, so a margin of 150 is
  // over five deviations and chance alone hardly ever fails it.
  for (int n : seen) EXPECT_NEAR(n, 1000, 150);
}

TEST_F(HelpersScene, FindObjectsOfTypeSkipsInactive) {
  SceneObject* a = engine->CreateObject("A");
  SceneObject* b = engine->CreateObject("B");
  auto* ua = a->AddComponent<Unrelated>();
  b->AddComponent<Unrelated>();
  b->SetActive(false);
  EXPECT_EQ(Helpers::FindObjectsOfType<Unrelated>(), std::vector<Unrelated*>{ua});
}

TEST(Helpers, SetAlpha) {
  EXPECT_EQ(Helpers::SetAlpha(Color(0.1f, 0.2f, 0.3f, 0.9f), 0.25f), Color(0.1f, 0.2f, 0.3f, 0.25f));
}

TEST(Helpers, DrawArrow) {
  Fulmina::DebugLines::Clear();
  Helpers::DrawArrow(Vec3(1, 2, 3), Vec3(0.01f, 0.01f, 0.01f));  // squared length below 0.001
  EXPECT_TRUE(Fulmina::DebugLines::lines().empty());

  Fulmina::DebugLines::color = Color(1, 0, 0, 1);
  Helpers::DrawArrow(Vec3(1, 2, 3), Vec3(0, 0, 5));
  const auto& lines = Fulmina::DebugLines::lines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0].from, Vec3(1, 2, 3));
  // The shaft is two units long here, not the five of the vector passed in: z goes from 3 to 5,
  // not to 8.
  EXPECT_EQ(lines[0].to, Vec3(1, 2, 5));
  EXPECT_EQ(lines[0].color, Color(1, 0, 0, 1)) << "the shaft takes the current colour";
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].from, Vec3(1, 2, 5));
    Vec3 v = lines[i].to - lines[i].from;
    EXPECT_LT(v.z, 0) << "barbs point back along the shaft";
    // After the shaft come 24 barbs in pairs, white at odd indices and blue at even ones. The
    // factor (0.2, 0.2, 1) has length 1.039, so white barbs measure about 0.52 and blue ones 0.10.
    bool white = i % 2 == 1;
    EXPECT_EQ(lines[i].color, white ? Color::White() : Color(0, 0, 1, 1));
    EXPECT_NEAR(glm::length(v), (white ? 0.5f : 0.1f) * glm::length(Vec3(0.2f, 0.2f, 1)), 1e-5f);
  }
  // The arrow leaves the current colour white and does not put back the red set before the call; a
  // caller drawing more lines must set its colour again.
  EXPECT_EQ(Fulmina::DebugLines::color, Color::White());
  Fulmina::DebugLines::Clear();
}

TEST_F(HelpersScene, SunlightHelperFindsCachesAndForgets) {
  Fulmina::SunlightHelper::instance.reset();
  EXPECT_EQ(Fulmina::SunlightHelper::Instance(), nullptr);
  SceneObject* sun = engine->CreateObject("Sun");
  auto* light = sun->AddComponent<Light>();
  // This miss must not be remembered, or the marker added next would go unnoticed.
  EXPECT_EQ(Fulmina::SunlightHelper::Instance(), nullptr) << "a light without the marker is not the sun";
  sun->AddComponent<Fulmina::SunlightHelper>();
  EXPECT_EQ(Fulmina::SunlightHelper::Instance(), light) << "a marker added later is found";
  EXPECT_EQ(Fulmina::SunlightHelper::instance.get(), light);
  engine::Destroy(sun);
  // A frame runs before the lookup, so the light is expected to be gone only once a frame has
  // passed since Destroy.
  Frames(1);
  EXPECT_EQ(Fulmina::SunlightHelper::Instance(), nullptr);
  SceneObject* sun2 = engine->CreateObject("Sun 2");
  auto* light2 = sun2->AddComponent<Light>();
  sun2->AddComponent<Fulmina::SunlightHelper>();
  EXPECT_EQ(Fulmina::SunlightHelper::Instance(), light2);
  Fulmina::SunlightHelper::instance.reset();
}

TEST(Helpers, ProfilerMarkerKeepsNothing) {
  Fulmina::ProfilerMarker marker("Explosion");
  marker.Dispose();
  // The constructor takes a name, but the type has no data members to keep it in.
  EXPECT_TRUE(std::is_empty_v<Fulmina::ProfilerMarker>);
}

}  // namespace
