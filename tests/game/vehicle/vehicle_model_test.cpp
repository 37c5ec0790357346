// The vehicle model generator: every look builds every part, the parts fit the vehicle they
// belong to, and the four looks differ where a player looks first.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/mesh.h"
#include "game/vehicle/vehicle_model.h"

using namespace engine;

namespace {

TEST(VehicleModel, EveryLookBuildsEveryPartWithinItsFootprint) {
  ASSERT_EQ(VehicleLooks().size(), 4u);
  for (const VehicleLook& look : VehicleLooks()) {
    for (const char* part : {"body", "tyre", "rim", "head", "brake", "reverse", "blob"}) {
      std::string err;
      auto m = BuildVehiclePart(look, part, err);
      ASSERT_TRUE(m) << look.style << " " << part << ": " << err;
      ASSERT_FALSE(m->indices.empty()) << look.style << " " << part;
      EXPECT_EQ(m->indices.size() % 3, 0u);
      EXPECT_EQ(m->colors.size(), m->vertices.size());
      for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size()) << look.style << " " << part;
    }
    std::string err;
    auto body = BuildVehiclePart(look, "body", err);
    // Within the length and a hand's width of the collider, and up to the roof's features.
    Bounds b = body->bounds();
    EXPECT_LT(b.extents.z, look.length * 0.5f + 0.25f) << look.style;
    EXPECT_LT(b.extents.x, look.width * 0.5f + 0.25f) << look.style;
    EXPECT_LT(b.max().y, look.cabinTop + 0.5f) << look.style;
    auto tyre = BuildVehiclePart(look, "tyre", err);
    EXPECT_NEAR(tyre->bounds().extents.y, look.wheelRadius, 0.02f) << look.style;
    EXPECT_NEAR(tyre->bounds().extents.x, look.tyreWidth * 0.5f, 0.02f) << look.style;
  }
}

// Triangles face outwards: seen from far outside the tyre, along its tread, most front faces point
// at the viewer (clockwise winding from the front is the engine's convention).
TEST(VehicleModel, TyreTrianglesFaceOutwards) {
  std::string err;
  auto m = BuildVehiclePart(VehicleLooks()[0], "tyre", err);
  ASSERT_TRUE(m);
  int out = 0, in = 0;
  for (size_t i = 0; i < m->indices.size(); i += 3) {
    Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
    Vec3 n = glm::cross(b - a, c - a), centre = (a + b + c) / 3.0f;
    if (glm::length(n) < 1e-9f) continue;
    (glm::dot(n, centre) > 0 ? out : in)++;
  }
  EXPECT_GT(out, in * 4);
}

TEST(VehicleModel, LooksDifferAndBadNamesAreRefused) {
  std::set<std::string> paints;
  std::set<size_t> sizes;
  for (const VehicleLook& look : VehicleLooks()) {
    std::string err;
    auto body = BuildVehiclePart(look, "body", err);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%.2f %.2f %.2f", body->colors[0].r, body->colors[0].g, body->colors[0].b);
    paints.insert(hex);
    sizes.insert(body->vertices.size());
    EXPECT_NE(look.features, 0) << look.style << " has nothing of its own";
  }
  EXPECT_EQ(paints.size(), 4u);
  EXPECT_EQ(sizes.size(), 4u) << "the features change the shape";
  std::string err;
  EXPECT_FALSE(BuildVehiclePart(VehicleLooks()[0], "spoiler", err));
  EXPECT_NE(err.find("spoiler"), std::string::npos);
  EXPECT_EQ(FindVehicleLook("hovercraft"), nullptr);
}

}  // namespace
