/*
 * Checks the calls that reach the desktop, the seeded random numbers and the log file's
 * descriptor. Recorders collect the addresses and notifications that were accepted, so the tests
 * can compare them. Recorders, log capture and PATH are shared by the whole process, so a test
 * that changes one puts it back before it ends.
 */
#include "engine/core/application.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace {

std::vector<std::string> g_opened;

TEST(Application, OpensOnlyWebAndStoreAddresses) {
  engine::Application::SetOpenRecorder([](const std::string& a) { g_opened.push_back(a); });
  engine::Log::SetCapture(true);
  EXPECT_TRUE(engine::Application::OpenURL("https://example.org/privacy"));
  EXPECT_TRUE(engine::Application::OpenURL("market://details?id=some.game"));
  EXPECT_FALSE(engine::Application::OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(engine::Application::OpenURL("https://x.org/\n; rm -rf ~"));
  EXPECT_FALSE(engine::Application::OpenURL(""));
  std::string log = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  engine::Application::SetOpenRecorder(nullptr);
  EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/privacy", "market://details?id=some.game"}));
  EXPECT_NE(log.find("Refused to open address: file:///etc/passwd"), std::string::npos);
}

std::vector<std::string> g_notified;

TEST(Application, NotificationsAreOneLineAndNeedATitle) {
  engine::Application::SetNotifyRecorder(
      [](const std::string& t, const std::string& b) { g_notified.push_back(t + "|" + b); });
  EXPECT_TRUE(engine::Application::Notify("-Come back", "Your\ncar\twaits"));
  EXPECT_FALSE(engine::Application::Notify("", "no title"));
  engine::Application::SetNotifyRecorder(nullptr);
  // The line break and the tab each became a space, the leading dash stayed, and the call without
  // a title recorded nothing.
  EXPECT_EQ(g_notified, (std::vector<std::string>{"-Come back|Your car waits"}));
}

TEST(Application, WithoutANotificationServiceNotifyLogsAndFails) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", "/nonexistent-folder", 1);
  engine::Log::SetCapture(true);
  bool shown = engine::Application::Notify("Offroad", "hello");
  std::string log = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(shown);
  EXPECT_NE(log.find("No desktop notification service: Offroad"), std::string::npos);
}

TEST(Random, RangesStayInsideAndRepeatFromASeed) {
  engine::Random::InitState(42);
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) {
    int v = engine::Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    first.push_back(v);
    float f = engine::Random::Range(-1.0f, 2.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 2.0f);
  }
  // The integer form excludes its upper bound, so equal bounds are a case of their own and return
  // the bound.
  EXPECT_EQ(engine::Random::Range(5, 5), 5);
  engine::Random::InitState(42);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(engine::Random::Range(0, 3), first[i]);
    // The value is thrown away, but the first loop also drew a float after each int; leaving the
    // draw out could shift the ints that follow.
    engine::Random::Range(-1.0f, 2.0f);
  }
  // All three values occur.
  for (int v = 0; v < 3; ++v) EXPECT_NE(std::count(first.begin(), first.end(), v), 0);
}

}  // namespace

// The desktop opener is a child process: it must not inherit the game's log file.
TEST(ApplicationFiles, TheLogFileClosesOnExec) {
  std::string path = ::testing::TempDir() + "/cloexec.log";
  engine::Log::OpenFile(path);
  int found = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(e.path(), ec);
    // The path is normalised because TempDir may end in a slash, and a doubled slash would not
    // match the link's target. Entries whose link cannot be read are skipped.
    if (ec || target != std::filesystem::path(path).lexically_normal()) continue;
    int fd = std::stoi(e.path().filename().string());
    ++found;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "fd " << fd;
  }
  engine::Log::CloseFile();
  // Without this count the test would also pass when no descriptor matched.
  EXPECT_EQ(found, 1);
}
