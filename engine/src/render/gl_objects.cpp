/*
 * Keeps one running total per kind of GPU object in an atomic array indexed by the kind. Tally
 * adds a signed change to a total, and LiveGpuObjects reads it back.
 */
#include "render/gl_objects.h"

#include <atomic>

namespace engine {
namespace {
// Relaxed: only the totals matter, and they are read between frames.
std::atomic<long> g_live[int(GpuObjectKind::Count)];
}  // namespace

namespace gl {
void Tally(GpuObjectKind kind, long delta) { g_live[int(kind)].fetch_add(delta, std::memory_order_relaxed); }
// Gives the amount by which a delete lowers the total: the names {5, 0, 7} give 2, and an n of 0
// gives 0 without reading ids.
long NonZero(GLsizei n, const GLuint* ids) {
  long k = 0;
  for (GLsizei i = 0; i < n; ++i) k += ids[i] != 0;
  return k;
}
}  // namespace gl

long LiveGpuObjects(GpuObjectKind kind) { return g_live[int(kind)].load(std::memory_order_relaxed); }

const char* GpuObjectKindName(GpuObjectKind kind) {
  switch (kind) {
    case GpuObjectKind::Buffer: return "buffers";
    case GpuObjectKind::VertexArray: return "vertex-arrays";
    case GpuObjectKind::Texture: return "textures";
    case GpuObjectKind::Framebuffer: return "framebuffers";
    case GpuObjectKind::Renderbuffer: return "renderbuffers";
    case GpuObjectKind::Program: return "programs";
    case GpuObjectKind::Shader: return "shaders";
    case GpuObjectKind::Count: break;
  }
  return "?";
}

}  // namespace engine
