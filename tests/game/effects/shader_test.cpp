// The explosion shaders in every keyword variant the effects turn on, for GL 3.3 core and
// GLSL ES 3.00.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/asset.h"
#include "engine/render/shader_source.h"

namespace fs = std::filesystem;

namespace {

// glslangValidator on a temporary file, by argv (no shell).
int Validate(const std::string& source, const std::string& stage, std::string& output) {
  std::string pattern = (fs::temp_directory_path() / "fulmina_shader_XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  { std::ofstream(name.data()) << source; }
  close(fd);
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    int in = open(name.data(), O_RDONLY);
    dup2(in, 0);
    const char* argv[] = {"glslangValidator", "--stdin", "-S", stage.c_str(), nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) output.append(buf, size_t(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  unlink(name.data());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
  const Shader shaders[] = {{"fulmina_render", RenderVariants()}, {"fulmina_decal", {{}}}, {"fulmina_shockwave", {{}, {"SHOCKWAVE_HAZE"}}}};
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
          int rc = Validate(engine::ShaderPreamble(es, std::string(stage) == "frag") + defines + "#line 1\n" + body, stage, out);
          ASSERT_NE(rc, 127) << "glslangValidator is not installed";
          EXPECT_EQ(rc, 0) << s.name << "." << stage << (es ? " ES 3.00 " : " GL 3.3 ") << defines << out;
        }
    }
}

}  // namespace
