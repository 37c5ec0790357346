// The tileable noise volume: each texture axis walks once around a circle in its own pair of
// noise dimensions, so the last texel of every axis joins the first.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/effects/fulmina_explosion.h"
#include "game/effects/noise_utility.h"

namespace Fulmina {

std::shared_ptr<engine::Texture3D> FulminaExplosion::NoiseVolume;
float FulminaExplosion::MinNoiseValue = 0;
float FulminaExplosion::MaxNoiseValue = 0;

std::array<float, 4> FulminaExplosion::EncodeFloatRGBA(float val) {
  float e[4] = {1.0f * val, 255.0f * val, 65025.0f * val, 16581375.0f * val};
  for (float& c : e) c -= std::trunc(c);
  constexpr float k = 0.003921569f;  // 1 / 255
  return {e[0] - e[1] * k, e[1] - e[2] * k, e[2] - e[3] * k, e[3] - e[3] * k};
}

float FulminaExplosion::NormaliseNoise(float value, float minValue, float maxValue) {
  float range = maxValue - minValue;
  if (!(range > 0)) return 0;  // a flat volume has nothing to spread
  float k = 1.0f / range;
  float n = k * value - minValue * k;
  return n < 1.0f ? n : 0.9999999f;
}

void FulminaExplosion::GenerateNoiseTexture() {
  if (NoiseVolume) return;
  constexpr int N = kNoiseDimensions;
  constexpr float kTwoPi = 6.2831855f;
  constexpr float r = 1.5915494f;  // 10 / 2pi
  MinNoiseValue = std::numeric_limits<float>::max();
  MaxNoiseValue = -std::numeric_limits<float>::max();
  std::vector<float> raw(size_t(N) * N * N);
  // The circle of each axis only depends on its own index.
  float cosT[N], sinT[N];
  for (int i = 0; i < N; ++i) {
    float a = kTwoPi * (float(i) * kRecipNoiseDimensions);
    cosT[i] = r * std::cos(a);
    sinT[i] = r * std::sin(a);
  }
  for (int z = 0; z < N; ++z)
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        float v = NoiseUtility::Simplex6D(cosT[z], sinT[z], cosT[y], sinT[y], cosT[x], sinT[x], 0);
        if (v > MaxNoiseValue) MaxNoiseValue = v;
        if (v < MinNoiseValue) MinNoiseValue = v;
        raw[size_t(z) * N * N + size_t(y) * N + size_t(x)] = v;
      }
  auto tex = std::make_shared<engine::Texture3D>(N, N, N);
  tex->filter = engine::TextureFilter::Linear;
  tex->wrap = engine::TextureWrap::Repeat;
  // Texel i of the upload order is raw value i (x fastest); bytes round to nearest.
  uint8_t* out = tex->pixels.data();
  for (size_t i = 0; i < raw.size(); ++i) {
    auto e = EncodeFloatRGBA(NormaliseNoise(raw[i], MinNoiseValue, MaxNoiseValue));
    for (int c = 0; c < 4; ++c) out[i * 4 + size_t(c)] = uint8_t(std::clamp(e[size_t(c)], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  tex->Apply();
  NoiseVolume = std::move(tex);
}

}  // namespace Fulmina
