// Where the blob shadow falls for a sun: away from it, by the body's height, held in for a low sun.
#include <gtest/gtest.h>

#include "game/vehicle/blob_shadow.h"

using namespace engine;

namespace {

TEST(BlobOffset, AwayFromTheSunAndHeldInForALowOne) {
  struct Row {
    Vec3 sun;
    float height, limit;
    Vec3 want;
  } rows[] = {
      {{0, -1, 0}, 1, 2, {0, 0, 0}},           // overhead: straight below
      {{1, -1, 0}, 1, 2, {1, 0, 0}},           // 45 degrees: as far as the body is tall
      {{0, -1, -2}, 1, 1.5f, {0, 0, -1.5f}},   // low sun: held to the limit
      {{1, 0, 0}, 1, 2, {0, 0, 0}},            // on the horizon: no division by zero
      {{0, 1, 1}, 1, 2, {0, 0, 0}},            // from below the ground: nothing
      {{0.6f, -0.8f, 0}, 2, 5, {1.5f, 0, 0}},  // an airborne car's patch moves further out
  };
  for (const Row& r : rows) {
    Vec3 got = gameplay::BlobOffset(r.sun, r.height, r.limit);
    EXPECT_NEAR(got.x, r.want.x, 1e-4f) << r.sun.x << " " << r.sun.y << " " << r.sun.z;
    EXPECT_EQ(got.y, 0.0f);
    EXPECT_NEAR(got.z, r.want.z, 1e-4f) << r.sun.x << " " << r.sun.y << " " << r.sun.z;
  }
}

}  // namespace
