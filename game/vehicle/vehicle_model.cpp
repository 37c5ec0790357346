/*
 * Builds the vehicles' meshes in code from a VehicleLook, a set of measurements, colours and
 * features. An asset path such as "vehicle:thunder/rim" goes through the registered loader to a
 * look and a part name, and BuildVehiclePart picks the function that fills a Builder and returns
 * its mesh. Body, lamps and blob share one frame: +Z is the front, +Y up, and the origin lies
 * midway along the length and width. The parts work out shared positions separately from the same
 * fields, so housings and lamps, or tyre and rim, have to be changed together.
 */
#include "game/vehicle/vehicle_model.h"

#include <algorithm>
#include <cmath>

#include "engine/core/asset.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// Builds meshes from convex pieces; every triangle is wound to face away from its piece's centre.
class Builder {
 public:
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();

  // The four vertex arrays grow together so that one index fits them all. The normal is +Y
  // whatever face the vertex belongs to; which way a face looks is carried by the triangle's
  // winding alone.
  uint32_t Vertex(Vec3 p, Color c) {
    mesh->vertices.push_back(p);
    mesh->normals.push_back(Vec3(0, 1, 0));
    mesh->uv.push_back(Vec2(0));
    mesh->colors.push_back(c);
    return uint32_t(mesh->vertices.size() - 1);
  }
  // `inside` is a point behind the face. If the normal from the winding points towards it, two
  // corners are swapped. For (0,1,0), (1,1,0), (0,1,1) with inside at the origin, the normal is
  // (0,-1,0), its product with the centre is -1, and the swap turns the face up. The point must
  // lie off the triangle's plane, or the sign says nothing.
  void Tri(uint32_t a, uint32_t b, uint32_t c, Vec3 inside) {
    const auto& v = mesh->vertices;
    Vec3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
    if (glm::dot(n, (v[a] + v[b] + v[c]) / 3.0f - inside) < 0) std::swap(b, c);
    mesh->indices.insert(mesh->indices.end(), {a, b, c});
  }
  // The corners must follow one another round the edge, since the split runs from a to c. Each
  // quad gets four vertices of its own, so neighbouring faces can differ in colour.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col, Vec3 inside) {
    uint32_t i = Vertex(a, col), j = Vertex(b, col), k = Vertex(c, col), l = Vertex(d, col);
    Tri(i, j, k, inside);
    Tri(i, k, l, inside);
  }

  // A convex profile in the (z, y) plane extruded from x0 to x1, its side edges chamfered by
  // `chamfer` (the end caps are the profile shrunk towards its centre).
  void Prism(const std::vector<Vec2>& zy, float x0, float x1, float chamfer, Color col) {
    // The mean of the corners lies inside a convex profile. The inset, the winding test and the
    // end caps rest on that, so a profile with a dent gives wrong faces. At least three corners
    // are needed, and x0 must be below x1.
    Vec2 c(0);
    for (Vec2 p : zy) c += p;
    c /= float(zy.size());
    // Two chamfers have to fit into the width: at 0.1 wide, a chamfer of 0.06 is cut to 0.045,
    // which leaves 0.01 of full profile between them.
    chamfer = std::min(chamfer, (x1 - x0) * 0.45f);
    auto ring = [&](float x, float inset) {
      std::vector<Vec3> r;
      for (Vec2 p : zy) {
        Vec2 d = c - p;
        float len = glm::length(d);
        // A corner moves at most half its way to the centre, so a large inset on a small profile
        // cannot turn it inside out. A corner lying on the centre stays put, as it has no
        // direction to move in.
        Vec2 q = len > 1e-5f ? p + d / len * std::min(inset, len * 0.5f) : p;
        // The profile's first coordinate is z and its second y, so they change places here.
        r.push_back(Vec3(x, q.y, q.x));
      }
      return r;
    };
    std::vector<std::vector<Vec3>> rings = {ring(x0, chamfer), ring(x0 + chamfer, 0), ring(x1 - chamfer, 0),
                                            ring(x1, chamfer)};
    Vec3 inside((x0 + x1) * 0.5f, c.y, c.x);
    size_t n = zy.size();
    // Four rings make three bands: chamfer, full section, chamfer. With the eight-cornered profile
    // of Box that is 48 triangles, and the two caps add 6 each, 60 in all.
    for (size_t r = 0; r + 1 < rings.size(); ++r)
      for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Quad(rings[r][i], rings[r][j], rings[r + 1][j], rings[r + 1][i], col, inside);
      }
    for (const auto& cap : {rings.front(), rings.back()}) {
      uint32_t first = Vertex(cap[0], col);
      uint32_t prev = Vertex(cap[1], col);
      // The cap is a fan from its first corner, which covers the profile only while it is convex.
      for (size_t i = 2; i < n; ++i) {
        uint32_t cur = Vertex(cap[i], col);
        Tri(first, prev, cur, inside);
        prev = cur;
      }
    }
  }

  // A box with chamfered edges.
  void Box(Vec3 lo, Vec3 hi, float chamfer, Color col) {
    // This cuts the edges that run along x; Prism limits the chamfer at the x ends by itself. A
    // lamp only 0.015 deep that asks for 0.01 gets 0.00675 here. `lo` must be below `hi` on each
    // axis.
    float ch = std::min({chamfer, (hi.y - lo.y) * 0.45f, (hi.z - lo.z) * 0.45f});
    Prism({{lo.z + ch, lo.y},
           {hi.z - ch, lo.y},
           {hi.z, lo.y + ch},
           {hi.z, hi.y - ch},
           {hi.z - ch, hi.y},
           {lo.z + ch, hi.y},
           {lo.z, hi.y - ch},
           {lo.z, lo.y + ch}},
          lo.x, hi.x, chamfer, col);
  }

  // A tube from a to b (a low-poly prism of `sides` faces).
  void Tube(Vec3 a, Vec3 b, float radius, Color col, int sides = 6) {
    Vec3 axis = b - a;
    float len = glm::length(axis);
    // A tube without length has no direction, and the division below would fail.
    if (len < 1e-5f) return;
    axis /= len;
    // The cross product needs a helper that is not parallel to the tube. Y serves until the tube
    // is within about 26 degrees of vertical, then X takes over.
    Vec3 u = glm::normalize(glm::cross(axis, std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
    Vec3 v = glm::cross(axis, u);
    Vec3 mid = (a + b) * 0.5f;
    // Only the sides are built; both ends stay open, so a tube's ends should be sunk into another
    // part or too small to notice.
    for (int i = 0; i < sides; ++i) {
      float t0 = 2 * kPi * float(i) / float(sides), t1 = 2 * kPi * float(i + 1) / float(sides);
      Vec3 o0 = (u * std::cos(t0) + v * std::sin(t0)) * radius, o1 = (u * std::cos(t1) + v * std::sin(t1)) * radius;
      Quad(a + o0, a + o1, b + o1, b + o0, col, mid);
    }
  }

  std::shared_ptr<Mesh> Done(const std::string& name) {
    mesh->name = name;
    mesh->RecalculateBounds();
    return mesh;
  }
};

// A factor above 1 brightens and stops at 1: a blue of 0.88 times 1.15 would be 1.012 and becomes
// 1. Alpha is left as it is.
Color Shade(Color c, float k) {
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// The tyre's axle is the local X axis: rows of tread blocks, offset between the two halves so the
// turning reads, and flat sidewalls down to the rim.
std::shared_ptr<Mesh> Tyre(const VehicleLook& v) {
  Builder b;
  const int n = 20;
  // The inner radius, 0.62 of the wheel, is the rim's outer radius in Rim; changing one alone
  // opens a gap or makes them overlap. For a wheel of 0.4 the rim edge is at 0.248 and the grooves
  // at 0.372.
  const float r = v.wheelRadius, w = v.tyreWidth * 0.5f, inner = r * 0.62f, groove = r * 0.93f;
  const Color rubber{0.10f, 0.10f, 0.11f, 1}, wall{0.14f, 0.14f, 0.15f, 1};
  auto at = [&](float t, float rad, float x) { return Vec3(x, std::sin(t) * rad, std::cos(t) * rad); };
  for (int i = 0; i < n; ++i) {
    float t0 = 2 * kPi * float(i) / float(n), t1 = 2 * kPi * float(i + 1) / float(n);
    for (int half = 0; half < 2; ++half) {
      float x0 = half ? 0.0f : -w, x1 = half ? w : 0.0f;
      // Block and groove alternate like a chequerboard: segment 0 is raised on the left half and
      // low on the right, segment 1 the other way round. `n` must stay even for the pattern to
      // close on itself.
      float rad = ((i + half) % 2 == 0) ? r : groove;
      b.Quad(at(t0, rad, x0), at(t1, rad, x0), at(t1, rad, x1), at(t0, rad, x1), rubber, Vec3(0));
      // The step between a block and the groove beside it.
      if (half == 0) {
        float other = ((i + 1) % 2 == 0) ? r : groove;
        b.Quad(at(t0, rad, 0), at(t1, rad, 0), at(t1, other, 0), at(t0, other, 0), rubber, Vec3(-1, 0, 0) * r);
      }
      float next = (((i + 1) + half) % 2 == 0) ? r : groove;
      b.Quad(at(t1, rad, x0), at(t1, next, x0), at(t1, next, x1), at(t1, rad, x1), rubber, at(t1 - 0.1f, 0, 0));
    }
    for (float x : {-w, w}) {
      // Adding (x > 0) picks the tread half on this side, so the sidewall ends at the height of
      // the block or groove it meets.
      float rad0 = ((i + (x > 0)) % 2 == 0) ? r : groove;
      b.Quad(at(t0, inner, x), at(t1, inner, x), at(t1, rad0, x), at(t0, rad0, x), wall, Vec3(-x, 0, 0));
    }
  }
  return b.Done(v.style + " tyre");
}

// Rim: a dished disc with spokes on both faces (left and right wheels share it) and a hub cap.
std::shared_ptr<Mesh> Rim(const VehicleLook& v) {
  Builder b;
  const float r = v.wheelRadius * 0.62f, w = v.tyreWidth * 0.5f;
  const Color dark = Shade(v.rim, 0.35f);
  const int n = 16;
  for (int i = 0; i < n; ++i) {
    float t0 = 2 * kPi * float(i) / float(n), t1 = 2 * kPi * float(i + 1) / float(n);
    // The outer ring sits at 0.7 of the half width and the dark disc at 0.42, which gives the
    // dished look. `inside` is on the far side of the wheel, so both faces look outwards.
    for (float x : {-w * 0.7f, w * 0.7f}) {
      Vec3 c(0);
      b.Quad(Vec3(x, std::sin(t0) * r, std::cos(t0) * r), Vec3(x, std::sin(t1) * r, std::cos(t1) * r),
             Vec3(x, std::sin(t1) * r * 0.86f, std::cos(t1) * r * 0.86f),
             Vec3(x, std::sin(t0) * r * 0.86f, std::cos(t0) * r * 0.86f), v.rim, Vec3(-x, 0, 0));
      // The last corner is given twice: the segment is a triangle to the hub, and the quad's
      // second half has no area.
      b.Quad(Vec3(x * 0.6f, std::sin(t0) * r * 0.86f, std::cos(t0) * r * 0.86f),
             Vec3(x * 0.6f, std::sin(t1) * r * 0.86f, std::cos(t1) * r * 0.86f), Vec3(x * 0.6f, 0, 0),
             Vec3(x * 0.6f, 0, 0), dark, Vec3(-x, 0, 0) + c);
    }
  }
  for (int s = 0; s < v.spokes; ++s) {
    float t = 2 * kPi * float(s) / float(v.spokes);
    Vec3 dir(0, std::sin(t), std::cos(t)), side(0, std::cos(t), -std::sin(t));
    for (float x : {-w * 0.72f, w * 0.72f}) {
      Vec3 lo = dir * (r * 0.18f), hi = dir * (r * 0.9f);
      // `depth` takes the sign of x, so that `o - d` lies towards the middle of the wheel on
      // either face and the same three quads serve both.
      float sw = r * 0.11f, depth = 0.03f * (x > 0 ? 1.0f : -1.0f);
      Vec3 o(x, 0, 0), d(depth, 0, 0);
      Vec3 inside = o + (lo + hi) * 0.5f - d * 0.5f;
      b.Quad(o + lo - side * sw, o + hi - side * sw, o + hi + side * sw, o + lo + side * sw, v.rim, inside - d);
      // The flanks are told apart by shifting `inside` a whole unit across the spoke, so that each
      // one faces away from the other.
      b.Quad(o + lo - side * sw, o + hi - side * sw, o + hi - side * sw - d, o + lo - side * sw - d, Shade(v.rim, 0.7f),
             inside + side);
      b.Quad(o + lo + side * sw, o + hi + side * sw, o + hi + side * sw - d, o + lo + side * sw - d, Shade(v.rim, 0.7f),
             inside - side);
    }
  }
  // One box through the whole wheel caps both faces. It reaches 0.78 of the half width, past the
  // spokes at 0.72, and its half size of 0.2 r covers their inner ends at 0.18 r.
  b.Box({-w * 0.78f, -r * 0.2f, -r * 0.2f}, {w * 0.78f, r * 0.2f, r * 0.2f}, r * 0.06f, Shade(v.rim, 1.15f));
  return b.Done(v.style + " rim");
}

// A flat wheel on its side for the spare on the tailgate (axle along Z).
void SpareWheel(Builder& b, Vec3 centre, float r, float w, Color rubber, Color rim) {
  const int n = 12;
  for (int i = 0; i < n; ++i) {
    float t0 = 2 * kPi * float(i) / float(n), t1 = 2 * kPi * float(i + 1) / float(n);
    auto at = [&](float t, float rad, float z) { return centre + Vec3(std::cos(t) * rad, std::sin(t) * rad, z); };
    // Tread, rear sidewall and a shallow cone for the rim. The side towards the tailgate is left
    // open, as the wheel hangs against the body.
    b.Quad(at(t0, r, 0), at(t1, r, 0), at(t1, r, -w), at(t0, r, -w), rubber, centre - Vec3(0, 0, w * 0.5f));
    b.Quad(at(t0, r * 0.62f, -w), at(t1, r * 0.62f, -w), at(t1, r, -w), at(t0, r, -w), rubber, centre);
    // First and last corner coincide at the hub, so only the first triangle counts. The hub is at
    // 0.8 of the width and the rim edge at the full width, which sinks the middle.
    b.Quad(at(t0, 0, -w * 0.8f), at(t1, r * 0.62f, -w), at(t0, r * 0.62f, -w), at(t0, 0, -w * 0.8f), rim, centre);
  }
}

std::shared_ptr<Mesh> Body(const VehicleLook& v) {
  Builder b;
  const float hw = v.width * 0.5f, zf = v.length * 0.5f, zr = -zf;
  const float y0 = v.bodyBottom + 0.06f, y1 = v.bodyTop;
  const float fw = v.wheelbase * 0.5f, rw = -v.wheelbase * 0.5f;
  const float arch = v.wheelRadius + 0.07f;
  // On a tall body the arch decides: the crawler has min(0.545, 0.40) = 0.40. On a low one the
  // limit below the body's top does: thunder has min(0.37, 0.40) = 0.37.
  const float ys = std::min(y1 - 0.08f, v.wheelY + arch);  // the shoulder line over the arches
  const Color paint = v.paint, trim = v.trim, lowPaint = Shade(v.paint, 0.85f);

  // Upper hull: the shoulder, the bonnet falling away to the grille, the tail.
  float bonnetEdge = y1 - v.bonnetDrop;
  b.Prism({{zr + 0.06f, ys},
           {zf - 0.04f, ys},
           {zf, ys + 0.05f},
           {zf, bonnetEdge - 0.04f},
           {zf - 0.3f, bonnetEdge + 0.02f},
           {v.cabinFront, y1},
           {zr + 0.08f, y1},
           {zr, y1 - 0.08f}},
          -hw, hw, 0.06f, paint);
  // Lower hull: full width at the overhangs and the sill, narrower where the wheels are.
  auto lower = [&](float za, float zb, float x) {
    // Where a wheel sits close to the bumper the overhang shrinks to nothing or less; such a piece
    // is left out.
    if (zb - za < 0.05f) return;
    b.Prism({{za, y0}, {zb, y0}, {zb, ys}, {za, ys}}, -x, x, 0.05f, lowPaint);
  };
  // In order: the front overhang, the sill between the wheels, the rear overhang, and a core along
  // the whole length that leaves room for the wheels. For the crawler the core's half width is
  // 0.95 - 0.32 - 0.12 = 0.51.
  lower(fw + arch - 0.02f, zf - 0.02f, hw - 0.01f);
  lower(rw + arch - 0.02f, fw - arch + 0.02f, hw - 0.04f);
  lower(zr + 0.02f, rw - arch + 0.02f, hw - 0.01f);
  lower(zr + 0.1f, zf - 0.1f, hw - v.tyreWidth - 0.12f);
  // Arches: a flared trim ring over each wheel opening.
  for (float wz : {fw, rw}) {
    const int seg = 7;
    for (int i = 0; i < seg; ++i) {
      // Seven pieces of about 26 degrees each span the upper half circle, from the front of the
      // wheel over the top to the back.
      float t0 = kPi * float(i) / float(seg), t1 = kPi * float(i + 1) / float(seg);
      auto p = [&](float t, float rad) { return Vec2(wz + std::cos(t) * rad, v.wheelY + std::sin(t) * rad); };
      std::vector<Vec2> piece = {p(t0, arch), p(t1, arch), p(t1, arch + 0.09f), p(t0, arch + 0.09f)};
      // Pieces that lie wholly below the hull's lower edge are dropped, or they would hang in the
      // air beside the wheel.
      if (piece[0].y < y0 - 0.02f && piece[1].y < y0 - 0.02f) continue;
      b.Prism(piece, hw - 0.08f, hw + 0.05f, 0.02f, trim);
      std::vector<Vec2> mirrored = piece;
      // Mirroring changes x only, so the profile stays the same; the limits are negated and
      // swapped to keep the lower one first, as Prism needs.
      b.Prism(mirrored, -hw - 0.05f, -hw + 0.08f, 0.02f, trim);
    }
  }
  // Bumpers and the grille.
  b.Box({-hw + 0.05f, y0 - 0.04f, zf - 0.12f}, {hw - 0.05f, y0 + 0.2f, zf + 0.1f}, 0.05f, trim);
  b.Box({-hw + 0.05f, y0 - 0.04f, zr - 0.1f}, {hw - 0.05f, y0 + 0.2f, zr + 0.12f}, 0.05f, trim);
  b.Box({-hw * 0.45f, y0 + 0.24f, zf - 0.02f}, {hw * 0.45f, bonnetEdge - 0.08f, zf + 0.015f}, 0.02f, Shade(trim, 0.6f));
  for (int i = 0; i < 3; ++i) {
    // Three bars spread evenly between fixed margins: for the crawler, with y0 -0.265 and the
    // bonnet edge at 0.585, they lie at 0.015, 0.22 and 0.425.
    float y = y0 + 0.28f + float(i) * (bonnetEdge - 0.16f - y0 - 0.28f) / 2.0f;
    b.Box({-hw * 0.42f, y - 0.012f, zf + 0.01f}, {hw * 0.42f, y + 0.012f, zf + 0.03f}, 0.005f, Shade(v.rim, 0.9f));
  }

  // Cabin: tinted glass with painted pillars and roof.
  const float cw = v.cabinWidth * 0.5f, ct = v.cabinTop;
  // With an open bed the cab is at most 1.5 m long at its foot. The dune runner's rear moves from
  // -1.45 to 0.25 - 1.5 = -1.25, and the bed takes the space behind it.
  const float cf = v.cabinFront, cr = v.openBed ? std::max(v.cabinRear, cf - 1.5f) : v.cabinRear;
  const float roofF = cf - v.screenRake, roofR = cr + v.rearRake;
  b.Prism({{cr, y1 - 0.01f}, {cf, y1 - 0.01f}, {roofF, ct - 0.06f}, {roofR, ct - 0.06f}}, -cw, cw, 0.03f, v.glass);
  // The roof starts 0.01 below the top of the glass and is a little wider, so no gap shows between
  // them.
  b.Prism({{roofR - 0.03f, ct - 0.07f}, {roofF + 0.03f, ct - 0.07f}, {roofF - 0.02f, ct}, {roofR + 0.02f, ct}},
          -cw - 0.015f, cw + 0.015f, 0.03f, v.has(VehicleFeature::RollCage) ? trim : paint);
  auto pillar = [&](Vec2 foot, Vec2 head, float thick, Color c) {
    // Foot and head are (z, y) points and must differ, as their difference is normalised. The
    // pillar is 0.05 thick in x and straddles the side of the glass, so it stands out from it.
    Vec2 along = glm::normalize(head - foot), across(-along.y, along.x);
    across *= thick * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
      float x = side * cw;
      b.Prism({foot - across, foot + across, head + across, head - across}, x - 0.025f, x + 0.025f, 0.008f, c);
    }
  };
  Color pillarCol = v.has(VehicleFeature::RollCage) ? trim : paint;
  pillar({cf, y1}, {roofF, ct - 0.05f}, 0.09f, pillarCol);
  pillar({cr, y1}, {roofR, ct - 0.05f}, 0.12f, pillarCol);
  float midZ = (cf + cr) * 0.5f - 0.1f;
  // The head moves by half of what the cabin's middle moves from foot to roof. For the dune runner
  // that is (-1.45 + 1.0) * 0.25, about 0.11 towards the rear.
  pillar({midZ, y1}, {midZ + (roofF + roofR - cf - cr) * 0.25f, ct - 0.05f}, 0.08f, pillarCol);
  // Highlights: a pale streak across the windscreen and each side window, just off the glass.
  const Color shine{0.62f, 0.72f, 0.80f, 1};
  {
    // At right angles to the sloping screen, pointing up and forward. `on` runs from the bonnet at
    // t = 0 to the roof at t = 1 and lifts the streak 0.012 along this normal, so that it does not
    // fight with the glass for the same depth.
    Vec3 n = glm::normalize(Vec3(0, cf - roofF, ct - 0.06f - y1));
    auto on = [&](float x, float t) { return Vec3(x, y1 + (ct - 0.06f - y1) * t, cf + (roofF - cf) * t) + n * 0.012f; };
    b.Quad(on(-cw * 0.7f, 0.25f), on(-cw * 0.45f, 0.25f), on(-cw * 0.05f, 0.85f), on(-cw * 0.3f, 0.85f), shine,
           Vec3(0, y1, cr));
  }
  for (float side : {-1.0f, 1.0f}) {
    float x = side * (cw + 0.004f);
    float za = (cf + cr) * 0.5f + 0.2f, ya = y1 + 0.06f, yb = ct - 0.12f;
    b.Quad(Vec3(x, ya, za), Vec3(x, ya, za + 0.16f), Vec3(x, yb, za + 0.42f), Vec3(x, yb, za + 0.26f), shine,
           Vec3(0, ya, za));
  }
  if (v.openBed) {
    // The bed behind the cabin: low walls around a dark floor.
    float bz0 = zr + 0.15f, bz1 = cr - 0.05f;
    b.Box({-hw + 0.05f, y1 - 0.02f, bz0}, {hw - 0.05f, y1 + 0.02f, bz1}, 0.01f, Shade(trim, 0.7f));
    for (float side : {-1.0f, 1.0f})
      b.Box({side > 0 ? hw - 0.1f : -hw + 0.02f, y1, bz0}, {side > 0 ? hw - 0.02f : -hw + 0.1f, y1 + 0.22f, bz1}, 0.03f,
            paint);
    b.Box({-hw + 0.02f, y1, bz0 - 0.04f}, {hw - 0.02f, y1 + 0.22f, bz0 + 0.05f}, 0.03f, paint);
  }

  // Light housings; the lamps themselves are the head, brake and reverse meshes.
  for (float side : {-1.0f, 1.0f}) {
    // Lamps uses the same x and the same heights below the bonnet edge and the body's top. The
    // housings stand 0.012 out from the body and the lamps 0.03, so the lamps show.
    float x = side * (hw - 0.24f);
    b.Box({x - 0.2f, bonnetEdge - 0.2f, zf - 0.05f}, {x + 0.2f, bonnetEdge - 0.02f, zf + 0.012f}, 0.02f, trim);
    b.Box({x - 0.16f, y1 - 0.24f, zr - 0.012f}, {x + 0.16f, y1 - 0.04f, zr + 0.05f}, 0.02f, trim);
  }
  // Mirrors.
  for (float side : {-1.0f, 1.0f})
    b.Box({side > 0 ? cw : -cw - 0.16f, y1 + 0.08f, cf - 0.22f}, {side > 0 ? cw + 0.16f : -cw, y1 + 0.2f, cf - 0.12f},
          0.02f, paint);

  // ---- features ----
  if (v.has(VehicleFeature::RoofRack)) {
    float z0 = roofR + 0.1f, z1 = roofF - 0.05f, y = ct + 0.08f;
    for (float side : {-1.0f, 1.0f}) {
      float x = side * (cw - 0.08f);
      b.Tube({x, y, z0}, {x, y, z1}, 0.025f, trim);
      b.Tube({x, ct, z0 + 0.05f}, {x, y, z0 + 0.05f}, 0.02f, trim);
      b.Tube({x, ct, z1 - 0.05f}, {x, y, z1 - 0.05f}, 0.02f, trim);
    }
    for (int i = 0; i < 4; ++i) {
      // The half step puts the bars at 1/8, 3/8, 5/8 and 7/8 of the rails, clear of their ends.
      float z = z0 + (z1 - z0) * (float(i) + 0.5f) / 4.0f;
      b.Tube({-cw + 0.08f, y, z}, {cw - 0.08f, y, z}, 0.02f, trim);
    }
    b.Box({-cw * 0.55f, y + 0.02f, z0 + 0.15f}, {cw * 0.3f, y + 0.2f, z0 + 0.65f}, 0.04f,
          Color(0.32f, 0.36f, 0.24f, 1));
  }
  if (v.has(VehicleFeature::SpareWheel)) {
    float r = v.wheelRadius * 0.92f;
    SpareWheel(b, {0, (y0 + y1) * 0.5f + 0.12f, zr - 0.01f}, r, v.tyreWidth * 0.8f, Color(0.1f, 0.1f, 0.11f, 1), v.rim);
  }
  if (v.has(VehicleFeature::Snorkel)) {
    float x = hw + 0.02f, z = cf + 0.05f;
    // The snorkel is on the +X side only: up along the wing, then back and inwards along the
    // screen pillar to a head at roof height.
    b.Tube({x, ys + 0.05f, z + 0.15f}, {x, y1 + 0.05f, z + 0.12f}, 0.055f, trim);
    b.Tube({x, y1 + 0.05f, z + 0.12f}, {x - 0.07f, ct - 0.02f, roofF + 0.04f}, 0.055f, trim);
    b.Box({x - 0.15f, ct - 0.06f, roofF - 0.02f}, {x, ct + 0.08f, roofF + 0.14f}, 0.03f, trim);
  }
  if (v.has(VehicleFeature::LightBar)) {
    // Lamps repeats this position from the same fields: the bar's front is at roofF + 0.15, where
    // its four lamps begin.
    float y = ct + 0.05f, z = roofF + 0.08f;
    b.Box({-cw * 0.8f, y - 0.05f, z - 0.05f}, {cw * 0.8f, y + 0.09f, z + 0.07f}, 0.02f, trim);
    for (float side : {-1.0f, 1.0f})
      b.Tube({side * cw * 0.6f, ct - 0.02f, z}, {side * cw * 0.6f, y - 0.05f, z}, 0.015f, trim);
  }
  if (v.has(VehicleFeature::RollCage)) {
    Color bar = Shade(v.trim, 1.6f);
    float z0 = zr + 0.3f, top = ct + 0.12f;
    for (float side : {-1.0f, 1.0f}) {
      float x = side * (hw - 0.12f);
      // The cage leans in by 8 % towards the top. The cross bars below use the same 0.92, or they
      // would miss the side rails.
      b.Tube({x, y1, z0}, {x * 0.92f, top, roofR + 0.05f}, 0.035f, bar);
      b.Tube({x * 0.92f, top, roofR + 0.05f}, {x * 0.92f, top, roofF + 0.02f}, 0.035f, bar);
      b.Tube({x * 0.92f, top, roofF + 0.02f}, {x, y1 + 0.02f, cf + 0.05f}, 0.035f, bar);
    }
    for (float z : {roofR + 0.05f, roofF + 0.02f})
      b.Tube({-(hw - 0.12f) * 0.92f, top, z}, {(hw - 0.12f) * 0.92f, top, z}, 0.035f, bar);
    b.Tube({-(hw - 0.12f), y1 + 0.25f, z0 + 0.2f}, {hw - 0.12f, y1 + 0.25f, z0 + 0.2f}, 0.035f, bar);
  }
  // Exhaust pipe under the rear bumper (the boost flame comes out of it).
  b.Tube({hw * 0.5f, y0 + 0.02f, zr + 0.3f}, {hw * 0.5f, y0 + 0.02f, zr - 0.13f}, 0.045f, Shade(v.rim, 0.6f));
  return b.Done(v.style + " body");
}

// Lamps sit just proud of their housings; each set is its own mesh so the game can light it.
std::shared_ptr<Mesh> Lamps(const VehicleLook& v, const std::string& part) {
  Builder b;
  const float hw = v.width * 0.5f, zf = v.length * 0.5f, zr = -zf, y1 = v.bodyTop;
  const float bonnetEdge = y1 - v.bonnetDrop;
  // White leaves the lamps without a tint of their own; their housings and the body carry the
  // paint.
  const Color white = Color::White();
  for (float side : {-1.0f, 1.0f}) {
    float x = side * (hw - 0.24f);
    if (part == "head") {
      b.Box({x - 0.17f, bonnetEdge - 0.18f, zf}, {x + 0.17f, bonnetEdge - 0.04f, zf + 0.03f}, 0.02f, white);
    } else if (part == "brake") {
      b.Box({x - 0.13f, y1 - 0.22f, zr - 0.03f}, {x + 0.13f, y1 - 0.12f, zr}, 0.01f, white);
    } else {
      // Reached for "reverse", the one other name BuildVehiclePart lets through. This lamp sits
      // 0.005 above the brake lamp in the same housing.
      b.Box({x - 0.13f, y1 - 0.115f, zr - 0.03f}, {x + 0.13f, y1 - 0.06f, zr}, 0.01f, white);
    }
  }
  if (part == "head" && v.has(VehicleFeature::LightBar)) {
    float y = v.cabinTop + 0.05f, z = v.cabinFront - v.screenRake + 0.15f, cw = v.cabinWidth * 0.5f;
    for (int i = 0; i < 4; ++i) {
      // Four lamps from -0.7 to 0.7 of the cabin's half width: with thunder's 0.8 they are at
      // -0.56, -0.19, 0.19 and 0.56.
      float x = -cw * 0.7f + float(i) * cw * 1.4f / 3.0f;
      b.Box({x - 0.1f, y - 0.03f, z}, {x + 0.1f, y + 0.07f, z + 0.015f}, 0.01f, white);
    }
  }
  return b.Done(v.style + " " + part);
}

// The blob shadow: an ellipse a little larger than the footprint, dark in the middle and clear
// at the rim, facing +Y.
std::shared_ptr<Mesh> Blob(const VehicleLook& v) {
  Builder b;
  const int n = 24;
  // A cold dark, as the sky lights a shadow; the per-landscape strength scales its alpha.
  // Just past the body's outline: the sun's offset stretches it on the side away from the sun.
  const float rx = v.width * 0.62f, rz = v.length * 0.56f;
  const Color core{0.06f, 0.09f, 0.17f, 0.7f}, mid{0.06f, 0.09f, 0.17f, 0.6f}, rim{0.06f, 0.09f, 0.17f, 0};
  // The rings share their vertices instead of using Quad, so the alpha blends across the
  // triangles: from 0.7 to 0.6 over most of the blob, then quickly down to 0.
  uint32_t c = b.Vertex(Vec3(0), core);
  std::vector<uint32_t> inner, outer;
  for (int i = 0; i < n; ++i) {
    float t = 2 * kPi * float(i) / float(n);
    inner.push_back(b.Vertex(Vec3(std::cos(t) * rx * 0.78f, 0, std::sin(t) * rz * 0.82f), mid));
    outer.push_back(b.Vertex(Vec3(std::cos(t) * rx, 0, std::sin(t) * rz), rim));
  }
  // A point below the flat disc serves as the inside, which turns all its triangles upwards.
  const Vec3 below(0, -1, 0);
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    b.Tri(c, inner[size_t(i)], inner[size_t(j)], below);
    b.Tri(inner[size_t(i)], outer[size_t(i)], outer[size_t(j)], below);
    b.Tri(inner[size_t(i)], outer[size_t(j)], inner[size_t(j)], below);
  }
  return b.Done(v.style + " blob");
}

}  // namespace

