#include "render/shadow_pass.h"
#include "render/gl_objects.h"

#include "engine/core/log.h"

namespace engine {

GLuint ShadowPass::NewDepthTexture(int size, const void* pixels) {
  GLuint t = 0;
  gl::GenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, pixels);
  // Linear filtering of a compare lookup blends four results: a cheap soft edge (ES 3.0 has it too).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return t;
}

void ShadowPass::Ensure(int size) {
  if (fbo_ && size_ == size) return;
  // A rebuild can give the texture a new name, so callers ask texture() again after a size change.
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_), fbo_ = 0;
  if (texture_) gl::DeleteTextures(1, &texture_), texture_ = 0;
  size_ = size;
  texture_ = NewDepthTexture(size, nullptr);
  gl::GenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
  // There is no colour attachment, and desktop GL can call such a framebuffer incomplete unless
  // its draw and read buffers are none.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Line("shadow map " + std::to_string(size) + " is incomplete");
}

void ShadowPass::Begin() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_, size_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // glClear obeys the depth mask and the scissor box, so both are set before it.
  glDepthMask(GL_TRUE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces cast (open meshes, thin boards); the offset keeps lit faces off their own shadow.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
}

void ShadowPass::End() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

GLuint ShadowPass::standIn() {
  if (!standIn_) {
    // All ones reads as depth 1.0, and under GL_LEQUAL every reference from 0 to 1 passes against
    // it.
    const GLuint far = 0xFFFFFFFFu;
    standIn_ = NewDepthTexture(1, &far);
  }
  return standIn_;
}

void ShadowPass::Free() {
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
  if (texture_) gl::DeleteTextures(1, &texture_);
  if (standIn_) gl::DeleteTextures(1, &standIn_);
  fbo_ = texture_ = standIn_ = 0;
  size_ = 0;
}

}  // namespace engine
