#pragma once
// Runs glslangValidator on a shader source, by argv (no shell), and collects what it prints.
// The source goes through a temporary file on the validator's standard input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace support {

/// The validator's exit status (0: valid; 127: not installed; -1: could not run), its output in
/// `output`. `stage` is "vert" or "frag".
inline int ValidateShader(const std::string& source, const std::string& stage, std::string& output) {
  std::string pattern = (std::filesystem::temp_directory_path() / "shader_check_XXXXXX").string();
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

}  // namespace support
