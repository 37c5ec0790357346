#pragma once
// From the scene's floating-point target to the screen: a light bloom, edge smoothing and tone
// mapping, as a few full-screen passes.
#include <epoxy/gl.h>

#include <functional>
#include <string>

namespace engine {

struct PostInputs {
  GLuint scene = 0;  // colour texture of the 3-D image
  int sceneW = 1, sceneH = 1;
  bool bloom = true, fxaa = true;
  float bloomThreshold = 0.9f, bloomStrength = 0.35f;
};

class PostProcess {
 public:
  /// The linked program of a shader name (0 when it does not build).
  using ProgramFor = std::function<GLuint(const std::string&)>;
  explicit PostProcess(bool floatTargets) : floatTargets_(floatTargets) {}
  ~PostProcess() { Free(); }
  /// Draws `in.scene` into an image of the same size and returns its framebuffer (0 when the
  /// shaders are missing); `emptyVao` draws the full-screen triangle. Working at the scene's size
  /// keeps the edge smoothing on its own pixels and leaves the upscale to a cheap blit.
  GLuint Run(const PostInputs& in, const ProgramFor& program, GLuint emptyVao);
  void Free();

 private:
  struct Target {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
  };
  void Ensure(Target& t, int w, int h, bool floating);
  static void Free(Target& t);
  bool floatTargets_;
  Target bright_, blur_, out_;
  GLuint black_ = 0;  // the bloom when it is off
};

}  // namespace engine
