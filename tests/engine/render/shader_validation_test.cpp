/*
 * Runs the vertex and fragment shaders of the shaders folder through glslangValidator, for desktop
 * GL and for ES, with the keyword sets of kVariants. Each source is put together in memory from a
 * preamble, the defines and the file's text, so no GL context is needed. A failure names the file,
 * the dialect and the defines that broke it.
 */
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

// Keywords the materials turn on; every variant must compile too.
const std::vector<std::vector<std::string>> kVariants = {{},
                                                         {"TEXTURED"},
                                                         {"SMOOTH"},
                                                         {"TEXTURED", "SMOOTH"},
                                                         {"SHADOWS"},
                                                         {"SHADOWS", "SOFT_SHADOWS", "TEXTURED"},
                                                         {"SHADOWS", "SHADOW_PAIR"},
                                                         {"FXAA"},
                                                         {"EDGE_AA"},
                                                         {"SPREAD"},
                                                         {"FAR", "SHADOWS"},
                                                         {"FAR", "SHADOWS", "SHADOW_PAIR"},
                                                         {"FAR", "GRAIN"},
                                                         {"NO_CLOUDS"},
                                                         {"DOME", "NO_CLOUDS"},
                                                         {"COVERAGE"},
                                                         {"ROUNDED"},
                                                         {"TEXTURED", "ROUNDED"}};

TEST(Shaders, AllValidForGl33CoreAndEs300) {
  std::string dir = engine::Assets::FilePath("shaders");
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".vert" && ext != ".frag") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string body = ss.str();
    EXPECT_EQ(body.find("#version"), std::string::npos) << entry.path() << ": the version line is added at load";
    for (bool es : {false, true})
      for (const auto& keys : kVariants) {
        std::string defines;
        for (const auto& k : keys) defines += "#define " + k + "\n";
        // The order matters: GLSL lets nothing but comments and white space stand before the
        // version line, and the defines must precede the code that tests them. The #line directive
        // restarts the count so that errors carry the file's own line numbers.
        std::string src = engine::ShaderPreamble(es, ext == ".frag") + defines + "#line 1\n" + body;
        std::string out;
        int rc = ValidateShader(src, ext.substr(1), out);
        // 127 is a shell's exit code for a command not found; stopping here avoids the same
        // failure for each combination.
        ASSERT_NE(rc, 127) << "glslangValidator is not installed";
        EXPECT_EQ(rc, 0) << entry.path().filename() << (es ? " (ES 3.00)" : " (GL 3.3 core)") << " " << defines << out;
        ++checked;
      }
  }
  // Keeps an empty folder from passing unnoticed. One file adds 18 variants times 2 dialects, 36
  // checks, so three files reach the floor of 80.
  EXPECT_GE(checked, 10 * 2 * 4);
}

}  // namespace
