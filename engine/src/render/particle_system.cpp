/*
 * Spawns, moves and draws camera-facing particles on the CPU. Each update runs Simulate, which
 * ages and moves the living particles, drops the expired ones and then, while playing, emits new
 * ones through Emit and SpawnOne. CollectDraws later turns the survivors into one mesh of quads
 * for a given camera and adds a single draw item. The simulation space decides whether stored
 * positions are world or local ones, so each reader of them must convert to match. The current
 * quality level limits how many particles live, how densely they are emitted and how large they
 * may appear.
 */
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
      .field("thinsWithQuality", &ParticleSystem::thinsWithQuality)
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
  // A zero state would make xorshift return 0 forever, so a seed of 0 becomes 1. Seeding happens
  // once: stopping and playing again continues the random sequence instead of repeating it.
  if (!seeded_) rng_ = seed ? seed : 1, seeded_ = true;
  // Calling Play while already playing changes nothing; after Stop it begins a new cycle.
  if (!playing_) cycleTime_ = 0, emitDebt_ = 0, nextBurst_ = 0;
  playing_ = true;
}

// Ends emission only. Living particles keep moving and ageing in Simulate until they expire; Clear
// removes them at once.
void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

int ParticleSystem::effectiveMaxParticles() const {
  return std::max(0, std::min(maxParticles, Quality::current().particleBudget));
}

float ParticleSystem::Random01() {
  // xorshift32: cheap and repeatable per system.
  rng_ ^= rng_ << 13, rng_ ^= rng_ >> 17, rng_ ^= rng_ << 5;
  // Keeps the low 24 bits, which a float holds exactly, so the result is at least 0 and stays
  // below 1.
  return (rng_ & 0xFFFFFF) / float(0x1000000);
}

