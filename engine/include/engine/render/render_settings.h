#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Light;
class Value;

/// Scene-wide look: fog, ambient and sky. Read from the scene's "render" section; game code may
/// change it at run time (a landscape's fog, a night mission).
struct RenderSettings {
  static inline bool fog = true;
  static inline Color fogColor{0.62f, 0.70f, 0.76f, 1};
  static inline float fogDensity = 0.008f;  // exponential-squared, per metre
  static inline Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  static inline Color skyColor{0.55f, 0.68f, 0.80f, 1};
  /// The sky's colour at the horizon where a landscape wants its own haze there; alpha is how
  /// much of it replaces the fog's colour (or, without fog, the sky's): 0 leaves them.
  static inline Color skyHorizon{0, 0, 0, 0};

  /// The first enabled directional light (null when none).
  static Light* sun();
  static void SetSunColor(Color c);
  static void Reset();
  /// Applies {"fog", "fogColor", "fogDensity", "ambient", "sky", "skyHorizon"}; unknown keys are
  /// logged.
  static void Apply(const Value& section);
};

struct QualityLevel {
  std::string name;
  float renderScale = 1;      // 3-D resolution factor
  float drawDistance = 1000;  // metres, far clip cap
  int particleBudget = 1000;  // max particles per system
  float terrainLodBias = 1;   // multiplies the terrain's LOD distance
  bool softParticles = true;
  bool shadows = false;
  // Transparent effects whose material asks for it are drawn at 1/N of the 3-D resolution
  // (1 to 4) and composited over the full image.
  int effectsDownsample = 2;
  int volumeSteps = 50;       // cap on the steps of ray-marched volumes
  bool volumeShadows = true;  // volumes probe towards the sun for self-shadowing
  bool distortion = true;     // heat haze from a copy of the colour buffer
  int volumeOctaves = 4;      // noise octaves a volume samples per step (2 to 4)
  int shadowMapSize = 1024;   // texels per side of the sun's shadow map
  float shadowDistance = 50;  // metres ahead of the eye the shadow map covers
  // Cameras that ask for high range get a floating-point image, bloom, edge smoothing and tone
  // mapping.
  bool postProcess = false;
  // Filtered lookups of the sun's shadow map a pixel: 1, 2 (a pair skewed across the texel grid,
  // so no edge keeps the map's stair-steps) or 4.
  int shadowTaps = 4;
  // Metres over which the ground's fine detail fades out; chunks wholly beyond it draw without the
  // detail (a cheaper shader).
  float terrainDetailDistance = 90;
  // The post-processing's parts (after the fields above: the built-in levels list those in order).
  bool bloom = true;  // a glow around what is brighter than white
  // Two blur passes after the bloom's first one; without them that pass spreads the light itself
  // (every pass costs a software renderer a wait, however small its image).
  bool bloomBlur = true;
  int bloomDownsample = 4;  // the bloom's image is 1/N of the 3-D resolution per side (2 to 16)
  // Edge smoothing of post-processed frames: 0 none, 1 across the edges the screen derivatives find
  // (cheap), 2 FXAA. Written "off", "derivative" or "fxaa" in the file.
  int edgeSmoothing = 2;
  // Near ground with its full material (detail normals, patches and rock edges from the detail
  // texture); without it, the cheaper far material with only the detail's grain on top.
  bool terrainFineDetail = true;
  bool skyClouds = true;  // the sky's clouds (one texture read in every sky pixel)
  // Particles. The largest share of the view's height a sprite may span (0: no cap): sprites
  // fade out on their way there, so that one passing the lens never fills the view.
  float particleMaxScreen = 0;
  // Share of continuous emission kept by the systems that thin with quality (0.1 to 1).
  float particleDensity = 1;
};

/// Presets 0..6 from assets/settings/quality.json, switchable at run time.
class Quality {
 public:
  static int level();
  /// Out-of-range levels log one line and keep the current one.
  static void SetLevel(int level);
  static const QualityLevel& current();
  static const std::vector<QualityLevel>& levels();
  static std::vector<std::string> names();
  /// Reads the presets; false with a message when unusable (built-in presets stay).
  static bool Load(std::string& error);
};

}  // namespace engine
