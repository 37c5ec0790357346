#pragma once
// Glyph atlas over FreeType: CPU work only; the atlas is an R8 texture the renderer uploads.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

struct PlacedGlyph {
  Vec2 min, max;  // pixels, relative to the pen start of its line (baseline at y = 0)
  Vec2 uvMin, uvMax;
  int line = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<float> lineWidths;  // pixels
  float lineHeight = 0, ascender = 0;
};

class FontAtlas {
 public:
  /// The regular or bold face; null (logged once) when the font file cannot be opened.
  static FontAtlas* Get(bool bold);
  static void SetFontFiles(std::string regular, std::string bold);

  /// Lays out UTF-8 text at `pixelSize`, one line per '\n'. With `outline` > 0 each glyph is
  /// its outline instead: the glyph's coverage spread `outline` pixels in the eight directions,
  /// so one quad draws what eight shifted copies of the glyph drew.
  TextLayout Layout(const std::string& utf8, int pixelSize, int outline = 0);
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  ~FontAtlas();

 private:
  struct Impl;
  explicit FontAtlas(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Texture2D> texture_;
};

/// Decodes UTF-8; invalid bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& s);

}  // namespace engine
