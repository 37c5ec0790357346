#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"

namespace engine {

enum class TextureFormat { RGBA8, RGB8, R8, RGBA32F };
enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

/// Bytes per pixel of a format (16 for RGBA32F).
int BytesPerPixel(TextureFormat f);

/// Pixels on the CPU; the GL backend uploads them on first use and again after `Apply`.
class Texture : public Asset {
 public:
  TextureFormat format = TextureFormat::RGBA8;
  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Repeat;
  /// Linear filtering between mip levels as well (repeating detail seen far away).
  bool mipmaps = false;
  /// Raw pixel bytes, rows bottom to top (GL order).
  std::vector<uint8_t> pixels;
  /// Marks the pixels as changed so the GPU copy is refreshed.
  void Apply() { ++version_; }
  uint64_t version() const { return version_; }

 private:
  uint64_t version_ = 1;
};

class Texture2D : public Texture {
 public:
  Texture2D() = default;
  Texture2D(int w, int h, TextureFormat f = TextureFormat::RGBA8);
  int width() const { return width_; }
  int height() const { return height_; }
  /// Out-of-range coordinates log once and do nothing.
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  /// Replaces all pixels; `data` must hold width*height*BytesPerPixel bytes.
  bool SetPixelData(const std::vector<uint8_t>& data);

 private:
  int width_ = 0, height_ = 0;
};

class Texture3D : public Texture {
 public:
  Texture3D() = default;
  /// RGBA8 only.
  Texture3D(int w, int h, int d);
  int width() const { return width_; }
  int height() const { return height_; }
  int depth() const { return depth_; }
  void SetVoxel(int x, int y, int z, Color c);
  Color GetVoxel(int x, int y, int z) const;

 private:
  int width_ = 0, height_ = 0, depth_ = 0;
};

/// Registers loaders: "texture:white", "texture:checker", "texture:soft_dot", "texture:tyre_track", "texture3d:noise",
/// and PNG files under the assets folder.
void RegisterTextureLoaders();

}  // namespace engine
