/*
 * Evaluates six-dimensional simplex noise and the hashing and sorting it rests on. Simplex6D skews
 * the point onto a lattice, sorts the distances inside the cell with SortAxes and visits seven
 * corners, each hashed by HashWords and folded to a byte that picks a row of grad6. Nothing here
 * keeps state, so equal coordinates and seed give equal noise. The public Hash and Sort give the
 * same results as the inline helpers.
 */
#include "game/effects/noise_utility.h"

#include <algorithm>
#include <string>
#include <cmath>

#include "engine/core/log.h"

namespace Fulmina {

uint32_t NoiseUtility::fnv_32_a_buf(const uint32_t* buf, uint32_t len, uint32_t count) {
  if (len > count) {
    engine::Log::Line("NoiseUtility::fnv_32_a_buf: length " + std::to_string(len) + " is past the buffer of " +
                      std::to_string(count));
    len = count;
  }
  uint32_t h = FNV_32_INIT;
  for (uint32_t i = 0; i < len; ++i) h = (h ^ buf[i]) * FNV_32_PRIME;  // wraps modulo 2^32
  return h;
}

// XORs the lowest byte with the one above it, so bits 16 to 31 have no effect: 0x12345678 gives
// 0x78 ^ 0x56 = 0x2E.
uint8_t NoiseUtility::Fold(uint32_t hash) { return uint8_t(((hash & FNV_MASK_8) ^ (hash >> 8)) & 255u); }

uint8_t NoiseUtility::Hash(int32_t x, int32_t y, int32_t z, int32_t w, int32_t u, int32_t v, uint32_t seed) {
  const uint32_t words[7] = {uint32_t(x), uint32_t(y), uint32_t(z), uint32_t(w), uint32_t(u), uint32_t(v), seed};
  return Fold(fnv_32_a_buf(words, 7));
}

void NoiseUtility::Sort(const float (&l1)[6], int32_t (&l2)[6]) {
  // All six entries are checked before one moves, because they index l1 below.
  for (int32_t a : l2)
    if (a < 0 || a > 5) {
      engine::Log::Line("NoiseUtility::Sort: axis " + std::to_string(a) + " is not 0..5");
      return;
    }
  // Insertion sort: six entries, called seven times per noise value.
  SVectorOrdering order[6];
  for (int i = 0; i < 6; ++i) {
    SVectorOrdering e{l1[l2[i]], l2[i]};
    int j = i;
    for (; j > 0 && e < order[j - 1]; --j) order[j] = order[j - 1];
    order[j] = e;
  }
  for (int i = 0; i < 6; ++i) l2[i] = order[i].axis;
}

namespace {
// floor() without the library call; lattice cells saturate instead of overflowing for
// coordinates far beyond the int range.
inline int32_t FloorToCell(float f) {
  // The negated test also catches NaN, whose conversion to int would be undefined.
  if (!(f > -2147483520.0f)) return INT32_MIN + 128;
  if (f >= 2147483520.0f) return INT32_MAX - 127;  // leaves room for the simplex corner steps
  int32_t i = int32_t(f);
  // The cast cuts toward zero, so negative fractions need one step down: -1.5 becomes -1, then -2.
  return float(i) > f ? i - 1 : i;
}

inline uint32_t HashWords(const int32_t (&c)[6], uint32_t seed) {
  uint32_t h = NoiseUtility::FNV_32_INIT;
  for (int i = 0; i < 6; ++i) h = (h ^ uint32_t(c[i])) * NoiseUtility::FNV_32_PRIME;
  // The seed goes in last, as the seventh word, which matches Hash.
  return (h ^ seed) * NoiseUtility::FNV_32_PRIME;
}

// Sort's ordering for axes known to be 0..5.
inline void SortAxes(const float (&d)[6], int32_t (&axes)[6]) {
  for (int i = 1; i < 6; ++i) {
    int32_t a = axes[i];
    float v = d[a];
    int j = i;
    for (; j > 0 && v > d[axes[j - 1]]; --j) axes[j] = axes[j - 1];
    axes[j] = a;
  }
}
}  // namespace

float NoiseUtility::Simplex6D(float x, float y, float z, float w, float u, float v, uint32_t seed) {
  constexpr float F = 0.27429187f;  // (sqrt(7) - 1) / 6
  constexpr float G = 0.10367259f;  // (1 - 1 / sqrt(7)) / 6
  const float p[6] = {x, y, z, w, u, v};
  float s = (p[0] + p[1] + p[2] + p[3] + p[4] + p[5]) * F;
  int32_t cell[6];
  float cellSum = 0;
  for (int i = 0; i < 6; ++i) {
    cell[i] = FloorToCell(p[i] + s);
    cellSum += float(cell[i]);
  }
  float t = cellSum * G;
  float d[6];
  for (int i = 0; i < 6; ++i) d[i] = p[i] - float(cell[i]) + t;

  int32_t axes[6] = {0, 1, 2, 3, 4, 5};
  // Largest distance first: this order decides which simplex of the cell holds the point, and so
  // which corners the walk below visits.
  SortAxes(d, axes);

  int32_t corner[6];
  float offset[6] = {};  // corner - cell, 0 or 1 per axis
  std::copy(cell, cell + 6, corner);
  float sum = 0;
  for (int k = 0; k <= 6; ++k) {
    if (k > 0) {
      corner[axes[k - 1]] += 1;
      offset[axes[k - 1]] = 1;
    }
    const float kG = float(k) * G;
    float q[6];
    float a = 0.8035716f;
    for (int i = 0; i < 6; ++i) {
      q[i] = d[i] - offset[i] + kG;
      a -= q[i] * q[i];
    }
    // A corner too far away adds nothing; the fourth power lets its share fade to zero without a
    // step.
    if (a > 0) {
      const float* g = grad6[Fold(HashWords(corner, seed))];
      float dot = g[0] * q[0] + g[1] * q[1] + g[2] * q[2] + g[3] * q[3] + g[4] * q[4] + g[5] * q[5];
      float a2 = a * a;
      sum += a2 * a2 * dot;
    }
  }
  return sum * 13.16f;
}

}  // namespace Fulmina
