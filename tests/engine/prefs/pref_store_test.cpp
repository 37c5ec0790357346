#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct PrefTest : ::testing::Test {
  fs::path dir;
  std::string file;
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("prefs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "prefs.db").string();
  }
};

TEST_F(PrefTest, AbsentKeysReadAsZeroAndValuesPersist) {
  {
    PrefStore s(file);
    EXPECT_FALSE(s.HasKey("Level"));
    EXPECT_EQ(s.GetInt("Level"), 0);
    s.SetInt("Level", 3);
    s.SetInt("Earning", -50);
    s.SetInt("Level", 4);
    EXPECT_TRUE(s.persistent());
  }
  PrefStore again(file);
  EXPECT_EQ(again.GetInt("Level"), 4);
  EXPECT_EQ(again.GetInt("Earning"), -50);
  EXPECT_TRUE(again.HasKey("Earning"));
  again.DeleteKey("Earning");
  EXPECT_FALSE(again.HasKey("Earning"));
}

TEST_F(PrefTest, KeysAreDataNotSql) {
  PrefStore s(file);
  const std::string nasty = "x'); DROP TABLE prefs; --";
  s.SetInt(nasty, 7);
  s.SetInt("Level", 2);
  EXPECT_EQ(s.GetInt(nasty), 7);
  EXPECT_EQ(s.GetInt("Level"), 2);
}

TEST_F(PrefTest, ValuesSurviveANewProcessAndAKill) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrefStore s(file);
    s.SetInt("Earning", 300);
    s.SetInt("Level", 2);
    // Killed right after the write returned: no destructor, no clean close.
    kill(getpid(), SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  PrefStore s(file);
  EXPECT_EQ(s.GetInt("Earning"), 300);
  EXPECT_EQ(s.GetInt("Level"), 2);
}

TEST_F(PrefTest, DamagedFileIsMovedAsideAndTheStoreStartsFresh) {
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(char((i * 7919) & 0xFF));
  }
  Log::SetCapture(true);
  PrefStore s(file);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("Saved preferences were damaged"), std::string::npos) << log;
  EXPECT_TRUE(s.persistent());
  EXPECT_FALSE(s.HasKey("Level"));
  s.SetInt("Level", 5);
  EXPECT_EQ(s.GetInt("Level"), 5);
  int aside = 0;
  for (auto& e : fs::directory_iterator(dir)) aside += e.path().filename().string().find("prefs.db.damaged-") == 0;
  EXPECT_EQ(aside, 1);
}

TEST_F(PrefTest, ServicePrefixesKeepKeysApart) {
  PrefStore::Open(file);
  ScopedPrefs ads("svc.ads.");
  ads.SetInt("Level", 99);
  Prefs::SetInt("Level", 1);
  EXPECT_EQ(ads.GetInt("Level"), 99);
  EXPECT_EQ(Prefs::GetInt("Level"), 1);
  PrefStore::Close();
}

}  // namespace