// Built on the first call and constant afterwards, so the pointers FindVehicleLook returns stay
// valid for the rest of the run. A look sets only what differs from the struct's defaults. The
// style is the key in asset paths, so renaming one breaks the paths that use it.
const std::vector<VehicleLook>& VehicleLooks() {
  static const std::vector<VehicleLook> looks = [] {
    std::vector<VehicleLook> out;
    VehicleLook ranger;  // an estate with a roof rack
    ranger.style = "ranger";
    ranger.features = int(VehicleFeature::RoofRack);
    out.push_back(ranger);

    VehicleLook dune;  // a low pickup under a roll cage
    dune.style = "dune_runner";
    dune.length = 4.7f, dune.width = 1.86f, dune.bodyBottom = -0.125f, dune.bodyTop = 0.425f;
    dune.cabinFront = 0.25f, dune.cabinRear = -1.45f, dune.cabinTop = 0.87f, dune.cabinWidth = 1.5f;
    dune.screenRake = 0.5f, dune.rearRake = 0.05f, dune.openBed = true, dune.bonnetDrop = 0.12f;
    dune.paint = {0.89f, 0.70f, 0.24f, 1}, dune.trim = {0.2f, 0.17f, 0.14f, 1}, dune.rim = {0.2f, 0.2f, 0.21f, 1};
    dune.spokes = 6;
    dune.features = int(VehicleFeature::RollCage);
    out.push_back(dune);

    VehicleLook crawler;  // a tall box with a snorkel and a spare on the tailgate
    crawler.style = "ridge_crawler";
    crawler.length = 4.3f, crawler.width = 1.9f, crawler.bodyBottom = -0.325f, crawler.bodyTop = 0.625f;
    crawler.cabinFront = 1.1f, crawler.cabinRear = -1.5f, crawler.cabinTop = 1.4f, crawler.cabinWidth = 1.8f;
    crawler.screenRake = 0.25f, crawler.rearRake = 0.02f, crawler.bonnetDrop = 0.04f;
    crawler.wheelRadius = 0.42f, crawler.wheelY = -0.09f, crawler.tyreWidth = 0.32f, crawler.spokes = 8;
    crawler.paint = {0.31f, 0.49f, 0.23f, 1}, crawler.rim = {0.22f, 0.22f, 0.23f, 1};
    crawler.features = int(VehicleFeature::Snorkel) | int(VehicleFeature::SpareWheel);
    out.push_back(crawler);

    VehicleLook thunder;  // a wide, low rally car with a light bar
    thunder.style = "thunder";
    thunder.length = 4.6f, thunder.width = 1.95f, thunder.bodyBottom = -0.15f, thunder.bodyTop = 0.45f;
    thunder.cabinFront = 0.55f, thunder.cabinRear = -1.45f, thunder.cabinTop = 0.93f, thunder.cabinWidth = 1.6f;
    thunder.screenRake = 0.6f, thunder.rearRake = 0.4f, thunder.bonnetDrop = 0.14f;
    thunder.wheelRadius = 0.4f, thunder.wheelY = -0.07f, thunder.spokes = 10;
    thunder.paint = {0.16f, 0.35f, 0.72f, 1}, thunder.trim = {0.07f, 0.08f, 0.09f, 1},
    thunder.rim = {0.85f, 0.85f, 0.88f, 1};
    thunder.features = int(VehicleFeature::LightBar);
    out.push_back(thunder);
    return out;
  }();
  return looks;
}

