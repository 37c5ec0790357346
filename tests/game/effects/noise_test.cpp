/*
 * Checks the noise behind the explosions from the bottom up: the hash, the axis sort and the
 * gradient table, then Simplex6D, then the 32-cube texture baked from it. Decode turns texels back
 * into numbers so the texture can be compared with the noise itself. The volume and its minimum
 * and maximum are static and built once, so each volume test calls GenerateNoiseTexture first and
 * they pass in either order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/effects/fulmina_decal.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/noise_utility.h"

using Fulmina::FulminaExplosion;
using Fulmina::NoiseUtility;

namespace {

TEST(NoiseUtility, EncodeFloatRGBA) {
  struct Case {
    float val;
    float expected[4];
  };
  // Each channel is the fraction of the value times 1, 255, 255 squared or 255 cubed, less a 255th
  // of the next channel; the last subtracts a 255th of itself. For 0.25 the fractions are 0.25,
  // 0.75, 0.25, 0.75, so the first channel is 0.25 - 0.75 / 255 = 0.2470588.
  const Case cases[] = {
      {0.0f, {0, 0, 0, 0}},
      {0.5f, {0.4980392f, 0.4980392f, 0.4980392f, 0.4980392f}},
      {0.25f, {0.2470588f, 0.7490196f, 0.2470588f, 0.7470588f}},
  };
  for (const Case& c : cases) {
    auto e = FulminaExplosion::EncodeFloatRGBA(c.val);
    auto d = Fulmina::FulminaDecal::EncodeFloatRGBA(c.val);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(e[i], c.expected[i], 1e-6f) << "val " << c.val << " channel " << i;
      EXPECT_EQ(e[i], d[i]) << "the decal packs the same way";
    }
  }
}

TEST(NoiseUtility, HashFoldAndFnv) {
  // 0x2E is 0x56 ^ 0x78, the two low bytes. Folding in all four would give 0x08.
  EXPECT_EQ(NoiseUtility::Fold(0x12345678u), 0x2E);
  const uint32_t zeros[7] = {};
  EXPECT_EQ(NoiseUtility::fnv_32_a_buf(zeros, 7), 0x462A7C27u);
  // Whole words, not bytes: one word 1 differs from hashing its four bytes.
  const uint32_t one[1] = {1};
  // The word is xored in before the multiplication, and the unsigned product wraps at 32 bits by
  // design of the hash.
  EXPECT_EQ(NoiseUtility::fnv_32_a_buf(one, 1), (NoiseUtility::FNV_32_INIT ^ 1u) * NoiseUtility::FNV_32_PRIME);
  struct Case {
    int x;
    int expected;
  };
  for (Case c : {Case{0, 91}, Case{1, 51}, Case{-1, 248}})
    EXPECT_EQ(NoiseUtility::Hash(c.x, 0, 0, 0, 0, 0, 0), c.expected) << "x = " << c.x;
  // The seed is the seventh word.
  EXPECT_NE(NoiseUtility::Hash(0, 0, 0, 0, 0, 0, 1), NoiseUtility::Hash(0, 0, 0, 0, 0, 0, 0));
}

TEST(NoiseUtility, FnvNeverReadsPastTheBuffer) {
  const uint32_t words[3] = {5, 6, 7};
  // The count asked for is capped at the three words the array holds, so both calls hash the same
  // data.
  EXPECT_EQ(NoiseUtility::fnv_32_a_buf(words, 100), NoiseUtility::fnv_32_a_buf(words, 3));
}

TEST(NoiseUtility, SortOrdersAxesLargestFirstAndLeavesValues) {
  // The value 0.9 stands at both axes 1 and 4. The check below accepts equal neighbours, so either
  // order of the two passes.
  const float values[6] = {0.1f, 0.9f, -0.5f, 0.3f, 0.9f, 0.0f};
  int32_t axes[6] = {0, 1, 2, 3, 4, 5};
  NoiseUtility::Sort(values, axes);
  for (int i = 0; i < 5; ++i) EXPECT_GE(values[axes[i]], values[axes[i + 1]]) << "position " << i;
  EXPECT_EQ(values[axes[5]], -0.5f);
  EXPECT_EQ(values[0], 0.1f) << "l1 unchanged";
  int32_t bad[6] = {0, 1, 2, 3, 4, 9};
  NoiseUtility::Sort(values, bad);
  EXPECT_EQ(bad[5], 9) << "an axis outside 0..5 leaves the list alone";
}

TEST(NoiseUtility, GradientTableIsUnitAndSpreadEvenly) {
  const float row0[6] = {0.317332f, 0.043599f, -0.635781f, 0.602241f, -0.061996f, 0.355870f};
  const float row1[6] = {-0.546454f, -0.759815f, -0.035144f, 0.131374f, 0.296500f, 0.132899f};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(NoiseUtility::grad6[0][k], row0[k]);
    EXPECT_EQ(NoiseUtility::grad6[1][k], row1[k]);
  }
  double mean[6] = {};
  // Two unit vectors are at most 2 apart, so 10 is sure to be replaced by the first pair.
  float closest = 10;
  for (int i = 0; i < 256; ++i) {
    float len2 = 0;
    for (int k = 0; k < 6; ++k)
      len2 += NoiseUtility::grad6[i][k] * NoiseUtility::grad6[i][k], mean[k] += NoiseUtility::grad6[i][k];
    EXPECT_NEAR(std::sqrt(len2), 1.0f, 2e-6f) << "row " << i;
    // Starting at i + 1 visits each pair once, 32640 in all, and never measures a row against
    // itself, which would give 0.
    for (int j = i + 1; j < 256; ++j) {
      float d2 = 0;
      for (int k = 0; k < 6; ++k) d2 += std::pow(NoiseUtility::grad6[i][k] - NoiseUtility::grad6[j][k], 2.0f);
      closest = std::min(closest, std::sqrt(d2));
    }
  }
  // 256 random directions in 6-D come as close as about 0.2; an even spread keeps them apart.
  EXPECT_GT(closest, 0.45f);
  for (double m : mean) EXPECT_LT(std::abs(m / 256), 0.02);
}

TEST(NoiseUtility, SimplexIsDeterministicVariedAndBounded) {
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    float x = float(i) * 0.137f, y = float(i % 17) * 0.29f, z = -float(i % 5) * 0.7f;
    float v = NoiseUtility::Simplex6D(x, y, z, 0.3f * x, -y, 0.5f, 0);
    // Exact equality is meant: the same input must take the same path, with no state carried
    // between calls.
    EXPECT_EQ(v, NoiseUtility::Simplex6D(x, y, z, 0.3f * x, -y, 0.5f, 0));
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  EXPECT_GT(lo, -1.5f);
  EXPECT_LT(hi, 1.5f);
  EXPECT_GT(hi - lo, 0.8f) << "the noise must vary";
  // Continuity: a tiny step changes the value a little.
  float a = NoiseUtility::Simplex6D(0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0);
  // A step of 0.0001 may move the value by less than 0.01; a jump at a cell border would be far
  // larger.
  float b = NoiseUtility::Simplex6D(0.3001f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0);
  EXPECT_LT(std::abs(a - b), 0.01f);
  // Far beyond the int range the lattice saturates instead of overflowing.
  EXPECT_TRUE(std::isfinite(NoiseUtility::Simplex6D(3e9f, -3e9f, 1e30f, 0, 0, 0, 0)));
}

// Decodes a texel back to its value, as the shaders do.
double Decode(const engine::Texture3D& t, int x, int y, int z) {
  // Four bytes per texel, x fastest, then y, then z: texel (1, 2, 3) starts at ((3 * 32 + 2) * 32
  // + 1) * 4 = 12548.
  const uint8_t* p = &t.pixels[((size_t(z) * 32 + y) * 32 + x) * 4];
  // Undoes the packing: the channels weigh 1, 1/255, 1/65025 and 1/16581375. The sum is in double
  // because the last weight, about 6e-8, is at the limit of what a float near 1 can hold.
  return p[0] / 255.0 + p[1] / 255.0 / 255.0 + p[2] / 65025.0 / 255.0 + p[3] / 16581375.0 / 255.0;
}

TEST(NoiseVolume, BuildsATileable32CubeOnce) {
  FulminaExplosion::GenerateNoiseTexture();
  auto vol = FulminaExplosion::NoiseVolume;
  ASSERT_TRUE(vol);
  EXPECT_EQ(vol->width(), 32);
  EXPECT_EQ(vol->height(), 32);
  EXPECT_EQ(vol->depth(), 32);
  EXPECT_EQ(vol->format, engine::TextureFormat::RGBA8);
  ASSERT_EQ(vol->pixels.size(), size_t(32 * 32 * 32 * 4));
  EXPECT_LT(FulminaExplosion::MinNoiseValue, FulminaExplosion::MaxNoiseValue);

  // The raw extremes map to 0 and to 0.9999999, never 1.
  EXPECT_EQ(FulminaExplosion::NormaliseNoise(FulminaExplosion::MaxNoiseValue, FulminaExplosion::MinNoiseValue,
                                             FulminaExplosion::MaxNoiseValue),
            0.9999999f);
  EXPECT_EQ(FulminaExplosion::NormaliseNoise(FulminaExplosion::MinNoiseValue, FulminaExplosion::MinNoiseValue,
                                             FulminaExplosion::MaxNoiseValue),
            0.0f);
  double lo = 2, hi = -1;
  int zeros = 0;
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        double v = Decode(*vol, x, y, z);
        lo = std::min(lo, v), hi = std::max(hi, v);
        const uint8_t* p = &vol->pixels[((size_t(z) * 32 + y) * 32 + x) * 4];
        zeros += p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
      }
  EXPECT_EQ(lo, 0.0) << "the minimum texel stores 0";
  EXPECT_GE(zeros, 1);
  EXPECT_GT(hi, 0.995) << "the maximum texel stores nearly 1";
  EXPECT_LT(hi, 1.0);

  // Across each seam neighbours differ no more than neighbours inside: at most the largest
  // step, and on average about the mean step.
  for (int axis = 0; axis < 3; ++axis) {
    double inside = 0, seam = 0, insideSum = 0, seamSum = 0;
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b)
        for (int i = 0; i < 32; ++i) {
          // Only i = 31 wraps to 0, so each axis has 1024 seam pairs and 1024 * 31 inside ones,
          // the divisors used below.
          int j = (i + 1) % 32;
          int p[3] = {a, b, i}, q[3] = {a, b, j};
          // Moves the running index into the slot of the axis under test: {a, b, i} becomes {i, b,
          // a} for x and {a, i, b} for y, and stays as it is for z.
          std::swap(p[axis], p[2]), std::swap(q[axis], q[2]);
          double d = std::abs(Decode(*vol, p[0], p[1], p[2]) - Decode(*vol, q[0], q[1], q[2]));
          if (j == 0) seam = std::max(seam, d), seamSum += d;
          else inside = std::max(inside, d), insideSum += d;
        }
    EXPECT_GT(inside, 0.0);
    EXPECT_LE(seam, inside) << "axis " << axis;
    EXPECT_LT(seamSum / 1024, 1.25 * insideSum / (1024 * 31)) << "axis " << axis;
    // A last texel that repeated the first would make the seam step 0, which the upper limits
    // alone would let through.
    EXPECT_GT(seamSum / 1024, 0.75 * insideSum / (1024 * 31)) << "axis " << axis << ": no repeated texel";
  }

  // A second call changes nothing.
  auto before = vol->pixels;
  float mn = FulminaExplosion::MinNoiseValue, mx = FulminaExplosion::MaxNoiseValue;
  // The version is compared as well as the pixels, since rewriting the same bytes would leave the
  // pixels equal.
  uint64_t version = vol->version();
  FulminaExplosion::GenerateNoiseTexture();
  EXPECT_EQ(FulminaExplosion::NoiseVolume, vol);
  EXPECT_EQ(vol->pixels, before);
  EXPECT_EQ(vol->version(), version);
  EXPECT_EQ(FulminaExplosion::MinNoiseValue, mn);
  EXPECT_EQ(FulminaExplosion::MaxNoiseValue, mx);
}

TEST(NoiseVolume, TexelsHoldTheNoiseWithMoreThanEightBits) {
  FulminaExplosion::GenerateNoiseTexture();
  const auto& vol = *FulminaExplosion::NoiseVolume;
  constexpr float kTwoPi = 6.2831855f, r = 1.5915494f;
  double worst = 0;
  for (int z = 0; z < 32; z += 5)
    for (int y = 0; y < 32; y += 3)
      for (int x = 0; x < 32; ++x) {
        // Texel i stands i/32 of a turn round a circle, so 31 and 0 are neighbours and the texture
        // tiles. Each axis has its own circle in two of the six dimensions, z first and x last.
        // With radius r the circle is 10 long, so a texel step covers about 0.31 of noise space.
        auto ang = [&](int i) { return kTwoPi * (float(i) * 0.03125f); };
        float raw = NoiseUtility::Simplex6D(r * std::cos(ang(z)), r * std::sin(ang(z)), r * std::cos(ang(y)),
                                            r * std::sin(ang(y)), r * std::cos(ang(x)), r * std::sin(ang(x)), 0);
        float n = FulminaExplosion::NormaliseNoise(raw, FulminaExplosion::MinNoiseValue,
                                                   FulminaExplosion::MaxNoiseValue);
        worst = std::max(worst, std::abs(Decode(vol, x, y, z) - double(n)));
      }
  // One byte alone can be off by up to 0.5 / 255 after rounding, 25 times this limit.
  EXPECT_LT(worst, 0.02 / 255.0) << "x varies fastest and the four channels carry more than one byte";
}

}  // namespace
