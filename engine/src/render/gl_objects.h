#pragma once
// The renderer's GL object calls, counted: every name made and every name given back goes
// through here, so a leak check can ask how many of each kind are alive (see LiveGpuObjects).
#include <epoxy/gl.h>

#include "engine/render/render_system.h"

namespace engine::gl {

void Tally(GpuObjectKind kind, long delta);
// Names of 0 are skipped by GL's deletes, so they are not counted either.
long NonZero(GLsizei n, const GLuint* ids);

inline void GenBuffers(GLsizei n, GLuint* ids) { glGenBuffers(n, ids), Tally(GpuObjectKind::Buffer, n); }
inline void DeleteBuffers(GLsizei n, const GLuint* ids) {
  Tally(GpuObjectKind::Buffer, -NonZero(n, ids)), glDeleteBuffers(n, ids);
}
inline void GenVertexArrays(GLsizei n, GLuint* ids) { glGenVertexArrays(n, ids), Tally(GpuObjectKind::VertexArray, n); }
inline void DeleteVertexArrays(GLsizei n, const GLuint* ids) {
  Tally(GpuObjectKind::VertexArray, -NonZero(n, ids)), glDeleteVertexArrays(n, ids);
}
inline void GenTextures(GLsizei n, GLuint* ids) { glGenTextures(n, ids), Tally(GpuObjectKind::Texture, n); }
inline void DeleteTextures(GLsizei n, const GLuint* ids) {
  Tally(GpuObjectKind::Texture, -NonZero(n, ids)), glDeleteTextures(n, ids);
}
inline void GenFramebuffers(GLsizei n, GLuint* ids) { glGenFramebuffers(n, ids), Tally(GpuObjectKind::Framebuffer, n); }
inline void DeleteFramebuffers(GLsizei n, const GLuint* ids) {
  Tally(GpuObjectKind::Framebuffer, -NonZero(n, ids)), glDeleteFramebuffers(n, ids);
}
inline void GenRenderbuffers(GLsizei n, GLuint* ids) {
  glGenRenderbuffers(n, ids), Tally(GpuObjectKind::Renderbuffer, n);
}
inline void DeleteRenderbuffers(GLsizei n, const GLuint* ids) {
  Tally(GpuObjectKind::Renderbuffer, -NonZero(n, ids)), glDeleteRenderbuffers(n, ids);
}
inline GLuint CreateProgram() {
  GLuint p = glCreateProgram();
  if (p) Tally(GpuObjectKind::Program, 1);
  return p;
}
inline void DeleteProgram(GLuint p) {
  if (p) Tally(GpuObjectKind::Program, -1);
  glDeleteProgram(p);
}
inline GLuint CreateShader(GLenum type) {
  GLuint s = glCreateShader(type);
  if (s) Tally(GpuObjectKind::Shader, 1);
  return s;
}
inline void DeleteShader(GLuint s) {
  if (s) Tally(GpuObjectKind::Shader, -1);
  glDeleteShader(s);
}

}  // namespace engine::gl