// The match is exact, including case; an unknown style gives null, which the loader turns into an
// error.
const VehicleLook* FindVehicleLook(const std::string& style) {
  for (const VehicleLook& l : VehicleLooks())
    if (l.style == style) return &l;
  return nullptr;
}

// An unknown part name gives null and a text in `error`; on success `error` is not touched.
std::shared_ptr<Mesh> BuildVehiclePart(const VehicleLook& look, const std::string& part, std::string& error) {
  if (part == "body") return Body(look);
  if (part == "tyre") return Tyre(look);
  if (part == "rim") return Rim(look);
  if (part == "blob") return Blob(look);
  if (part == "head" || part == "brake" || part == "reverse") return Lamps(look, part);
  error = "no vehicle part '" + part + "'";
  return nullptr;
}

void RegisterVehicleMeshes() {
  // "vehicle:<style>/<part>"
  Assets::RegisterLoader(typeid(Mesh), "vehicle:", [](const std::string& path, std::string& error) {
    // The prefix "vehicle:" is 8 characters long. "vehicle:thunder/rim" leaves "thunder/rim",
    // split at the first slash into the style "thunder" and the part "rim".
    std::string rest = path.substr(8);
    size_t slash = rest.find('/');
    const VehicleLook* look = slash == std::string::npos ? nullptr : FindVehicleLook(rest.substr(0, slash));
    // A path without a slash ends here as well as an unknown style. The comma expression sets
    // `error` first and then returns the null pointer.
    if (!look) return error = path + ": no such vehicle", std::shared_ptr<Asset>();
    return std::shared_ptr<Asset>(BuildVehiclePart(*look, rest.substr(slash + 1), error));
  });
}
