/*
 * Keeps the pixels of 2-D and 3-D textures in memory and registers the loaders that make them.
 * Access by coordinate goes through WritePixel and ReadPixel, which convert between Color and the
 * bytes of the format. The 2-D loader builds a procedural image for a "texture:" name and
 * otherwise decodes a file with stb_image; the 3-D loader fills one noise volume. The procedural
 * noise is hashed from fixed seeds, so it comes out the same on every run.
 */
#include "engine/render/texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/startup_trace.h"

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
// Rounds to the nearest step: 0.5 becomes 127.5 and is stored as 128, which reads back as about
// 0.502.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Channels the format lacks are dropped. Byte formats clamp to 0..1, while RGBA32F stores the
// floats unclamped; they are copied as bytes because p need not be aligned for float.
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

// The reverse of WritePixel: colour channels that are not stored read as 0 and a missing alpha as
// 1.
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
  // The size_t cast comes first so that the product is not worked out in int, where a large
  // texture could overflow.
  pixels.assign(size_t(width_) * height_ * BytesPerPixel(f), 0);
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    Log::Line("Texture2D::SetPixel: (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the texture");
    return;
  }
  // Rows follow one another without padding: in a 4-wide RGBA8 texture, (1, 2) starts at byte (2 *
  // 4 + 1) * 4 = 36.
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
  // Only an exact match is taken, since the bounds checks of SetPixel and GetPixel rely on pixels
  // being as long as width, height and format imply. On a mismatch the old pixels stay.
  if (data.size() != size_t(width_) * height_ * BytesPerPixel(format)) {
    Log::Line("Texture2D::SetPixelData: " + std::to_string(data.size()) + " bytes do not fit the texture");
    return false;
  }
  pixels = data;
  // SetPixel does not call Apply; this bulk path does.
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
  // x runs fastest, then y, then z. In a 32-cubed volume, (1, 2, 3) starts at byte ((3 * 32 + 2) *
  // 32 + 1) * 4 = 12548. The fixed 4 matches the RGBA8 set in the constructor.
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
uint32_t Hash3(int x, int y, int z, uint32_t seed);

// Tileable value noise over a `period`-cell lattice, smooth between the lattice points.
float TiledNoise(float x, float y, int period, uint32_t seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  // Smoothstep makes the slope zero at the lattice points, so no creases show along cell borders.
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    // The double modulo wraps negatives too: with period 16, -1 becomes 15 and 16 becomes 0, which
    // makes opposite edges meet.
    return float(Hash3(((i % period) + period) % period, ((j % period) + period) % period, 0, seed) & 0xFFFF) /
           65535.0f;
  };
  float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Ground detail, tiling: r fine noise, g and b its slope along x and y (0.5 is flat), a a coarser
// noise for patches.
std::shared_ptr<Texture2D> GroundDetail() {
  const int n = 256;
  std::vector<float> fine(size_t(n) * n), coarse(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = 0, amp = 0.5f, c = 0;
      for (int o = 0; o < 4; ++o) {
        int period = 16 << o;
        // Scales the texture to exactly one period: for period 16 the step is 0.0625, so x = 256
        // would land on 16, which wraps to 0. A period that does not fit this way would leave a
        // seam.
        float s = float(period) / float(n);
        f += amp * TiledNoise(float(x) * s, float(y) * s, period, 11 + uint32_t(o));
        amp *= 0.5f;
      }
      for (int o = 0; o < 3; ++o) {
        int period = 4 << o;
        float s = float(period) / float(n);
        c += TiledNoise(float(x) * s, float(y) * s, period, 41 + uint32_t(o)) / float(2 << o);
      }
      // Divides by the sum of the octave weights to get back to 0..1: 0.5 + 0.25 + 0.125 + 0.0625
      // = 0.9375 here, and 0.5 + 0.25 + 0.125 = 0.875 for the coarse noise.
      fine[size_t(y) * n + x] = f / 0.9375f;
      coarse[size_t(y) * n + x] = c / 0.875f;
    }
  auto t = std::make_shared<Texture2D>(n, n);
  t->mipmaps = true;
  // A second pass, because the slopes need neighbours on all sides to be finished.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fine[size_t(y) * n + x];
      // Neighbours wrap so the slope tiles as well; adding n - 1 instead of subtracting 1 keeps x
      // = 0 from going negative (it gives 255). A difference of 0.05 is stored as 0.5 + 0.05 * 4 =
      // 0.7, and beyond 0.125 either way it clamps.
      float dx = fine[size_t(y) * n + (x + 1) % n] - fine[size_t(y) * n + (x + n - 1) % n];
      float dy = fine[size_t((y + 1) % n) * n + x] - fine[size_t((y + n - 1) % n) * n + x];
      t->SetPixel(
          x, y,
          {f, std::clamp(0.5f + dx * 4, 0.0f, 1.0f), std::clamp(0.5f + dy * 4, 0.0f, 1.0f), coarse[size_t(y) * n + x]});
    }
  return t;
}

