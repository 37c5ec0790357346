#pragma once
// From the scene's floating-point target to the screen: a light bloom, edge smoothing and tone
// mapping. The last pass writes the output image itself at its own size, so the scale from the
// scene's resolution comes with it instead of a blit of its own.
#include <epoxy/gl.h>

#include <functional>
#include <set>
#include <string>

namespace engine {

/// How the edges are smoothed: not at all, across the edges the screen derivatives find inside
/// each 2x2 block of pixels (no extra tap), or FXAA proper (five taps everywhere, four more on an
/// edge).
enum class EdgeSmoothing { Off, Derivative, Fxaa };

struct PostInputs {
  GLuint scene = 0;  // colour texture of the 3-D image
  int sceneW = 1, sceneH = 1;
  GLuint output = 0;  // framebuffer the result goes to
  int outW = 1, outH = 1;
  bool bloom = true;
  bool bloomBlur = true;    // false: one pass picks the light and spreads it (3x3 taps)
  int bloomDownsample = 4;  // the bloom's target is this many times smaller on each side
  EdgeSmoothing edges = EdgeSmoothing::Fxaa;
  float bloomThreshold = 0.9f, bloomStrength = 0.35f;
};

class PostProcess {
 public:
  /// The linked program of a shader name with keywords (0 when it does not build).
  using ProgramFor = std::function<GLuint(const std::string&, const std::set<std::string>&)>;
  PostProcess() = default;
  ~PostProcess() { Free(); }
  /// Draws `in.scene` into `in.output`; false when the shaders are missing (nothing drawn).
  /// `emptyVao` draws the full-screen triangle.
  bool Run(const PostInputs& in, const ProgramFor& program, GLuint emptyVao);
  void Free();

 private:
  struct Target {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
  };
  static void Ensure(Target& t, int w, int h);
  static void Free(Target& t);
  Target bright_, blur_;
  GLuint black_ = 0;  // the bloom when it is off
};

}  // namespace engine
