/*
 * Rasterises glyphs on demand with FreeType, packs them into a one-channel texture and lays text
 * out as quads that point into it. Get opens one atlas per weight on first use; Layout then
 * decodes the string, looks each code point up in the glyph cache and, on a miss, renders and
 * packs the glyph before placing it. The face, cache and packing cursor are shared by the Layout
 * calls on one atlas. SetFontFiles has to run before the first Get of a weight, because both
 * success and failure are remembered.
 */
#include "ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <map>
#include <tuple>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kAtlasSize = 1024;

// An empty string means no path was set, which makes Get search the system folders instead.
std::string& FontFile(bool bold) {
  static std::string files[2];
  return files[bold ? 1 : 0];
}

// The standard system font folders, in order.
std::string FindFont(const char* name) {
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
                        "/usr/local/share/fonts/"};
  for (const char* d : dirs) {
    std::string p = std::string(d) + name;
    if (std::ifstream(p).good()) return p;
  }
  return name;
}

}  // namespace

std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length. 0xC3 >> 5 is 6, so two bytes: C3 A9 starts as 3
    // and becomes (3 << 6) | 0x29 = 233, U+00E9. A stray continuation byte matches no pattern and
    // gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a broken sequence only its first byte is skipped, so C3 41 yields U+FFFD and then 'A'
    // rather than losing the letter.
    i += ok ? size_t(len) : 1;
  }
  return out;
}

struct FontAtlas::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0, left = 0, top = 0;
    float advance = 0;
  };
  std::map<std::tuple<uint32_t, int, int>, Glyph> glyphs;  // code point, size, outline
  // Packing cursor: glyphs fill a row from the left, and the tallest one so far decides where the
  // next row starts.
  int shelfX = 1, shelfY = 1, shelfH = 0;
  int currentSize = 0;

  // The face belongs to the library and goes first. Either may be null when Get gives up halfway
  // through opening.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  void SetSize(int px) {
    if (px != currentSize) FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)), currentSize = px;
  }
};

FontAtlas::FontAtlas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  texture_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, TextureFormat::R8);
  texture_->wrap = TextureWrap::Clamp;
  texture_->path = "font atlas";
}
FontAtlas::~FontAtlas() = default;

void FontAtlas::SetFontFiles(std::string regular, std::string bold) {
  FontFile(false) = std::move(regular);
  FontFile(true) = std::move(bold);
}

FontAtlas* FontAtlas::Get(bool bold) {
  static std::unique_ptr<FontAtlas> atlases[2];
  static bool failed[2] = {false, false};
  int i = bold ? 1 : 0;
  if (atlases[i]) return atlases[i].get();
  if (failed[i]) return nullptr;
  std::string file = FontFile(bold);
  if (file.empty()) file = FindFont(bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->lib) != 0 || FT_New_Face(impl->lib, file.c_str(), 0, &impl->face) != 0) {
    Log::Line("font " + file + ": cannot be opened; text is not drawn");
    failed[i] = true;
    return nullptr;
  }
  atlases[i].reset(new FontAtlas(std::move(impl)));
  return atlases[i].get();
}

