#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

enum class ParticleShape { Cone = 0, Sphere = 1, Box = 2 };
enum class SimulationSpace { Local = 0, World = 1 };

/// CPU particles drawn as camera-facing soft sprites.
class ParticleSystem : public Renderer {
 public:
  static void Reflect(TypeBuilder<ParticleSystem>& t);
  ParticleSystem() { castShadows = false; }  // see-through sprites only keep the light

  bool playOnAwake = true;
  bool loop = true;
  float duration = 5;        // seconds of one emission cycle
  float emissionRate = 10;   // particles per second
  std::vector<Vec2> bursts;  // (time in the cycle, count)
  float startLifetime = 2;   // seconds
  float startSpeed = 5;      // metres per second
  float startSize = 0.5f;    // metres
  float endSizeFactor = 1;   // size at the end of life relative to the start
  Color startColor = Color::White();
  float endAlpha = 0;         // alpha multiplier at the end of life
  float gravityModifier = 0;  // times the world gravity (9.81 m/s^2 down)
  ParticleShape shape = ParticleShape::Cone;
  float shapeAngle = 25;     // cone half-angle, degrees
  float shapeRadius = 0.5f;  // cone base or sphere radius, metres
  Vec3 shapeBox{1, 1, 1};    // box size, metres
  SimulationSpace simulationSpace = SimulationSpace::World;
  int maxParticles = 1000;  // also clamped by the quality level's particle budget
  bool additive = true;     // additive blending, else alpha
  uint32_t seed = 1;
  /// Continuous emission follows the quality level's particle density, each particle a little
  /// more opaque where fewer are emitted, so that a cloud looks about as thick (bursts and Emit
  /// keep their counts).
  bool thinsWithQuality = false;

  void Play();
  /// Stops emitting; living particles run out their lifetime.
  void Stop();
  void Clear();
  bool isPlaying() const { return playing_; }
  /// Emits `count` particles now.
  void Emit(int count);
  int particleCount() const { return int(particles_.size()); }
  /// maxParticles after the quality level's budget.
  int effectiveMaxParticles() const;
  /// Advances the simulation (OnUpdate calls this with the frame's game time).
  void Simulate(float dt);

  struct Particle {
    Vec3 position, velocity;
    float age = 0, lifetime = 1, size = 1;
    Color color;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  /// Share of the view's height a sprite `halfSize` metres across at `depth` metres along the
  /// view spans, for a projection whose [1][1] entry is `focalY`.
  static float ScreenSpan(float halfSize, float depth, float focalY) { return halfSize * focalY / depth; }
  /// Opacity factor for a sprite spanning `span` of the view under the quality's cap `maxSpan`
  /// (0: none): 1 up to half the cap, then down to 0 at the cap, where it is no longer drawn.
  static float ScreenFade(float span, float maxSpan);

  /// What the last CollectDraws drew (for benchmarks): sprites, and the share of the view their
  /// quads cover, added up (2: twice the view's pixels).
  int lastDrawnCount() const { return lastDrawn_; }
  float lastCoverage() const { return lastCoverage_; }

  Bounds worldBounds() const override;
  void CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) override;

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  float Random01();
  void SpawnOne();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0, emitDebt_ = 0;
  size_t nextBurst_ = 0;
  uint32_t rng_ = 1;
  bool seeded_ = false;
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> material_;
  int lastDrawn_ = 0;
  float lastCoverage_ = 0;
};

/// Skid marks: quads appended along a wheel's path, fading with age; the oldest are reused once
/// `maxSegments` is reached.
class SkidStrip : public Renderer {
 public:
  static void Reflect(TypeBuilder<SkidStrip>& t);

  int maxSegments = 1024;
  float width = 0.35f;     // metres
  float lifeSeconds = 30;  // a mark fades out over its last third
  float groundOffset = 0.02f;
  float minSpacing = 0.2f;   // metres between points: a wheel spinning on the spot adds nothing
  float treadLength = 0.8f;  // metres along the mark per repeat of the tread texture
  Color color{0.12f, 0.10f, 0.08f, 0.6f};
  std::vector<Vec3> presetPath;  // world points laid down as one mark on start (tyre marks placed in a level)

  /// Continues the mark that ended at point `lastIndex` (-1 starts a new one) with a point at
  /// `position` on a surface with `normal`; `intensity` 0..1 scales the opacity. Returns the
  /// new point's index, to pass back on the next call.
  int AddSkidMark(Vec3 position, Vec3 normal, float intensity, int lastIndex);
  void Clear();
  int segmentCount() const;

  Bounds worldBounds() const override;
  void CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) override;

 protected:
  void OnStart() override;

 private:
  struct Point {
    Vec3 position, normal, side;
    float intensity = 0, time = 0;
    float along = 0;  // metres from the mark's first point, for the tread
    int previous = -1;
    uint32_t stamp = 0;          // tells a reused slot from the point a caller still remembers
    uint32_t previousStamp = 0;  // stamp of `previous` when this point was added
  };
  std::vector<Point> points_;
  std::vector<char> hasNext_;  // scratch of CollectDraws: a later point continues this one
  size_t next_ = 0;
  uint32_t stampCounter_ = 0;
  Bounds bounds_;
  bool haveBounds_ = false;
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> material_;
  uint64_t version_ = 1;
};

}  // namespace engine
