#pragma once
// Six-dimensional simplex noise in single precision, with its word-wise FNV-1a hash and the
// gradient table. The tileable noise volume of the fireball and scorch mark is built from it.
#include <cstdint>

namespace Fulmina {

class NoiseUtility {
 public:
  /// 256 unit 6-vectors, indexed by an 8-bit hash.
  static const float grad6[256][6];
  static constexpr uint32_t FNV_32_PRIME = 16777619u;   // 0x01000193
  static constexpr uint32_t FNV_32_INIT = 2166136261u;  // 0x811C9DC5
  static constexpr uint32_t FNV_MASK_8 = 255u;

  /// One axis with its value; orders larger values first.
  struct SVectorOrdering {
    float val = 0;
    int32_t axis = 0;
    bool operator<(const SVectorOrdering& o) const { return val > o.val; }
  };

  /// Noise at p = (x, y, z, w, u, v), roughly within -1 .. 1.
  static float Simplex6D(float x, float y, float z, float w, float u, float v, uint32_t seed);
  /// 8-bit hash of a lattice point and a seed.
  static uint8_t Hash(int32_t x, int32_t y, int32_t z, int32_t w, int32_t u, int32_t v, uint32_t seed);
  /// FNV-1a over whole 32-bit words: the first `len` words of `buf` (at most `count`).
  static uint32_t fnv_32_a_buf(const uint32_t* buf, uint32_t len, uint32_t count);
  template <uint32_t N>
  static uint32_t fnv_32_a_buf(const uint32_t (&buf)[N], uint32_t len) {
    return fnv_32_a_buf(buf, len, N);
  }
  /// Folds a 32-bit hash into a byte.
  static uint8_t Fold(uint32_t hash);
  /// Reorders the six axis numbers in `l2` by their values in `l1`, largest first. Axis numbers
  /// outside 0..5 are left where they are (one log line).
  static void Sort(const float (&l1)[6], int32_t (&l2)[6]);
};

}  // namespace Fulmina
