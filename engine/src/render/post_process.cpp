/*
 * Turns the rendered scene texture into the final image with a chain of full-screen triangles. Run
 * picks the light above a threshold into a small target, optionally blurs it across and down, then
 * composites scene and bloom into the output framebuffer. The small targets live between frames
 * and are rebuilt when the bloom's size changes. Creating, drawing and freeing are all GL calls,
 * so a context must be current, also when the destructor runs.
 */
#include "render/post_process.h"
#include "render/gl_objects.h"

#include <algorithm>

namespace engine {

// Bytes, not floats: the bloom's light is what passed the threshold, and bytes sample fastest.
void PostProcess::Ensure(Target& t, int w, int h) {
  // Same size as last time: keep the objects. Otherwise the new texture and framebuffer are left
  // bound, which is why Run binds its own after calling this.
  if (t.fbo && t.w == w && t.h == h) return;
  Free(t);
  t.w = w, t.h = h;
  gl::GenTextures(1, &t.tex);
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::GenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
}

void PostProcess::Free(Target& t) {
  if (t.fbo) gl::DeleteFramebuffers(1, &t.fbo);
  if (t.tex) gl::DeleteTextures(1, &t.tex);
  // Zeroed names make a second call harmless and make Ensure build anew.
  t = Target{};
}

void PostProcess::Free() {
  Free(bright_);
  Free(blur_);
  if (black_) gl::DeleteTextures(1, &black_), black_ = 0;
}

bool PostProcess::Run(const PostInputs& in, const ProgramFor& program, GLuint emptyVao) {
  std::set<std::string> keys;
  if (in.edges == EdgeSmoothing::Fxaa) keys.insert("FXAA");
  if (in.edges == EdgeSmoothing::Derivative) keys.insert("EDGE_AA");
  // Asked for before Run touches any GL state, so a failed build returns with nothing to restore.
  GLuint comp = program("post_composite", keys);
  if (!comp) return false;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glBindVertexArray(emptyVao);
  glActiveTexture(GL_TEXTURE0);
  GLuint bloom = 0;
  GLuint bright = in.bloom
                      ? program("post_bright", in.bloomBlur ? std::set<std::string>{} : std::set<std::string>{"SPREAD"})
                      : 0;
  GLuint blur = in.bloom && in.bloomBlur ? program("post_blur", {}) : 0;
  // A wanted blur that does not build drops the bloom altogether instead of showing it unblurred.
  if (bright && (blur || !in.bloomBlur)) {
    // Small images: their pixels cost little; on a software renderer each pass also costs a wait.
    const int ds = std::clamp(in.bloomDownsample, 2, 16);
    // A 1920x1080 scene at 4 gives 480x270; the floor of 1 keeps a tiny scene from asking for an
    // empty texture.
    const int bw = std::max(1, in.sceneW / ds), bh = std::max(1, in.sceneH / ds);
    Ensure(bright_, bw, bh);
    glBindFramebuffer(GL_FRAMEBUFFER, bright_.fbo);
    glViewport(0, 0, bw, bh);
    glUseProgram(bright);
    glBindTexture(GL_TEXTURE_2D, in.scene);
    glUniform1i(glGetUniformLocation(bright, "u_scene"), 0);
    glUniform2f(glGetUniformLocation(bright, "u_texel"), 1.0f / float(bw), 1.0f / float(bh));
    glUniform2f(glGetUniformLocation(bright, "u_spread"), 0.25f / float(bw), 0.25f / float(bh));
    glUniform1f(glGetUniformLocation(bright, "u_threshold"), in.bloomThreshold);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    bloom = bright_.tex;
  }
  if (bloom && blur) {
    const int bw = bright_.w, bh = bright_.h;
    // The viewport set for the bright pass still fits, as both targets share one size.
    Ensure(blur_, bw, bh);
    glUseProgram(blur);
    glUniform1i(glGetUniformLocation(blur, "u_source"), 0);
    glUniform2f(glGetUniformLocation(blur, "u_texel"), 1.0f / float(bw), 1.0f / float(bh));
    GLint dir = glGetUniformLocation(blur, "u_direction");
    // Across, then down: the result ends in bright_.
    glBindFramebuffer(GL_FRAMEBUFFER, blur_.fbo);
    glBindTexture(GL_TEXTURE_2D, bright_.tex);
    glUniform2f(dir, 1, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, bright_.fbo);
    glBindTexture(GL_TEXTURE_2D, blur_.tex);
    glUniform2f(dir, 0, 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // The composite pass is handed a bloom texture in either case, here one black pixel with a
  // strength of 0. The nearest filter matters: the default one wants mipmaps and would leave the
  // texture incomplete.
  if (!bloom) {
    if (!black_) {
      const unsigned char px[4] = {0, 0, 0, 255};
      gl::GenTextures(1, &black_);
      glBindTexture(GL_TEXTURE_2D, black_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    bloom = black_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, in.output);
  // The bloom passes may have left a viewport of their own small size.
  glViewport(0, 0, in.outW, in.outH);
  glUseProgram(comp);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloom);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, in.scene);
  glUniform1i(glGetUniformLocation(comp, "u_scene"), 0);
  glUniform1i(glGetUniformLocation(comp, "u_bloom"), 1);
  glUniform2f(glGetUniformLocation(comp, "u_sceneTexel"), 1.0f / float(in.sceneW), 1.0f / float(in.sceneH));
  glUniform2f(glGetUniformLocation(comp, "u_outSize"), float(in.outW), float(in.outH));
  glUniform1f(glGetUniformLocation(comp, "u_bloomStrength"), bloom == black_ ? 0.0f : in.bloomStrength);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Depth writes and the depth test come back on; blending, culling and the scissor test stay off.
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  return true;
}

}  // namespace engine
