#pragma once
// A screenshot of the next frame, read back as RGBA8 for pixel checks.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/render_system.h"

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  /// The pixel at (x, y), y from the top, clamped to the picture.
  engine::Color At(int x, int y) const {
    x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }
  /// Mean brightness of a square of 2r + 1 pixels.
  float Brightness(int cx, int cy, int r) const {
    float sum = 0;
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x, ++n) {
        engine::Color c = At(x, y);
        sum += (c.r + c.g + c.b) / 3;
      }
    return sum / float(n);
  }
};

/// Renders one frame into `name` in the build folder and reads it back.
inline Picture ShootPicture(engine::Engine& engine, const std::string& name) {
  std::string path = std::string(OFFROAD_BINARY_DIR) + "/" + name;
  std::string err;
  EXPECT_TRUE(engine.system<engine::RenderSystem>()->RequestScreenshot(path, err)) << err;
  engine.RunFrame();
  Picture p;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  EXPECT_TRUE(data) << path;
  if (data) p.px.assign(data, data + size_t(p.w) * p.h * 4), stbi_image_free(data);
  return p;
}
