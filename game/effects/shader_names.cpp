/*
 * Matches the three known names before testing the "Hidden/" prefix, which they share and which
 * would otherwise send them to the failure branch.
 */
#include "game/effects/shader_names.h"

#include "engine/core/log.h"

namespace Fulmina {

std::string FindShader(std::string_view name) {
  if (name == kRenderShaderName) return "fulmina_render";
  if (name == kDecalShaderName) return "fulmina_decal";
  if (name == kShockwaveShaderName) return "fulmina_shockwave";
  if (name.substr(0, 7) != "Hidden/") return std::string(name);
  engine::Log::Line("shader \"" + std::string(name) + "\" not found");
  return "";
}

}  // namespace Fulmina
