#pragma once
#include <string>

namespace engine {

/// What goes before a shader file of assets/shaders (which has no #version line): the version
/// line for GL 3.3 core or GLSL ES 3.00, and ES precision lines. Keyword defines and `#line 1`
/// follow it.
std::string ShaderPreamble(bool es, bool fragment);

}  // namespace engine
