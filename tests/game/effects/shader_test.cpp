// The explosion shaders in every keyword variant the effects turn on, for GL 3.3 core and
// GLSL ES 3.00.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/asset.h"
#include "support/glslang.h"
#include "engine/render/shader_source.h"

namespace fs = std::filesystem;

namespace {

using support::ValidateShader;

std::string Read(const std::string& file) {
  std::ifstream in(engine::Assets::FilePath("shaders/" + file));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every shape with each of the two opposite settings of the keyword pairs, so every keyword
// meets every shape once.
std::vector<std::vector<std::string>> RenderVariants() {
  std::vector<std::vector<std::string>> out;
  for (const char* shape : {"USE_SPHERE", "USE_CONE", "USE_CYLINDER", "USE_TORUS", "USE_BOX"}) {
    out.push_back({"FRONT_RENDERING", "ENABLE_AXIS_ALIGNED", "DISABLE_LIGHTING", shape});
    out.push_back({"BACK_RENDERING", "DISABLE_AXIS_ALIGNED", "ENABLE_LIGHTING", shape});
  }
  // The sun probe of the high quality levels.
  out.push_back({"FRONT_RENDERING", "ENABLE_AXIS_ALIGNED", "ENABLE_LIGHTING", "ENABLE_SELF_SHADOW", "USE_SPHERE"});
  return out;
}

TEST(FulminaShaders, ValidInEveryVariant) {
  struct Shader {
    std::string name;
    std::vector<std::vector<std::string>> variants;
  };
  const Shader shaders[] = {
      {"fulmina_render", RenderVariants()}, {"fulmina_decal", {{}}}, {"fulmina_shockwave", {{}, {"SHOCKWAVE_HAZE"}}}};
  for (const Shader& s : shaders)
    for (const char* stage : {"vert", "frag"}) {
      std::string body = Read(s.name + "." + stage);
      ASSERT_FALSE(body.empty()) << s.name << "." << stage;
      EXPECT_EQ(body.find("#version"), std::string::npos);
      for (bool es : {false, true})
        for (const auto& keys : s.variants) {
          std::string defines;
          for (const auto& k : keys) defines += "#define " + k + "\n";
          std::string out;
          int rc = ValidateShader(
              engine::ShaderPreamble(es, std::string(stage) == "frag") + defines + "#line 1\n" + body, stage, out);
          ASSERT_NE(rc, 127) << "glslangValidator is not installed";
          EXPECT_EQ(rc, 0) << s.name << "." << stage << (es ? " ES 3.00 " : " GL 3.3 ") << defines << out;
        }
    }
}

}  // namespace
