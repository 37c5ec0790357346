#pragma once
// The effects find their shaders by name ("Hidden/Fulmina/Render"); the renderer loads shaders
// by file ("fulmina_render" -> shaders/fulmina_render.vert/.frag). This maps one to the other.
#include <string>
#include <string_view>

namespace Fulmina {

inline constexpr std::string_view kRenderShaderName = "Hidden/Fulmina/Render";
inline constexpr std::string_view kDecalShaderName = "Hidden/Fulmina/Decal";
inline constexpr std::string_view kShockwaveShaderName = "Hidden/Fulmina/Shockwave";

/// The renderer's shader for a name. A "Hidden/..." name we do not know gives "" and one log
/// line; anything else is taken as a renderer shader already ("lit", "fulmina_render").
std::string FindShader(std::string_view name);

}  // namespace Fulmina
