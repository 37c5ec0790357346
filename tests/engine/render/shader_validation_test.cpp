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

// Runs glslangValidator on a source through a temporary file, argv only (no shell).
int Validate(const std::string& source, const std::string& stage, std::string& output) {
  std::string pattern = (fs::temp_directory_path() / "shader_check_XXXXXX").string();
  std::vector<char> tmplBuf(pattern.begin(), pattern.end());
  tmplBuf.push_back('\0');
  char* tmpl = tmplBuf.data();
  int fd = mkstemp(tmpl);
  if (fd < 0) return -1;
  {
    std::ofstream(tmpl) << source;
  }
  close(fd);
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    const char* argv[] = {"glslangValidator", "--stdin", "-S", stage.c_str(), nullptr};
    int in = open(tmpl, O_RDONLY);
    dup2(in, 0);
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
  unlink(tmpl);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keywords the materials turn on; every variant must compile too.
const std::vector<std::vector<std::string>> kVariants = {{}, {"TEXTURED"}, {"SMOOTH"}, {"TEXTURED", "SMOOTH"}};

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
        std::string src = engine::ShaderPreamble(es, ext == ".frag") + defines + "#line 1\n" + body;
        std::string out;
        int rc = Validate(src, ext.substr(1), out);
        ASSERT_NE(rc, 127) << "glslangValidator is not installed";
        EXPECT_EQ(rc, 0) << entry.path().filename() << (es ? " (ES 3.00)" : " (GL 3.3 core)") << " " << defines << out;
        ++checked;
      }
  }
  EXPECT_GE(checked, 10 * 2 * 4);
}

}  // namespace