TextLayout FontAtlas::Layout(const std::string& utf8, int pixelSize, int outline) {
  Impl& im = *impl_;
  TextLayout out;
  // Clamping comes before the cache key is built, so sizes 300 and 256 share the same glyphs.
  pixelSize = std::clamp(pixelSize, 4, 256);
  outline = std::clamp(outline, 0, 16);
  im.SetSize(pixelSize);
  // FreeType reports these in 1/64 pixel: 1216 means 19 pixels.
  out.lineHeight = float(im.face->size->metrics.height) / 64.0f;
  out.ascender = float(im.face->size->metrics.ascender) / 64.0f;
  out.lineWidths.push_back(0);
  float pen = 0;
  int line = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) {
    if (cp == '\n') {
      out.lineWidths[size_t(line)] = pen;
      out.lineWidths.push_back(0);
      ++line, pen = 0;
      continue;
    }
    auto key = std::make_tuple(cp, pixelSize, outline);
    auto it = im.glyphs.find(key);
    if (it == im.glyphs.end()) {
      if (FT_Load_Char(im.face, cp, FT_LOAD_RENDER) != 0 && FT_Load_Char(im.face, '?', FT_LOAD_RENDER) != 0) continue;
      FT_GlyphSlot g = im.face->glyph;
      Impl::Glyph gl;
      const int bw = int(g->bitmap.width), bh = int(g->bitmap.rows);
      gl.w = bw + 2 * outline, gl.h = bh + 2 * outline;
      gl.left = g->bitmap_left - outline, gl.top = g->bitmap_top + outline;
      gl.advance = float(g->advance.x) / 64.0f;
      // A blank such as a space takes no texels and gets no quad, but its advance still moves the
      // pen.
      if (bw == 0 || bh == 0) gl.w = gl.h = 0;
      if (gl.w > kAtlasSize - 2 || gl.h > kAtlasSize - 2) gl.w = gl.h = 0;
      // At shelfX 1000 a glyph 30 wide would need 1031 > 1024, so it opens a new row.
      if (im.shelfX + gl.w + 1 > kAtlasSize) im.shelfX = 1, im.shelfY += im.shelfH + 1, im.shelfH = 0;
      if (im.shelfY + gl.h + 1 > kAtlasSize) {
        // Full: start over; glyphs placed earlier this frame stay valid until the next upload.
        Log::Line("font atlas full; rebuilding");
        im.glyphs.clear();
        std::fill(texture_->pixels.begin(), texture_->pixels.end(), 0);
        im.shelfX = im.shelfY = 1, im.shelfH = 0;
      }
      gl.x = im.shelfX, gl.y = im.shelfY;
      im.shelfX += gl.w + 1;
      im.shelfH = std::max(im.shelfH, gl.h);
      // FreeType rows run top to bottom; the texture's run bottom to top. An outline texel is
      // what the glyph shifted by the outline in each of the eight directions, blended one over
      // another, would cover.
      auto coverage = [&](int r, int c) -> uint8_t {
        if (r < 0 || c < 0 || r >= bh || c >= bw) return 0;
        return g->bitmap.buffer[size_t(r) * size_t(std::abs(g->bitmap.pitch)) + size_t(c)];
      };
      const int d = outline;
      for (int r = 0; r < gl.h; ++r)
        for (int c = 0; c < gl.w; ++c) {
          uint8_t v = 0;
          if (d == 0) {
            v = coverage(r, c);
          } else {
            const int sr = r - d, sc = c - d;  // this texel in the glyph's own bitmap
            // The share still uncovered, multiplied down per direction: two half-covered
            // neighbours leave 0.5 * 0.5 = 0.25, which stores 191.
            float clear = 1;
            for (int dr = -1; dr <= 1; ++dr)
              for (int dc = -1; dc <= 1; ++dc)
                if (dr != 0 || dc != 0) clear *= 1 - float(coverage(sr + dr * d, sc + dc * d)) / 255;
            v = uint8_t(std::lround((1 - clear) * 255));
          }
          texture_->pixels[size_t(gl.y + gl.h - 1 - r) * kAtlasSize + size_t(gl.x + c)] = v;
        }
      texture_->Apply();
      it = im.glyphs.emplace(key, gl).first;
    }
    const Impl::Glyph& gl = it->second;
    if (gl.w > 0 && gl.h > 0) {
      PlacedGlyph p;
      p.min = {pen + float(gl.left), float(gl.top - gl.h)};
      p.max = {pen + float(gl.left + gl.w), float(gl.top)};
      p.uvMin = {float(gl.x) / kAtlasSize, float(gl.y) / kAtlasSize};
      p.uvMax = {float(gl.x + gl.w) / kAtlasSize, float(gl.y + gl.h) / kAtlasSize};
      p.line = line;
      out.glyphs.push_back(p);
    }
    // The advance ignores the outline, so plain and outlined layouts of one text line up.
    pen += gl.advance;
  }
  out.lineWidths[size_t(line)] = pen;
  return out;
}

}  // namespace engine