// At the limit the particle is dropped, not queued for later. Emit can run before Play, so the
// generator may need its seed here.
void ParticleSystem::SpawnOne() {
  if (int(particles_.size()) >= effectiveMaxParticles()) return;
  if (!seeded_) rng_ = seed ? seed : 1, seeded_ = true;
  Vec3 pos(0), dir(0, 1, 0);
  switch (shape) {
    case ParticleShape::Cone: {
      // The square root spreads points evenly over the disc; a plain random radius would crowd
      // them at the centre.
      float a = Random01() * 2 * float(M_PI), r = std::sqrt(Random01());
      // The clamp keeps the tangent finite. At 45 degrees spread is 1, so a particle from the rim
      // leans 45 degrees outwards while one from the centre goes straight up.
      float spread = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * kDegToRad);
      Vec2 disc(std::cos(a) * r, std::sin(a) * r);
      pos = Vec3(disc.x, 0, disc.y) * shapeRadius;
      // The cone opens along the local +Y axis.
      dir = glm::normalize(Vec3(disc.x * spread, 1, disc.y * spread));
      break;
    }
    case ParticleShape::Sphere: {
      // An even z gives directions spread evenly over the sphere's surface. The cube root below
      // does the same for the volume, which grows with the cube of the radius.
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
  // The floor also keeps the division by lifetime in CollectDraws away from zero.
  p.lifetime = std::max(0.01f, startLifetime);
  p.size = startSize;
  p.color = startColor;
  // World particles are placed once and no longer follow the emitter. Local ones are converted
  // when drawn, so they move with it.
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
  // Turns gravity into the emitter's space, so that local particles still fall downwards in the
  // world when the emitter is tilted.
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
  // The floor keeps the burst loop finite: with a cycle of 0, subtracting it from t1 would never
  // bring a looping system to an end.
  float cycle = std::max(0.01f, duration);
  float t0 = cycleTime_, t1 = cycleTime_ + dt;
  // Bounded so that absurd rates cannot overflow the conversion.
  float rate = std::max(0.0f, emissionRate) * (thinsWithQuality ? Quality::current().particleDensity : 1.0f);
  // Carries fractions of a particle between frames. At 10 per second and steps of 0.016, the debt
  // grows by 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12.
  emitDebt_ = std::min(emitDebt_ + rate * dt, 1e6f);
  int n = int(emitDebt_);
  emitDebt_ -= n;
  Emit(n);
  // nextBurst_ indexes the bursts in time order, so a copy is sorted and the configured list keeps
  // its own order.
  std::vector<Vec2> sorted = bursts;
  std::sort(sorted.begin(), sorted.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
  // Each pass handles one cycle. With a cycle of 1, t0 = 0.9 and a step of 0.2, the first pass
  // fires bursts in [0.9, 1); then t1 becomes 0.1 and the second fires those in [0, 0.1).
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
    // Pads by the full size although a quad reaches only half of it to each side. Its corner lies
    // about 0.71 sizes from the centre, so the box holds it at any rotation.
    s = std::max(s, p.size * std::max(1.0f, endSizeFactor));
  }
  return Bounds::FromMinMax(lo - Vec3(s), hi + Vec3(s));
}

// Fades out sprites that fill too much of the screen; a maxSpan of 0 or less turns this off. With
// maxSpan 0.5, a span up to 0.25 gives 1, 0.375 gives 0.5, and 0.5 or more gives 0.
float ParticleSystem::ScreenFade(float span, float maxSpan) {
  if (maxSpan <= 0) return 1;
  float t = Clamp01((maxSpan - span) / (0.5f * maxSpan));
  return t * t * (3 - 2 * t);
}

namespace {

// Share of the view that a quad of half extents (hx, hy) around (cx, cy) covers, in normalised
// device coordinates, clipped to the view.
float ClippedShare(float cx, float cy, float hx, float hy) {
  float w = std::max(0.0f, std::min(cx + hx, 1.0f) - std::max(cx - hx, -1.0f));
  float h = std::max(0.0f, std::min(cy + hy, 1.0f) - std::max(cy - hy, -1.0f));
  // The view is 2 by 2 units, hence the quarter. A quad at (1, 0) with half extents 0.5 keeps 0.5
  // by 1 inside, a share of 0.125.
  return w * h * 0.25f;
}

}  // namespace

void ParticleSystem::CollectDraws(const Camera& camera, const Frustum&, std::vector<DrawItem>& out) {
  lastDrawn_ = 0, lastCoverage_ = 0;
  if (particles_.empty()) return;
  if (!mesh_) mesh_ = std::make_shared<Mesh>(), mesh_->name = "Particles";
  Mesh& m = *mesh_;
  m.vertices.clear(), m.normals.clear(), m.uv.clear(), m.colors.clear(), m.indices.clear();
  const QualityLevel& q = Quality::current();
  const float aspect = camera.aspect();
  const Mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
  // Scales a height at a given depth to device coordinates: with a 90 degree view it is 1, so a
  // half size of 1 at depth 2 covers 0.5.
  const float focalY = 1 / std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * kDegToRad * 0.5f);
  const float focalX = focalY / std::max(0.01f, aspect);
  const float nearClip = std::max(0.001f, camera.nearClip);
  const Vec3 eye = camera.transform().position(), ahead = camera.transform().forward();
  // Makes up for thinned emission with stronger sprites. At density 0.5 the exponent is 2, so an
  // alpha of 0.5 becomes 0.75. The lower clamp caps the exponent at 10.
  const float thickenBy = thinsWithQuality ? 1 / std::clamp(q.particleDensity, 0.1f, 1.0f) : 1.0f;
  const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& p : particles_) {
    float life = Clamp01(p.age / p.lifetime);
    float size = p.size * Lerp(1, endSizeFactor, life) * 0.5f;
    Color c = p.color;
    c.a *= Lerp(1, endAlpha, life);
    // n sprites of alpha a stack to 1 - (1 - a)^n: fewer of them each take a larger share.
    if (thickenBy != 1) c.a = 1 - std::pow(1 - Clamp01(c.a), thickenBy);
    Vec3 w = simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
    float depth = glm::dot(w - eye, ahead);
    // At or behind the lens nothing of it would show but its cost.
    if (depth <= nearClip) continue;
    c.a *= ScreenFade(ScreenSpan(size, depth, focalY), q.particleMaxScreen);
    // Below one step of an 8-bit channel it changes no pixel, yet costs all of its own.
    if (c.a < 1.0f / 255) continue;
    Vec4 clip = viewProj * Vec4(w, 1);
    float share = ClippedShare(clip.x / clip.w, clip.y / clip.w, size * focalX / depth, size * focalY / depth);
    if (share <= 0) continue;  // wholly beside the view
    lastCoverage_ += share;
    ++lastDrawn_;
    // The index of this quad's first corner, taken before the four are added; all four share the
    // centre and differ only in uv.
    uint32_t base = uint32_t(m.vertices.size());
    for (const Vec2& k : corners) {
      m.vertices.push_back(w);
      m.normals.push_back({size, 0, 0});  // the vertex shader expands each corner by this size
      m.uv.push_back(k);
      m.colors.push_back(c);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (m.indices.empty()) return;
  // These bounds cover all living particles, including those skipped above for this camera.
  m.SetBounds(worldBounds());
  m.MarkChanged();
  BlendMode want = additive ? BlendMode::Additive : BlendMode::Alpha;
  // Runs on first use and again when additive is switched. Cloning keeps the blend change off the
  // loaded asset, and if loading fails a plain material with the particle shader stands in.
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

}  // namespace engine
