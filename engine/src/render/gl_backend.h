#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/render/shader_source.h"
#include "render/backend.h"

namespace engine {

struct GlBackendOptions {
  bool es = false;                // the context speaks GLSL ES 3.00
  bool presentToWindow = false;   // copy each frame to the default framebuffer
  std::function<void()> present;  // swaps the window's buffers
};

/// The OpenGL 3.3 core / ES 3.0 renderer. Needs a current context; null with a message when
/// the context is unusable.
std::unique_ptr<RenderBackend> CreateGlBackend(const GlBackendOptions& options, std::string& error);

}  // namespace engine
