#include "engine/render/texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

int BytesPerPixel(TextureFormat f) {
  switch (f) {
    case TextureFormat::RGBA8: return 4;
    case TextureFormat::RGB8: return 3;
    case TextureFormat::R8: return 1;
    case TextureFormat::RGBA32F: return 16;
  }
  return 4;
}

namespace {
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void WritePixel(uint8_t* p, TextureFormat f, Color c) {
  switch (f) {
    case TextureFormat::RGBA8: p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a); break;
    case TextureFormat::RGB8: p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b); break;
    case TextureFormat::R8: p[0] = ToByte(c.r); break;
    case TextureFormat::RGBA32F: {
      float v[4] = {c.r, c.g, c.b, c.a};
      std::copy(reinterpret_cast<uint8_t*>(v), reinterpret_cast<uint8_t*>(v) + 16, p);
      break;
    }
  }
}

Color ReadPixel(const uint8_t* p, TextureFormat f) {
  switch (f) {
    case TextureFormat::RGBA8: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    case TextureFormat::RGB8: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    case TextureFormat::R8: return {p[0] / 255.0f, 0, 0, 1};
    case TextureFormat::RGBA32F: {
      float v[4];
      std::copy(p, p + 16, reinterpret_cast<uint8_t*>(v));
      return {v[0], v[1], v[2], v[3]};
    }
  }
  return {};
}
}  // namespace

Texture2D::Texture2D(int w, int h, TextureFormat f) : width_(std::max(0, w)), height_(std::max(0, h)) {
  format = f;
  pixels.assign(size_t(width_) * height_ * BytesPerPixel(f), 0);
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    Log::Line("Texture2D::SetPixel: (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the texture");
    return;
  }
  WritePixel(&pixels[(size_t(y) * width_ + x) * BytesPerPixel(format)], format, c);
}

Color Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    Log::Line("Texture2D::GetPixel: (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the texture");
    return {};
  }
  return ReadPixel(&pixels[(size_t(y) * width_ + x) * BytesPerPixel(format)], format);
}

bool Texture2D::SetPixelData(const std::vector<uint8_t>& data) {
  if (data.size() != size_t(width_) * height_ * BytesPerPixel(format)) {
    Log::Line("Texture2D::SetPixelData: " + std::to_string(data.size()) + " bytes do not fit the texture");
    return false;
  }
  pixels = data;
  Apply();
  return true;
}

Texture3D::Texture3D(int w, int h, int d) : width_(std::max(0, w)), height_(std::max(0, h)), depth_(std::max(0, d)) {
  format = TextureFormat::RGBA8;
  pixels.assign(size_t(width_) * height_ * depth_ * 4, 0);
}

void Texture3D::SetVoxel(int x, int y, int z, Color c) {
  if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) {
    Log::Line("Texture3D::SetVoxel: index outside the texture");
    return;
  }
  WritePixel(&pixels[((size_t(z) * height_ + y) * width_ + x) * 4], format, c);
}

Color Texture3D::GetVoxel(int x, int y, int z) const {
  if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) {
    Log::Line("Texture3D::GetVoxel: index outside the texture");
    return {};
  }
  return ReadPixel(&pixels[((size_t(z) * height_ + y) * width_ + x) * 4], format);
}

namespace {
std::shared_ptr<Texture2D> Generated2D(const std::string& name) {
  if (name == "white") {
    auto t = std::make_shared<Texture2D>(4, 4);
    std::fill(t->pixels.begin(), t->pixels.end(), 255);
    return t;
  }
  if (name == "checker") {
    auto t = std::make_shared<Texture2D>(64, 64);
    t->filter = TextureFilter::Nearest;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float v = ((x / 8 + y / 8) % 2) ? 1.0f : 0.75f;
        t->SetPixel(x, y, {v, v, v, 1});
      }
    return t;
  }
  if (name == "soft_dot") {
    // Radial falloff for soft round sprites.
    auto t = std::make_shared<Texture2D>(64, 64);
    t->wrap = TextureWrap::Clamp;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1;
        float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        t->SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
      }
    return t;
  }
  return nullptr;
}

uint32_t Hash3(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u ^ uint32_t(z) * 0x27D4EB2Fu;
  h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12, h *= 0x297A2D39u, h ^= h >> 15;
  return h;
}
}  // namespace

void RegisterTextureLoaders() {
  Assets::RegisterLoader(typeid(Texture2D), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    if (path.rfind("texture:", 0) == 0) {
      auto t = Generated2D(path.substr(8));
      if (!t) error = path + ": no such generated texture";
      return t;
    }
    int w = 0, h = 0, n = 0;
    std::string file = Assets::FilePath(path);
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) {
      error = path + ": cannot read image";
      return nullptr;
    }
    auto t = std::make_shared<Texture2D>(w, h);
    std::copy(data, data + size_t(w) * h * 4, t->pixels.begin());
    stbi_image_free(data);
    return t;
  });
  Assets::RegisterLoader(typeid(Texture3D), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    if (path != "texture3d:noise") {
      error = path + ": no such 3-D texture";
      return nullptr;
    }
    auto t = std::make_shared<Texture3D>(32, 32, 32);
    for (int z = 0; z < 32; ++z)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          uint32_t h = Hash3(x, y, z, 7);
          t->SetVoxel(x, y, z, {(h & 255) / 255.0f, ((h >> 8) & 255) / 255.0f, ((h >> 16) & 255) / 255.0f, 1});
        }
    return t;
  });
}

}  // namespace engine
