/*
 * Keeps skid marks as a ring of points and turns them into one mesh of fading quads. AddSkidMark
 * returns the slot it used, and the caller passes that back as lastIndex to continue the mark, or
 * -1 to begin another. Each point holds the slot and stamp of the one before it, and segmentCount
 * and CollectDraws accept that link only while the stamp still matches. CollectDraws rebuilds the
 * mesh whenever there are points, so fading depends only on the current time.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

namespace engine {

void SkidStrip::Reflect(TypeBuilder<SkidStrip>& t) {
  t.field("maxSegments", &SkidStrip::maxSegments)
      .field("width", &SkidStrip::width)
      .field("lifeSeconds", &SkidStrip::lifeSeconds)
      .field("groundOffset", &SkidStrip::groundOffset)
      .field("minSpacing", &SkidStrip::minSpacing)
      .field("treadLength", &SkidStrip::treadLength)
      .field("color", &SkidStrip::color)
      .field("presetPath", &SkidStrip::presetPath)
      .readonly<int>("segmentCount", [](const SkidStrip& s) { return s.segmentCount(); })
      .operation("Clear", &SkidStrip::Clear);
}

void SkidStrip::OnStart() {
  int last = -1;
  // Feeding each returned slot back in joins the preset points into a single mark.
  for (Vec3 p : presetPath) last = AddSkidMark(p, {0, 1, 0}, 1, last);
}

int SkidStrip::AddSkidMark(Vec3 position, Vec3 normal, float intensity, int lastIndex) {
  // At least one slot, so the modulo below never divides by zero.
  size_t cap = size_t(std::clamp(maxSegments, 1, 1 << 20));
  // A lowered maxSegments drops every mark, as links could name slots past the new end; a raised
  // one lets the ring grow on.
  if (points_.size() != cap && points_.size() > cap) points_.clear(), next_ = 0;
  if (lastIndex < -1 || lastIndex >= int(cap)) {
    Log::Line("SkidStrip::AddSkidMark: point " + std::to_string(lastIndex) + " does not exist; starting a new mark");
    lastIndex = -1;
  }
  float len = glm::length(normal);
  normal = len > 1e-6f ? normal / len : Vec3(0, 1, 0);
  Point p;
  p.position = position + normal * groundOffset;
  p.normal = normal;
  p.intensity = Clamp01(intensity);
  p.time = Time::time();
  p.stamp = ++stampCounter_;
  p.side = Vec3(0);
  if (lastIndex >= 0 && size_t(lastIndex) < points_.size()) {
    Point& prev = points_[size_t(lastIndex)];
    Vec3 dir = p.position - prev.position;
    // Standing still or spinning on the spot adds nothing: short steps would stack their quads
    // into an opaque patch.
    float step = glm::length(dir);
    // The caller gets its old slot back, so short steps add up until the distance from that point
    // reaches minSpacing.
    if (step < std::max(1e-4f, minSpacing)) return lastIndex;
    p.along = prev.along + step;
    Vec3 side = glm::cross(normal, glm::normalize(dir));
    if (glm::length(side) > 1e-6f) side = glm::normalize(side) * (width * 0.5f);
    p.side = side;
    // A mark's first point has no direction of its own, so it takes its side from the first
    // segment. This must precede the push_back below, which may move the storage prev refers to.
    if (prev.side == Vec3(0)) prev.side = side;
    p.previous = lastIndex;
  }
  // Remember which point this one continues so that a reused slot is never joined by mistake.
  p.previousStamp = p.previous >= 0 ? points_[size_t(p.previous)].stamp : 0;
  size_t slot;
  if (points_.size() < cap) {
    slot = points_.size();
    points_.push_back(p);
  } else {
    slot = next_;
    points_[slot] = p;
  }
  // Once full, the oldest slot goes next: with cap 3, slots 0, 1, 2 fill and the fourth point
  // overwrites 0.
  next_ = (slot + 1) % cap;
  // The bounds only grow until Clear; overwritten points do not shrink them.
  if (!haveBounds_) bounds_ = {p.position, Vec3(width)}, haveBounds_ = true;
  bounds_.Encapsulate(p.position + Vec3(width));
  bounds_.Encapsulate(p.position - Vec3(width));
  ++version_;
  return int(slot);
}

void SkidStrip::Clear() {
  points_.clear();
  next_ = 0;
  haveBounds_ = false;
  ++version_;
}

// Counts intact links, including segments already faded out.
int SkidStrip::segmentCount() const {
  int n = 0;
  for (const auto& p : points_)
    if (p.previous >= 0 && size_t(p.previous) < points_.size() && points_[size_t(p.previous)].stamp == p.previousStamp)
      ++n;
  return n;
}

Bounds SkidStrip::worldBounds() const { return haveBounds_ ? bounds_ : Bounds{transform().position(), Vec3(0)}; }

void SkidStrip::CollectDraws(const Camera&, const Frustum&, std::vector<DrawItem>& out) {
  if (points_.empty()) return;
  if (!mesh_) mesh_ = std::make_shared<Mesh>(), mesh_->name = "SkidMarks";
  Mesh& m = *mesh_;
  m.vertices.clear(), m.normals.clear(), m.uv.clear(), m.colors.clear(), m.indices.clear();
  float now = Time::time(), life = std::max(0.01f, lifeSeconds), tread = std::max(0.05f, treadLength);
  auto fade = [&](const Point& p) {
    float age = now - p.time;
    // Full strength for two thirds of the life, then linear: with life 9, age 6 gives 1, age 7.5
    // gives 0.5 and age 9 gives 0.
    return Clamp01((life - age) / (life / 3)) * p.intensity;
  };
  auto joined = [&](const Point& p) {
    return p.previous >= 0 && size_t(p.previous) < points_.size() &&
           points_[size_t(p.previous)].stamp == p.previousStamp;
  };
  // A mark fades in from its first point and out into its last, so that it never ends square.
  hasNext_.assign(points_.size(), 0);
  for (const auto& p : points_)
    if (joined(p)) hasNext_[size_t(p.previous)] = 1;
  for (size_t i = 0; i < points_.size(); ++i) {
    const Point& p = points_[i];
    if (!joined(p)) continue;
    const Point& q = points_[size_t(p.previous)];
    float fa = fade(q), fb = fade(p);
    if (fa <= 0 && fb <= 0) continue;
    // A point whose predecessor was overwritten counts as a first point too, so a mark eaten up by
    // the ring still starts soft.
    if (!joined(q)) fa = 0;
    if (!hasNext_[i]) fb = 0;
    uint32_t base = uint32_t(m.vertices.size());
    const Vec3 v[4] = {q.position - q.side, q.position + q.side, p.position + p.side, p.position - p.side};
    const float f[4] = {fa, fa, fb, fb};
    for (int k = 0; k < 4; ++k) {
      m.vertices.push_back(v[k]);
      m.normals.push_back(k < 2 ? q.normal : p.normal);
      // The distance runs on along the whole mark, so the tread pattern continues across quads and
      // repeats every `tread` units.
      m.uv.push_back({k == 1 || k == 2 ? 1.0f : 0.0f, (k >= 2 ? p.along : q.along) / tread});
      m.colors.push_back({color.r, color.g, color.b, color.a * f[k]});
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (m.indices.empty()) return;
  m.SetBounds(bounds_);
  m.MarkChanged();
  if (!material_) {
    auto base = Assets::Load<Material>("material:skid");
    material_ = base ? base : std::make_shared<Material>("unlit");
  }
  DrawItem d;
  d.mesh = mesh_;
  d.material = material_;
  d.worldBounds = bounds_;
  out.push_back(std::move(d));
}

}  // namespace engine
