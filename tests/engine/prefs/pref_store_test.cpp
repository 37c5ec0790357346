/*
 * These tests run the preference store against real files in a folder of their own and check both
 * what it answers at once and what a second store reads from disk later. The start-up cases are
 * table-driven: each prepares a save, opens it through the faulty VFS, then clears the fault and
 * checks that held changes get written. Helpers write saves with plain SQLite or raw bytes, so the
 * expected contents do not depend on the store itself. The fault settings and the log capture are
 * process-wide, so tests that use them put them back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "faulty_vfs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Parameterized test names contain a slash, so a start-up case gets a nested folder such as
// prefs_KeepsWhatSqliteCanReadAndTellsThePlayer/DiskFull; create_directories makes both levels.
// Nothing is removed after a test, which is why SetUp clears leftovers of an earlier run first.
struct PrefTest : ::testing::Test {
  fs::path dir;
  std::string file;
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("prefs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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
  // The first store was closed by the end of its block, so these values can only come from the
  // file. Level was set to 3 and then 4, and the later value must win.
  PrefStore again(file);
  EXPECT_EQ(again.GetInt("Level"), 4);
  EXPECT_EQ(again.GetInt("Earning"), -50);
  EXPECT_TRUE(again.HasKey("Earning"));
  again.DeleteKey("Earning");
  EXPECT_FALSE(again.HasKey("Earning"));
}

TEST_F(PrefTest, KeysAreDataNotSql) {
  PrefStore s(file);
  // Pasted into a quoted SQL string, this key would end the literal and drop the table. Reading
  // back both it and Level shows that the table survived.
  const std::string nasty = "x'); DROP TABLE prefs; --";
  s.SetInt(nasty, 7);
  s.SetInt("Level", 2);
  EXPECT_EQ(s.GetInt(nasty), 7);
  EXPECT_EQ(s.GetInt("Level"), 2);
}

TEST_F(PrefTest, ValuesSurviveANewProcessAndAKill) {
  // The child opens its own store after the fork, because an SQLite connection must not be carried
  // across one.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrefStore s(file);
    s.SetInt("Earning", 300);
    s.SetInt("Level", 2);
    // Killed right after the write returned: no destructor, no clean close.
    kill(getpid(), SIGKILL);
    // Reached only if the kill fails. The child then ends without running the rest of the test
    // program, and the parent's WIFSIGNALED check fails.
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
  // Capture starts before the store is built because the damage is reported during construction.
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
  Engine e;
  e.OpenPrefs(file);
  ScopedPrefs ads("svc.ads.");
  ads.SetInt("Level", 99);
  Prefs::SetInt("Level", 1);
  EXPECT_EQ(ads.GetInt("Level"), 99);
  EXPECT_EQ(Prefs::GetInt("Level"), 1);
}

// --- Start-up cases: only real damage moves a save aside; everything else keeps it. ---

std::string ReadBytes(const fs::path& p) {
  // A file that cannot be opened also gives an empty string, so a missing file and an empty one
  // compare equal.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The seed shifts every byte, so different rounds give different contents: seeds 0, 1 and 2 start
// with bytes 0, 31 and 62. None of these is the 'S' that opens an SQLite header.
std::string Garbage(size_t n, unsigned seed) {
  std::string g(n, '\0');
  for (size_t i = 0; i < n; ++i) g[i] = char((i * 7919 + seed * 31) & 0xFF);
  return g;
}

// A save holding Level 7 and Earning 1200 (plus filler rows, so the file has many pages), in WAL
// or rollback-journal mode, closed cleanly.
void MakeSave(const std::string& file, bool wal) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The journal mode is set before BEGIN because SQLite cannot switch to or from WAL inside a
  // transaction. One transaction around the inserts also avoids a commit for each filler row.
  std::string sql = std::string("PRAGMA journal_mode=") + (wal ? "WAL" : "DELETE") +
                    "; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                    "BEGIN; INSERT INTO prefs VALUES('Level', 7), ('Earning', 1200);";
  for (int i = 0; i < 400; ++i)
    sql += "INSERT INTO prefs VALUES('filler" + std::to_string(i) + "', " + std::to_string(i) + ");";
  sql += "COMMIT;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closing the last connection folds the WAL into the main file and removes it, so a copy or a
  // cut of the main file deals with the whole save.
  sqlite3_close(db);
}

// Counts saves rather than files: the -wal and -shm companions are left out, so a damaged save
// moved together with both journals still counts as one.
int AsideCount(const fs::path& dir) {
  int n = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    n += name.find("prefs.db.damaged-") == 0 && name.find("-wal") == std::string::npos &&
         name.find("-shm") == std::string::npos;
  }
  return n;
}

// One row of the start-up table. Rows are filled by position, so a new field or a changed order
// affects every entry of kStartCases.
struct StartCase {
  const char* name;
  std::function<void(const std::string& file)> prepare;
  faulty_vfs::Faults faults;
  bool readAtStart;  // Level 7 is read at once
  bool inFile;       // Level 7 is still in the file afterwards
  bool movedAside;
  const char* notice;  // part of what the player is told; "" for nothing
  bool savesNow;       // a new value reaches the file at once
};

struct StartUp : PrefTest, ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, KeepsWhatSqliteCanReadAndTellsThePlayer) {
  const StartCase& c = GetParam();
  faulty_vfs::Register();
  // The save is prepared before the faults are set, and through the default VFS or plain streams,
  // so only the store under test meets the trouble.
  c.prepare(file);
  // Taken before the store opens the file, as the reference for the byte comparisons below.
  std::string before = fs::exists(file) ? ReadBytes(file) : "";
  faulty_vfs::faults() = c.faults;
  PrefStoreOptions o;
  o.vfs = "faulty";
  // Keeps any wait for a lock short.
  o.busyTimeoutMs = 20;
  Log::SetCapture(true);
  {
    PrefStore s(file, o);
    EXPECT_EQ(s.GetInt("Level"), c.readAtStart ? 7 : 0);
    s.SetInt("Car", 2);
    EXPECT_EQ(s.GetInt("Car"), 2) << "a change is seen at once, saved or not";
    EXPECT_EQ(s.persistent(), c.savesNow);
    std::vector<std::string> notices = s.TakeNotices();
    std::string all;
    for (auto& n : notices) all += n + "\n";
    if (*c.notice) {
      // Opening and the first SetInt may both run into the same trouble, yet exactly one notice is
      // expected. The assert also guards the index on the next line.
      ASSERT_EQ(notices.size(), 1u) << all;
      EXPECT_NE(notices[0].find(c.notice), std::string::npos) << all;
    } else {
      EXPECT_TRUE(notices.empty()) << all;
    }
    s.SetInt("Car", 3);
    EXPECT_TRUE(s.TakeNotices().empty()) << "told once";
    EXPECT_EQ(AsideCount(dir), c.movedAside ? 1 : 0);
    if (c.movedAside) {
      EXPECT_EQ(ReadBytes(s.asidePath()), before) << "the damaged file is kept as it was";
    } else if (!c.savesNow) {
      // ReadBytes goes past the faulty VFS, so this works even while reads through SQLite fail. In
      // DiskFullOnFirstStart both sides are empty, whether or not the store left an empty file
      // behind.
      EXPECT_EQ(ReadBytes(file), before) << "a save that could not be written is left alone";
    }
    // The trouble clears (space freed, file made writable): held changes go out at the next change.
    faulty_vfs::faults() = {};
    // This change is what makes the store try again; clearing the fault alone tells it nothing. In
    // the ReadError case Level read 0 at the start and must read 7 from here on.
    s.SetInt("Score", 5);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.GetInt("Level"), c.inFile ? 7 : 0);
  }
  Log::TakeCaptured();
  Log::SetCapture(false);
  PrefStore again(file);
  EXPECT_EQ(again.GetInt("Level"), c.inFile ? 7 : 0);
  // Car was set to 2 and then 3 while some cases could not save, so 3 shows that the latest held
  // value was written.
  EXPECT_EQ(again.GetInt("Car"), 3);
  EXPECT_EQ(again.GetInt("Score"), 5);
}

// ReadError is the one row where Level is unreadable at the start but still in the file later: a
// failed read must not be taken for damage. The read-only rows use a rollback-journal save, since
// a WAL save would need its -wal and -shm files merely to be read.
const StartCase kStartCases[] = {
    {"NewFolder", [](const std::string&) {}, {}, false, false, false, "", true},
    {"ZeroLength", [](const std::string& f) { WriteBytes(f, ""); }, {}, false, false, false, "", true},
    {"Healthy", [](const std::string& f) { MakeSave(f, true); }, {}, true, true, false, "", true},
    {"Garbage",
     [](const std::string& f) { WriteBytes(f, Garbage(4096, 1)); },
     {},
     false,
     false,
     true,
     "Your saved progress was damaged and has been set aside as prefs.db.damaged-",
     true},
    {"Truncated",
     [](const std::string& f) {
       MakeSave(f, false);
       // Half the file keeps the SQLite header but loses pages that the header still counts, so
       // the damage shows only once SQLite looks past the first bytes.
       fs::resize_file(f, fs::file_size(f) / 2);
     },
     {},
     false,
     false,
     true,
     "has been set aside as",
     true},
    {"HealthyWithGarbageWal",
     [](const std::string& f) {
       MakeSave(f, true);
       // The clean close already moved all rows into the main file, so nothing is lost here. The
       // garbage starts with byte 62, not the 0x37 of a WAL header, and SQLite ignores a WAL whose
       // header is invalid.
       WriteBytes(f + "-wal", Garbage(8192, 2));
     },
     {},
     true,
     true,
     false,
     "",
     true},
    {"DiskFull",
     [](const std::string& f) { MakeSave(f, true); },
     {SQLITE_FULL, 0, false, false},
     true,
     true,
     false,
     "Progress cannot be saved: the disk is full",
     false},
    {"DiskFullOnFirstStart",
     [](const std::string&) {},
     {SQLITE_FULL, 0, false, false},
     false,
     false,
     false,
     "Progress cannot be saved: the disk is full",
     false},
    {"ReadOnlyFile",
     [](const std::string& f) { MakeSave(f, false); },
     {0, 0, true, false},
     true,
     true,
     false,
     "Progress cannot be saved: the save file is read-only",
     false},
    {"ReadOnlyFolder",
     [](const std::string& f) { MakeSave(f, false); },
     {0, 0, false, true},
     true,
     true,
     false,
     "Progress cannot be saved: the save folder cannot be written",
     false},
    {"ReadError",
     [](const std::string& f) { MakeSave(f, true); },
     {0, SQLITE_IOERR_READ, false, false},
     false,
     true,
     false,
     "Progress cannot be saved: the disk reported an error",
     false},
};

// The case name becomes part of the test name, so it must be unique and use only characters that
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Cases, StartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefTest, ALockHeldByAnotherProgramKeepsTheSaveAndWritesWhenReleased) {
  MakeSave(file, true);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // In exclusive locking mode the connection keeps its lock after the UPDATE has committed, until
  // it is closed. Level is therefore already 8 in the file, but the store cannot read it yet.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; UPDATE prefs SET value = 8 WHERE key = 'Level'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  Log::SetCapture(true);
  {
    PrefStoreOptions o;
    o.busyTimeoutMs = 20;
    PrefStore s(file, o);
    std::vector<std::string> notices = s.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Progress cannot be saved: the save file is in use by another program");
    s.SetInt("Car", 1);
    EXPECT_FALSE(s.persistent());
    sqlite3_close(other);
    // Released: the file is read and wins over what this run assumed without it.
    s.SetInt("Earning", 40);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.GetInt("Level"), 8);
    // The SetInt above is the call that gets the file open again, so its 40 was still given
    // without knowledge of the stored 1200. Car has no stored value, so the held 1 is kept and
    // written.
    EXPECT_EQ(s.GetInt("Earning"), 1200) << "the stored value wins over one set without it";
    EXPECT_EQ(s.GetInt("Car"), 1);
  }
  Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(AsideCount(dir), 0);
  PrefStore again(file);
  EXPECT_EQ(again.GetInt("Level"), 8);
  EXPECT_EQ(again.GetInt("Car"), 1);
}

// The same on a real file system that runs out of space, where the machine allows mounting one.
TEST_F(PrefTest, ARealFullDiskKeepsTheSaveAndTellsThePlayer) {
  fs::path mnt = dir / "small";
  fs::create_directories(mnt);
  // Mounting needs privileges that many machines do not give a test, so the test is skipped there
  // instead of failing.
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  // Unmounts on every way out, including a failed assert. It is declared before the stores, so
  // they are destroyed first and no longer hold files open on the mount.
  struct Unmount {
    fs::path p;
    ~Unmount() { ::umount(p.c_str()); }
  } unmount{mnt};
  std::string save = (mnt / "prefs.db").string();
  MakeSave(save, true);
  {
    // Fill what is left, one block at a time, until the file system says no.
    std::ofstream filler(mnt / "filler", std::ios::binary);
    std::string block(4096, 'f');
    // At 256 KiB the file system holds at most 64 such blocks, so the loop ends through a failed
    // write or flush long before 1000. The flush makes a full disk show up in the stream state.
    for (int i = 0; i < 1000 && filler.write(block.data(), std::streamsize(block.size())); ++i) filler.flush();
  }
  Log::SetCapture(true);
  {
    PrefStore s(save);
    EXPECT_EQ(s.GetInt("Level"), 7);
    // Enough new rows to need new pages.
    for (int i = 0; i < 300; ++i) s.SetInt("key" + std::to_string(i), i);
    EXPECT_FALSE(s.persistent());
    std::vector<std::string> notices = s.TakeNotices();
    // Up to 300 changes failed to reach the disk, but the player is told once.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Progress cannot be saved: the disk is full");
    EXPECT_EQ(s.GetInt("key299"), 299) << "held in memory";
    fs::remove(mnt / "filler");
    // One further change after space is freed has to write out everything held, which the later
    // check of key299 confirms.
    s.SetInt("Level", 8);
    EXPECT_TRUE(s.persistent());
  }
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("Cannot write the preference store"), std::string::npos) << log;
  EXPECT_EQ(AsideCount(mnt), 0);
  PrefStore again(save);
  EXPECT_EQ(again.GetInt("Level"), 8);
  EXPECT_EQ(again.GetInt("key299"), 299);
}

TEST_F(PrefTest, HeldChangesAreWrittenAtClose) {
  faulty_vfs::Register();
  MakeSave(file, true);
  PrefStoreOptions o;
  o.vfs = "faulty";
  Log::SetCapture(true);
  {
    faulty_vfs::faults().writeError = SQLITE_FULL;
    PrefStore s(file, o);
    s.SetInt("Level", 9);
    // Cleared without another SetInt, so only the destructor at the end of this block is left to
    // write the 9 over the stored 7.
    faulty_vfs::faults() = {};
  }
  Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(PrefStore(file).GetInt("Level"), 9);
}

TEST_F(PrefTest, DamageMovesTheWholeSaveAsideAndNeverReusesAName) {
  Log::SetCapture(true);
  std::vector<std::string> asides;
  for (unsigned round = 0; round < 3; ++round) {
    // Replaces the fresh database that the previous round's store created under this name; that
    // store was closed when its round ended.
    WriteBytes(file, Garbage(4096, round));
    WriteBytes(file + "-wal", "wal" + std::to_string(round));
    WriteBytes(file + "-shm", "shm" + std::to_string(round));
    PrefStore s(file);
    ASSERT_FALSE(s.asidePath().empty());
    asides.push_back(s.asidePath());
    EXPECT_TRUE(s.persistent());
  }
  Log::TakeCaptured();
  Log::SetCapture(false);
  // Three starts within the same moment: three copies, none overwritten, each with its own journals.
  EXPECT_EQ(AsideCount(dir), 3);
  for (unsigned round = 0; round < 3; ++round) {
    // Each copy must hold its own round's bytes. A reused name would leave an earlier entry
    // pointing at later contents.
    EXPECT_EQ(ReadBytes(asides[round]), Garbage(4096, round));
    EXPECT_EQ(ReadBytes(asides[round] + "-wal"), "wal" + std::to_string(round));
    EXPECT_EQ(ReadBytes(asides[round] + "-shm"), "shm" + std::to_string(round));
  }
}

TEST_F(PrefTest, OutOfRangeValuesAreClampedWhereRead) {
  Engine e;
  e.OpenPrefs(file);
  // With useFallback false the nearest bound is used: 26 in 1..25 reads as 25, and -5 as 1. With
  // it true any value out of range gives the fallback, so 7 in 0..3 reads as 0, not 3.
  struct Row {
    int stored;
    int lo, hi, fallback;
    bool useFallback;
    int read;
  } rows[] = {
      {0, 1, 25, 1, false, 1}, {-5, 1, 25, 1, false, 1}, {26, 1, 25, 1, false, 25},       {12, 1, 25, 1, false, 12},
      {7, 0, 3, 0, true, 0},   {-1, 0, 3, 0, true, 0},   {-9, 0, INT32_MAX, 0, false, 0},
  };
  Log::SetCapture(true);
  for (const Row& r : rows) {
    Prefs::SetInt("k", r.stored);
    EXPECT_EQ(Prefs::GetClamped("k", r.lo, r.hi, r.fallback, r.useFallback), r.read) << r.stored;
  }
  EXPECT_EQ(Prefs::GetClamped("absent", 1, 25, 1), 1);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("Saved \"k\" = 0 is outside 1..25; using 1"), std::string::npos) << log;
}

}  // namespace
