#include "engine/core/application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"

extern char** environ;

namespace engine {
namespace {
void (*g_recorder)(const std::string&) = nullptr;
void (*g_notifyRecorder)(const std::string&, const std::string&) = nullptr;

bool Acceptable(const std::string& a) {
  if (a.empty() || a.size() > 2048) return false;
  for (char c : a)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return a.rfind("https://", 0) == 0 || a.rfind("http://", 0) == 0 || a.rfind("market://", 0) == 0;
}
// Starts `args[0]` from the PATH with these arguments and no shell, output discarded. A thread
// waits for it so it never lingers as a zombie.
bool Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The opener gets no file of the game's, whoever opened it without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// Control characters out, at most 512 bytes: a notification is one short line of text.
std::string Printable(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (out.size() >= 512) break;
    out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  }
  return out;
}
}  // namespace

void Application::SetOpenRecorder(void (*recorder)(const std::string&)) { g_recorder = recorder; }

bool Application::OpenURL(const std::string& address) {
  if (!Acceptable(address)) {
    Log::Line("Refused to open address: " + Excerpt(address, 80));
    return false;
  }
  if (g_recorder) {
    g_recorder(address);
    return true;
  }
  // The opener gets the address as a single argument: nothing in it is interpreted by a shell.
  if (!Spawn({"xdg-open", address})) {
    Log::Line("Cannot open address (no desktop opener): " + Excerpt(address, 80));
    return false;
  }
  return true;
}

void Application::SetNotifyRecorder(void (*recorder)(const std::string&, const std::string&)) {
  g_notifyRecorder = recorder;
}

bool Application::Notify(const std::string& title, const std::string& body) {
  std::string t = Printable(title), b = Printable(body);
  if (t.empty()) return false;
  if (g_notifyRecorder) {
    g_notifyRecorder(t, b);
    return true;
  }
  // "--" ends the options: a title starting with a dash is still only a title.
  if (!Spawn({"notify-send", "--app-name=Offroad Missions", "--", t, b})) {
    Log::Line("No desktop notification service: " + t);
    return false;
  }
  return true;
}

}  // namespace engine
