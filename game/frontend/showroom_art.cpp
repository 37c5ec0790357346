/*
 * Paints the menu's pictures pixel by pixel into textures, and turns an object about the vertical
 * axis each frame. RegisterLoaders ties the painters to asset path prefixes, so it has to run
 * before such a path can be loaded. Where a path carries arguments, its loader reads what follows
 * the prefix and returns either a new texture or a null asset with an error text. The painters
 * count rows from the bottom, let later pixels overwrite earlier ones, and call Apply once the
 * last pixel is set.
 */
#include "game/frontend/showroom_art.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "engine/core/asset.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/texture.h"

using namespace engine;

namespace showroom_art {
namespace {

constexpr int kSpecW = 256, kSpecH = 128;
// Bar colours: speed, power, grip.
const Color kBarColors[3] = {{0.96f, 0.64f, 0.23f, 1}, {0.86f, 0.30f, 0.24f, 1}, {0.29f, 0.69f, 0.36f, 1}};

// x1 and y1 are exclusive, and the rectangle is clipped to the texture, so one partly or wholly
// outside is cut rather than written out of bounds.
void FillRect(Texture2D& t, int x0, int y0, int x1, int y1, Color c) {
  for (int y = std::max(0, y0); y < std::min(t.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(t.width(), x1); ++x) t.SetPixel(x, y, c);
}

// Rows are bottom to top: the first bar (speed) is drawn at the top.
std::shared_ptr<Texture2D> SpecPicture(const SpecBars& bars) {
  auto t = std::make_shared<Texture2D>(kSpecW, kSpecH);
  FillRect(*t, 0, 0, kSpecW, kSpecH, {0, 0, 0, 0});
  const float fills[3] = {bars.speed, bars.power, bars.grip};
  const int segments = 10, gap = 4, barH = 28;
  // Ten segments and nine gaps fill the width exactly: (256 - 36) / 10 = 22, and 10 * 22 + 36 =
  // 256. Other counts may leave a remainder at the right edge.
  const int segW = (kSpecW - gap * (segments - 1)) / segments;
  for (int b = 0; b < 3; ++b) {
    // Each bar takes a 42-pixel band, which puts the bottom edges at 92, 50 and 8.
    int y0 = kSpecH - (b + 1) * (barH + 14) + 6;
    // Rounds to the nearest segment, so a fill of 0.64 lights 6 and one of 0.04 lights none.
    int lit = int(std::lround(fills[b] * segments));
    for (int s = 0; s < segments; ++s) {
      int x0 = s * (segW + gap);
      Color c = s < lit ? kBarColors[b] : Color{1, 1, 1, 0.18f};
      FillRect(*t, x0, y0, x0 + segW, y0 + barH, c);
    }
  }
  t->Apply();
  return t;
}

// Gives a repeatable value from 0 to 1 for a lattice point and seed. The arithmetic is unsigned
// because it is meant to wrap.
float Hash(int x, int seed) {
  unsigned h = unsigned(x) * 374761393u + unsigned(seed) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Smooth 1-D value noise for the hill outlines.
float Ridge(float x, int seed) {
  int i = int(std::floor(x));
  // The weight u has zero slope at both ends, so neighbouring cells join without a kink.
  float f = x - float(i), u = f * f * (3 - 2 * f);
  return Hash(i, seed) * (1 - u) + Hash(i + 1, seed) * u;
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

struct Palette {
  Color skyTop, skyLow, far, near;
  int seed;
};

std::shared_ptr<Texture2D> LandscapePicture(const Palette& p) {
  const int w = 320, h = 200;
  auto t = std::make_shared<Texture2D>(w, h);
  for (int x = 0; x < w; ++x) {
    float fx = float(x) / float(w);
    // With noise in 0..1 the far outline stays between rows 100 and 142 and the near one between
    // 52 and 86, so the near hills never rise above the far ones.
    float farTop = h * (0.50f + 0.16f * Ridge(fx * 5, p.seed) + 0.05f * Ridge(fx * 17, p.seed + 1));
    float nearTop = h * (0.26f + 0.14f * Ridge(fx * 3 + 7, p.seed + 2) + 0.03f * Ridge(fx * 23, p.seed + 3));
    for (int y = 0; y < h; ++y) {
      float fy = float(y) / float(h);
      Color c = Mix(p.skyLow, p.skyTop, fy);
      // The order matters: sky first, then far hills, then near hills, each replacing the colour
      // before it.
      if (float(y) < farTop) c = Mix(p.far, p.skyLow, 0.25f * fy);
      if (float(y) < nearTop) c = Mix(p.near, p.far, 0.5f * fy);
      t->SetPixel(x, y, c);
    }
  }
  t->Apply();
  return t;
}

std::shared_ptr<Texture2D> LockIcon() {
  const int n = 64;
  auto t = std::make_shared<Texture2D>(n, n);
  FillRect(*t, 0, 0, n, n, {0, 0, 0, 0});
  const Color gold{0.97f, 0.78f, 0.25f, 1};
  FillRect(*t, 12, 4, 52, 34, gold);  // body
  // Shackle: a ring above the body.
  for (int y = 30; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The ring is centred two rows above the body's top edge; the test on y keeps only the part
      // that rises out of the body.
      float d = std::hypot(float(x) - 31.5f, float(y) - 36.0f);
      if (d >= 12 && d <= 18 && y >= 34) t->SetPixel(x, y, gold);
    }
  FillRect(*t, 29, 12, 35, 24, {0.25f, 0.18f, 0.05f, 1});  // keyhole
  t->Apply();
  return t;
}

}  // namespace

bool ParseSpecBars(const std::string& text, SpecBars& out, std::string& error) {
  float v[3];
  std::stringstream in(text);
  std::string part;
  int n = 0;
  while (std::getline(in, part, ',')) {
    char* end = nullptr;
    double d = std::strtod(part.c_str(), &end);
    // The count is tested before v is written, so a fourth number cannot overrun it. The range
    // test is negated so that NaN, which fails every comparison, is refused too.
    if (n >= 3 || part.empty() || *end != '\0' || !(d >= 0 && d <= 100)) {
      error = "specbars needs three numbers 0..100 separated by commas, got '" + text + "'";
      return false;
    }
    v[n++] = float(d / 100);
  }
  if (n != 3) {
    error = "specbars needs three numbers 0..100 separated by commas, got '" + text + "'";
    return false;
  }
  out = {v[0], v[1], v[2]};
  return true;
}

void RegisterLoaders() {
  Assets::RegisterLoader(typeid(Texture2D), "specbars:", [](const std::string& path, std::string& error) {
    SpecBars bars;
    // 9 is the length of "specbars:"; the loader below skips 13 for its own prefix. A changed
    // prefix needs its number changed as well.
    if (!ParseSpecBars(path.substr(9), bars, error)) return std::shared_ptr<Asset>();
    return std::shared_ptr<Asset>(SpecPicture(bars));
  });
  Assets::RegisterLoader(typeid(Texture2D), "landscapeart:", [](const std::string& path, std::string& error) {
    std::string name = path.substr(13);
    Palette p;
    if (name == "snow")
      p = {{0.55f, 0.70f, 0.86f, 1}, {0.86f, 0.92f, 0.97f, 1}, {0.78f, 0.84f, 0.90f, 1}, {0.96f, 0.97f, 1, 1}, 3};
    else if (name == "green")
      p = {{0.36f, 0.58f, 0.84f, 1}, {0.74f, 0.85f, 0.93f, 1}, {0.35f, 0.52f, 0.36f, 1}, {0.36f, 0.64f, 0.26f, 1}, 5};
    else if (name == "desert")
      p = {{0.55f, 0.66f, 0.84f, 1}, {1.0f, 0.85f, 0.68f, 1}, {0.76f, 0.62f, 0.46f, 1}, {0.88f, 0.77f, 0.58f, 1}, 7};
    else return error = "no landscape picture named '" + name + "'", std::shared_ptr<Asset>();
    return std::shared_ptr<Asset>(LandscapePicture(p));
  });
  Assets::RegisterLoader(typeid(Texture2D), "icon:lock",
                         [](const std::string&, std::string&) { return std::shared_ptr<Asset>(LockIcon()); });
}

}  // namespace showroom_art

void Turntable::Reflect(TypeBuilder<Turntable>& t) { t.field("degreesPerSecond", &Turntable::degreesPerSecond); }

// Scaling by the frame time keeps the speed independent of the frame rate: 20 degrees per second
// over 0.05 s is 1 degree.
void Turntable::OnUpdate() { transform().Rotate(Vec3(0, degreesPerSecond * Time::deltaTime(), 0)); }