// Null for an unknown name, which the loader turns into an error text.
std::shared_ptr<Texture2D> Generated2D(const std::string& name) {
  if (name == "ground_detail") return GroundDetail();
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
        // Squares are 8 texels wide, 8 to a side; the even count lets the pattern carry on across
        // a repeat.
        float v = ((x / 8 + y / 8) % 2) ? 1.0f : 0.75f;
        t->SetPixel(x, y, {v, v, v, 1});
      }
    return t;
  }
  if (name == "tyre_track") {
    // A tyre's print, across x and along y (repeating): edges that feather out, a pressed-in
    // middle with two fine grooves along it, and small angled tread blocks that only shade the
    // print (hard-edged blocks in the coverage read as a chain from up close).
    const int w = 32, h = 64;
    auto t = std::make_shared<Texture2D>(w, h);
    t->mipmaps = true;
    const float kPi = 3.14159265f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
        // Coverage rises from 0 at either side to full over the outer 30% of the width.
        float edge = std::clamp(std::min(u, 1 - u) / 0.3f, 0.0f, 1.0f);
        edge = edge * edge * (3 - 2 * edge);
        float side = std::abs(u - 0.5f) * 2;  // 0 in the middle, 1 at the edge
        // Twelve blocks per repeat, leaning outwards, softened to a rounded wave.
        float wave = 0.5f + 0.5f * std::sin(2 * kPi * (v * 12 + side * 0.7f));
        float block = wave * wave * (3 - 2 * wave);
        // side is mirrored about the middle, so this one term gives both grooves, centred at u =
        // 0.32 and 0.68.
        float groove = std::max(0.0f, 1 - std::abs(side - 0.36f) / 0.07f);
        float shade = 0.8f + 0.1f * side - 0.09f * block + 0.1f * groove;
        // Before the edge fade this runs from 0.70 in a groove between blocks to 0.96 on a block
        // away from the grooves.
        float cover = edge * (0.86f + 0.1f * block - 0.16f * groove);
        t->SetPixel(x, y, {shade, shade, shade, std::clamp(cover, 0.0f, 1.0f)});
      }
    return t;
  }
  if (name == "soft_dot") {
    // Radial falloff for soft round sprites.
    auto t = std::make_shared<Texture2D>(64, 64);
    t->wrap = TextureWrap::Clamp;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Sampled at texel centres, so the dot's middle falls between texels 31 and 32 and the
        // shape is symmetric.
        float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1;
        float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        // Colour stays white right out to the corners and only alpha falls, so filtering does not
        // darken the rim.
        t->SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
      }
    return t;
  }
  return nullptr;
}

uint32_t Hash3(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u ^ uint32_t(z) * 0x27D4EB2Fu;
  // The shifts bring high bits down into the low ones, which matters because callers mask off the
  // low bits. Unsigned overflow wraps by definition, so the result does not vary by platform.
  h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12, h *= 0x297A2D39u, h ^= h >> 15;
  return h;
}
}  // namespace

void RegisterTextureLoaders() {
  Assets::RegisterLoader(typeid(Texture2D), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    // A prefix test; "texture:" is 8 characters long, hence substr(8) below.
    if (path.rfind("texture:", 0) == 0) {
      startup::Phase phase("generated " + path);
      auto t = Generated2D(path.substr(8));
      if (!t) error = path + ": no such generated texture";
      return t;
    }
    int w = 0, h = 0, n = 0;
    std::string file = Assets::FilePath(path);
    // stb_image keeps this setting globally, so it is set before each load. It puts the image's
    // bottom row first in memory.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 makes stb_image expand any file to RGBA, which is what the w * h * 4 copy below
    // counts on; n still reports the file's own channel count.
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
          // One hash feeds three channels from separate bytes, and each voxel is hashed on its own
          // with no smoothing between neighbours.
          uint32_t h = Hash3(x, y, z, 7);
          t->SetVoxel(x, y, z, {(h & 255) / 255.0f, ((h >> 8) & 255) / 255.0f, ((h >> 16) & 255) / 255.0f, 1});
        }
    return t;
  });
}

}  // namespace engine
