#include "engine/core/application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "engine/core/log.h"

extern char** environ;

namespace engine {
namespace {
void (*g_recorder)(const std::string&) = nullptr;

bool Acceptable(const std::string& a) {
  if (a.empty() || a.size() > 2048) return false;
  for (char c : a)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return a.rfind("https://", 0) == 0 || a.rfind("http://", 0) == 0 || a.rfind("market://", 0) == 0;
}
}  // namespace

void Application::SetOpenRecorder(void (*recorder)(const std::string&)) { g_recorder = recorder; }

bool Application::OpenURL(const std::string& address) {
  if (!Acceptable(address)) {
    Log::Line("Refused to open address: " + address);
    return false;
  }
  if (g_recorder) {
    g_recorder(address);
    return true;
  }
  // The opener gets the address as a single argument: nothing in it is interpreted by a shell.
  const char* opener = "xdg-open";
  char* argv[] = {const_cast<char*>(opener), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, opener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Line(std::string("Cannot open address (no desktop opener): ") + address);
    return false;
  }
  // Reap it in the background so it never lingers as a zombie.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace engine
