// Kills a writer of the save file with SIGKILL, over and over, at random moments mid-write, and
// checks after each kill that every write the writer had confirmed is still there and that the
// file passes SQLite's integrity check. Prints kills, confirmed writes, lost and corrupt.
//   bench_prefs_kill [KILLS]   (default 300)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  int kills = argc > 1 ? std::atoi(argv[1]) : 300;
  fs::path dir = fs::temp_directory_path() / ("offroad_kill_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "prefs.db").string();
  engine::Log::SetQuiet(true);
  std::mt19937 rng(1234);
  long long confirmedTotal = 0, lost = 0, corrupt = 0, asides = 0;
  int next = 1;
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kills; ++k) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      engine::PrefStore s(file);
      // Each confirmed value goes to the parent after SetInt returned, so the parent knows what
      // must have survived.
      for (int v = next;; ++v) {
        s.SetInt("Earning", v);
        s.SetInt("Level", v % 25 + 1);
        if (write(fds[1], &v, sizeof v) != sizeof v) _exit(1);
      }
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 60000)(rng)));
    kill(child, SIGKILL);
    int last = next - 1, v = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    confirmedTotal += last - (next - 1);
    {
      engine::PrefStore check(file);
      if (!check.asidePath().empty()) ++asides;
      if (check.GetInt("Earning") < last) ++lost;
      if (!check.persistent()) ++corrupt;
      next = std::max(last, check.GetInt("Earning")) + 1;
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "| kills | confirmed writes (Earning) | lost | moved aside | not writable after | seconds "
      "|\n|---|---|---|---|---|---|\n");
  std::printf("| %d | %lld | %lld | %lld | %lld | %.1f |\n", kills, confirmedTotal, lost, asides, corrupt, secs);
  fs::remove_all(dir);
  return lost || asides || corrupt ? 1 : 0;
}
