#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}

// ---- particles ----

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("loop", &ParticleSystem::loop)
      .field("duration", &ParticleSystem::duration)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("bursts", &ParticleSystem::bursts)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSizeFactor", &ParticleSystem::endSizeFactor)
      .field("startColor", &ParticleSystem::startColor)
      .field("endAlpha", &ParticleSystem::endAlpha)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("shape", &ParticleSystem::shape)
      .field("shapeAngle", &ParticleSystem::shapeAngle)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("shapeBox", &ParticleSystem::shapeBox)
      .field("simulationSpace", &ParticleSystem::simulationSpace)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("additive", &ParticleSystem::additive)
      .field("seed", &ParticleSystem::seed)
      .readonly<bool>("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); })
      .readonly<int>("particleCount", [](const ParticleSystem& p) { return p.particleCount(); })
      .operation("Play", &ParticleSystem::Play)
      .operation("Stop", &ParticleSystem::Stop)
      .operation("Clear", &ParticleSystem::Clear)
      .operation("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::OnStart() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnUpdate() { Simulate(Time::deltaTime()); }

void ParticleSystem::Play() {
  if (!seeded_) rng_ = seed ? seed : 1, seeded_ = true;
  if (!playing_) cycleTime_ = 0, emitDebt_ = 0, nextBurst_ = 0;
  playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

int ParticleSystem::effectiveMaxParticles() const {
  return std::max(0, std::min(maxParticles, Quality::current().particleBudget));
}

float ParticleSystem::Random01() {
  // xorshift32: cheap and repeatable per system.
  rng_ ^= rng_ << 13, rng_ ^= rng_ >> 17, rng_ ^= rng_ << 5;
  return (rng_ & 0xFFFFFF) / float(0x1000000);
}

void ParticleSystem::SpawnOne() {
  if (int(particles_.size()) >= effectiveMaxParticles()) return;
  if (!seeded_) rng_ = seed ? seed : 1, seeded_ = true;
  Vec3 pos(0), dir(0, 1, 0);
  switch (shape) {
    case ParticleShape::Cone: {
      float a = Random01() * 2 * float(M_PI), r = std::sqrt(Random01());
      float spread = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * kDegToRad);
      Vec2 disc(std::cos(a) * r, std::sin(a) * r);
      pos = Vec3(disc.x, 0, disc.y) * shapeRadius;
      // The cone opens along the local +Y axis.
      dir = glm::normalize(Vec3(disc.x * spread, 1, disc.y * spread));
      break;
    }
    case ParticleShape::Sphere: {
      float z = Random01() * 2 - 1, a = Random01() * 2 * float(M_PI), r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = Vec3(r * std::cos(a), z, r * std::sin(a));
      pos = dir * shapeRadius * std::cbrt(Random01());
      break;
    }
    case ParticleShape::Box:
      pos = (Vec3(Random01(), Random01(), Random01()) - 0.5f) * shapeBox;
      dir = Vec3(0, 1, 0);
      break;
  }
  Particle p;
  p.lifetime = std::max(0.01f, startLifetime);
  p.size = startSize;
  p.color = startColor;
  if (simulationSpace == SimulationSpace::World) {
    p.position = transform().TransformPoint(pos);
    p.velocity = transform().TransformDirection(dir) * startSpeed;
  } else {
    p.position = pos;
    p.velocity = dir * startSpeed;
  }
  particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < std::clamp(count, 0, 100000); ++i) SpawnOne();
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  Vec3 g(0, -kGravity * gravityModifier, 0);
  if (simulationSpace == SimulationSpace::Local) g = transform().InverseTransformDirection(g);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
      particles_.end());
  if (!playing_) return;
  float cycle = std::max(0.01f, duration);
  float t0 = cycleTime_, t1 = cycleTime_ + dt;
  // Bounded so that absurd rates cannot overflow the conversion.
  emitDebt_ = std::min(emitDebt_ + std::max(0.0f, emissionRate) * dt, 1e6f);
  int n = int(emitDebt_);
  emitDebt_ -= n;
  Emit(n);
  std::vector<Vec2> sorted = bursts;
  std::sort(sorted.begin(), sorted.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
  for (;;) {
    // Bursts whose time falls inside [t0, t1) of this cycle.
    while (nextBurst_ < sorted.size() && sorted[nextBurst_].x < std::min(t1, cycle)) {
      if (sorted[nextBurst_].x >= t0) Emit(int(std::clamp(sorted[nextBurst_].y, 0.0f, 1e6f)));
      ++nextBurst_;
    }
    if (t1 < cycle) break;
    if (!loop) {
      playing_ = false;
      break;
    }
    t1 -= cycle, t0 = 0, nextBurst_ = 0;
  }
  cycleTime_ = playing_ ? t1 : 0;
}

Bounds ParticleSystem::worldBounds() const {
  if (particles_.empty()) return {transform().position(), Vec3(std::max(0.1f, startSize))};
  Vec3 lo(1e30f), hi(-1e30f);
  float s = 0;
  for (const auto& p : particles_) {
    Vec3 w = simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
    lo = glm::min(lo, w), hi = glm::max(hi, w);
    s = std::max(s, p.size * std::max(1.0f, endSizeFactor));
  }
  return Bounds::FromMinMax(lo - Vec3(s), hi + Vec3(s));
}

void ParticleSystem::CollectDraws(const Camera&, const Frustum&, std::vector<DrawItem>& out) {
  if (particles_.empty()) return;
  if (!mesh_) mesh_ = std::make_shared<Mesh>(), mesh_->name = "Particles";
  Mesh& m = *mesh_;
  m.vertices.clear(), m.normals.clear(), m.uv.clear(), m.colors.clear(), m.indices.clear();
  const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& p : particles_) {
    float life = Clamp01(p.age / p.lifetime);
    float size = p.size * Lerp(1, endSizeFactor, life) * 0.5f;
    Color c = p.color;
    c.a *= Lerp(1, endAlpha, life);
    Vec3 w = simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
    uint32_t base = uint32_t(m.vertices.size());
    for (const Vec2& k : corners) {
      m.vertices.push_back(w);
      m.normals.push_back({size, 0, 0});  // the vertex shader expands each corner by this size
      m.uv.push_back(k);
      m.colors.push_back(c);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  m.SetBounds(worldBounds());
  m.MarkChanged();
  BlendMode want = additive ? BlendMode::Additive : BlendMode::Alpha;
  if (!material_ || material_->blend() != want) {
    auto base = Assets::Load<Material>(additive ? "material:particle_additive" : "material:particle_alpha");
    material_ = base ? base->Clone() : std::make_shared<Material>("particle");
    material_->SetBlend(want);
  }
  DrawItem d;
  d.mesh = mesh_;
  d.material = material_;
  d.worldBounds = m.bounds();
  out.push_back(std::move(d));
}

// ---- skid marks ----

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
  for (Vec3 p : presetPath) last = AddSkidMark(p, {0, 1, 0}, 1, last);
}

int SkidStrip::AddSkidMark(Vec3 position, Vec3 normal, float intensity, int lastIndex) {
  size_t cap = size_t(std::clamp(maxSegments, 1, 1 << 20));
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
    if (step < std::max(1e-4f, minSpacing)) return lastIndex;
    p.along = prev.along + step;
    Vec3 side = glm::cross(normal, glm::normalize(dir));
    if (glm::length(side) > 1e-6f) side = glm::normalize(side) * (width * 0.5f);
    p.side = side;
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
  next_ = (slot + 1) % cap;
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
    if (!joined(q)) fa = 0;
    if (!hasNext_[i]) fb = 0;
    uint32_t base = uint32_t(m.vertices.size());
    const Vec3 v[4] = {q.position - q.side, q.position + q.side, p.position + p.side, p.position - p.side};
    const float f[4] = {fa, fa, fb, fb};
    for (int k = 0; k < 4; ++k) {
      m.vertices.push_back(v[k]);
      m.normals.push_back(k < 2 ? q.normal : p.normal);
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
