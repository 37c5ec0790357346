// The scenery generator: every kind builds every variant inside the space its collider and its
// placement expect, the same variant always gives the same mesh, and bad names are refused.
#include <gtest/gtest.h>

#include "engine/core/asset.h"
#include "engine/core/mesh.h"
#include "game/gameplay/prop_models.h"

using namespace engine;

namespace {

struct KindCase {
  const char* kind;
  Vec3 lo, hi;  // the box every variant stays inside
  float minHeight;
  int maxTriangles;
};

// Trees and cacti stand 1 m tall on the origin (the scene scales them); rocks fit their 1 m collider
// sphere; crates fill their 1 m collider box; leafy crowns may rise a little over their trunk's 1 m.
const KindCase kKinds[] = {
    {"pine", {-0.45f, -0.01f, -0.45f}, {0.45f, 1.05f, 0.45f}, 0.8f, 400},
    {"snowpine", {-0.45f, -0.01f, -0.45f}, {0.45f, 1.05f, 0.45f}, 0.8f, 400},
    {"leafy", {-0.6f, -0.01f, -0.6f}, {0.6f, 1.2f, 0.6f}, 0.75f, 400},
    {"bush", {-0.8f, -0.01f, -0.8f}, {0.8f, 0.75f, 0.8f}, 0.3f, 400},
    {"drybush", {-0.8f, -0.01f, -0.8f}, {0.8f, 0.75f, 0.8f}, 0.3f, 400},
    {"rock", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.5f, 200},
    {"cactus", {-0.4f, -0.01f, -0.4f}, {0.4f, 1.0f, 0.4f}, 0.9f, 300},
    {"crate", {-0.53f, -0.53f, -0.53f}, {0.53f, 0.53f, 0.53f}, 1.0f, 400},
};

TEST(PropModels, EveryKindAndVariantBuildsAValidMeshInsideItsSpace) {
  for (const KindCase& k : kKinds)
    for (int v = 0; v < kPropVariants; ++v) {
      std::string err;
      auto m = BuildPropMesh(k.kind, v, err);
      ASSERT_TRUE(m) << k.kind << " " << v << ": " << err;
      ASSERT_FALSE(m->indices.empty()) << k.kind << " " << v;
      ASSERT_EQ(m->indices.size() % 3, 0u);
      EXPECT_LE(int(m->indices.size() / 3), k.maxTriangles) << k.kind << " " << v;
      ASSERT_EQ(m->colors.size(), m->vertices.size());
      ASSERT_EQ(m->normals.size(), m->vertices.size());
      for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
      Bounds b = m->bounds();
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(b.min()[a], k.lo[a]) << k.kind << " " << v << " axis " << a;
        EXPECT_LE(b.max()[a], k.hi[a]) << k.kind << " " << v << " axis " << a;
      }
      EXPECT_GE(b.size().y, k.minHeight) << k.kind << " " << v;
      for (const Color& c : m->colors) {
        ASSERT_GE(std::min({c.r, c.g, c.b}), 0.0f);
        ASSERT_LE(std::max({c.r, c.g, c.b}), 1.0f);
      }
    }
}

TEST(PropModels, AVariantIsAlwaysTheSameMeshAndVariantsDiffer) {
  for (const KindCase& k : kKinds) {
    std::string err;
    auto a = BuildPropMesh(k.kind, 2, err), again = BuildPropMesh(k.kind, 2, err);
    auto wrapped = BuildPropMesh(k.kind, 2 + kPropVariants, err), other = BuildPropMesh(k.kind, 3, err);
    ASSERT_TRUE(a && again && wrapped && other) << err;
    EXPECT_TRUE(a->vertices == again->vertices && a->colors == again->colors) << k.kind;
    EXPECT_TRUE(a->vertices == wrapped->vertices && a->colors == wrapped->colors) << k.kind;
    // Crates share their planks' layout and differ in the wood's shades.
    EXPECT_FALSE(a->vertices == other->vertices && a->colors == other->colors) << k.kind;
  }
}

// A rock is drawn with back faces culled: every face must look away from its middle.
TEST(PropModels, RockFacesPointOutwards) {
  for (int v = 0; v < kPropVariants; ++v) {
    std::string err;
    auto m = BuildPropMesh("rock", v, err);
    ASSERT_TRUE(m) << err;
    const auto& p = m->vertices;
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      Vec3 a = p[m->indices[t]], b = p[m->indices[t + 1]], c = p[m->indices[t + 2]];
      Vec3 n = glm::cross(b - a, c - a);
      ASSERT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << "variant " << v << " triangle " << t / 3;
      ASSERT_GT(glm::dot(m->normals[m->indices[t]], n), 0.0f);
    }
  }
}

TEST(PropModels, TheLoaderRefusesUnknownKindsAndBadVariants) {
  RegisterPropMeshes();
  for (const char* path : {"prop:spaceship/1", "prop:pine/", "prop:pine/x", "prop:pine/-1", "prop:pine/123456"}) {
    std::string err;
    EXPECT_FALSE(Assets::TryLoadAs(typeid(Mesh), path, err)) << path;
    EXPECT_NE(err.find(path), std::string::npos) << path << ": " << err;
  }
  std::string err;
  EXPECT_TRUE(Assets::TryLoadAs(typeid(Mesh), "prop:crate", err)) << err;
  EXPECT_TRUE(Assets::TryLoadAs(typeid(Mesh), "prop:cactus/4", err)) << err;
}

}  // namespace
