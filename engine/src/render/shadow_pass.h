#pragma once
// The sun's shadow map on the GL side: a depth texture that compares on lookup (soft edges from
// the filtered compare), and a 1-texel stand-in for frames without one.
#include <epoxy/gl.h>

namespace engine {

class ShadowPass {
 public:
  ~ShadowPass() { Free(); }
  /// Makes the map `size` texels square (again only when the size changes).
  void Ensure(int size);
  /// Binds the map's framebuffer, clears it and sets the state of a depth-only pass.
  void Begin();
  /// Restores the state Begin changed.
  void End();
  GLuint texture() const { return texture_; }
  /// Lit everywhere: what the shaders sample when no map was drawn this frame.
  GLuint standIn();
  int size() const { return size_; }
  void Free();

 private:
  static GLuint NewDepthTexture(int size, const void* pixels);
  GLuint fbo_ = 0, texture_ = 0, standIn_ = 0;
  int size_ = 0;
};

}  // namespace engine
