#include "engine/prefs/pref_store.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

struct PrefStore::Db {
  sqlite3* db = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  PrefStoreOptions options;
  std::map<std::string, int, std::less<>> values;                  // what the game reads
  std::map<std::string, std::optional<int>, std::less<>> pending;  // not yet in the file; empty = delete
  bool loaded = false;                                             // `values` hold what the file held
  bool memoryOnly = false;  // ":memory:", or a damaged file that could not be moved
  bool failing = false;     // the last write did not reach the file
  bool closing = false;     // the last attempt, at close: worth the full wait for a lock
  std::set<std::string> told;
  std::set<std::string, std::less<>> outOfRange;  // keys whose stored value was logged as outside
  std::vector<std::string> notices;
  std::string aside;

  ~Db() { Disconnect(); }
  void Disconnect() {
    sqlite3_finalize(set);
    sqlite3_finalize(del);
    set = del = nullptr;
    if (db) sqlite3_close(db);
    db = nullptr;
  }
};

namespace {

bool FileExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Plain words for the player; the log gets SQLite's own text as well.
std::string Reason(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY: return "the save file is read-only";
    case SQLITE_CANTOPEN: return "the save folder cannot be written";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "permission was denied";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "the save file is in use by another program";
    case SQLITE_IOERR: return "the disk reported an error";
    case SQLITE_NOMEM: return "the game ran out of memory";
    default: return sqlite3_errstr(rc);
  }
}

void Tell(PrefStore::Db& d, const std::string& text) {
  if (d.told.insert(text).second) d.notices.push_back(text);
}

void CannotSave(PrefStore::Db& d, const std::string& path, int rc, const std::string& detail) {
  d.failing = true;
  std::string reason = Reason(rc);
  std::string line = "Progress cannot be saved: " + reason;
  if (d.told.count(line) == 0)
    Log::Line("Cannot write the preference store " + path + " (" + detail +
              "); changes are kept in memory and retried");
  Tell(d, line);
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs PRAGMA quick_check; SQLITE_CORRUPT when it finds a fault.
int QuickCheck(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      rc = text && std::string(reinterpret_cast<const char*>(text)) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }
  }
  sqlite3_finalize(s);
  return rc;
}

// Reads every row; SQLITE_OK also when the table does not exist yet (a new file).
int ReadAll(sqlite3* db, std::map<std::string, int, std::less<>>& out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &s, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    // A missing table is a new store; anything else is a real failure.
    std::string msg = sqlite3_errmsg(db);
    return msg.find("no such table") != std::string::npos ? SQLITE_OK : rc;
  }
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(s, 0);
    sqlite3_int64 v = sqlite3_column_int64(s, 1);
    if (k) out[reinterpret_cast<const char*>(k)] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// SQLite's I/O codes say little; the system's error says what the player can do about it.
int WithCause(int rc, int sysErrno) {
  if ((rc & 0xff) != SQLITE_IOERR && (rc & 0xff) != SQLITE_CANTOPEN) return rc;
  switch (sysErrno) {
    case ENOSPC:
    case EDQUOT: return SQLITE_FULL;
    case EROFS: return SQLITE_READONLY;
    case EACCES:
    case EPERM: return SQLITE_PERM;
    default: return rc;
  }
}

// Merges what the file holds into the values: the file is the player's real progress and wins
// over anything this run did without it.
void Adopt(PrefStore::Db& d, const std::map<std::string, int, std::less<>>& stored) {
  for (auto& [key, value] : stored) {
    d.values[key] = value;
    d.pending.erase(key);
  }
  d.loaded = true;
}

// Reads the values through a connection of its own with an exclusive lock and the WAL index in
// memory; the connection is closed again, so later writes go through a normal one.
bool ReadPrivately(PrefStore::Db& d, const std::string& path, const char* vfs) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, vfs) == SQLITE_OK &&
            Exec(db, "PRAGMA locking_mode=EXCLUSIVE") == SQLITE_OK && QuickCheck(db) == SQLITE_OK;
  std::map<std::string, int, std::less<>> stored;
  ok = ok && ReadAll(db, stored) == SQLITE_OK;
  if (db) sqlite3_close(db);
  if (ok) Adopt(d, stored);
  return ok;
}

// Opens the file and reads it. Returns SQLite's code of the first failure; `d.loaded` tells
// whether the values were read, `d.db` whether a connection stays open for writing.
int Connect(PrefStore::Db& d, const std::string& path, int busyMs, std::string& detail) {
  d.Disconnect();
  const char* vfs = d.options.vfs.empty() ? nullptr : d.options.vfs.c_str();
  int rc = sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
  if (rc != SQLITE_OK) {
    detail = d.db ? sqlite3_errmsg(d.db) : sqlite3_errstr(rc);
    if (d.db) rc = sqlite3_extended_errcode(d.db);
    d.Disconnect();
    // A file that exists but cannot be opened for writing may still be read.
    if (!FileExists(path) || sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READONLY, vfs) != SQLITE_OK) {
      d.Disconnect();
      return rc;
    }
  }
  sqlite3_extended_result_codes(d.db, 1);
  sqlite3_busy_timeout(d.db, busyMs);
  int check = QuickCheck(d.db);
  if (check != SQLITE_OK) {
    detail = check == SQLITE_CORRUPT ? "integrity check failed" : sqlite3_errmsg(d.db);
    check = WithCause(check, sqlite3_system_errno(d.db));
    d.Disconnect();
    // A WAL save needs its shared index file; on a full disk or in a read-only folder that may
    // not grow. A private index in memory still reads every committed value.
    if (!d.loaded && (check & 0xff) != SQLITE_CORRUPT && (check & 0xff) != SQLITE_NOTADB &&
        (check & 0xff) != SQLITE_BUSY && (check & 0xff) != SQLITE_LOCKED && ReadPrivately(d, path, vfs))
      Log::Line("Read the preference store " + path + " without its shared index (" + detail + ")");
    return check;
  }
  if (!d.loaded) {
    std::map<std::string, int, std::less<>> stored;
    int read = ReadAll(d.db, stored);
    if (read != SQLITE_OK) {
      detail = sqlite3_errmsg(d.db);
      d.Disconnect();
      return read;
    }
    Adopt(d, stored);
  }
  if (rc != SQLITE_OK) return rc;  // opened read-only: values read, nothing more to set up
  if (sqlite3_db_readonly(d.db, "main") == 1) {
    detail = "the file is read-only";
    return SQLITE_READONLY;
  }
  // WAL with FULL sync: every committed write survives a killed process and a power cut.
  int first = SQLITE_OK;
  auto note = [&](int r) {
    if (r != SQLITE_OK && first == SQLITE_OK) {
      first = WithCause(sqlite3_extended_errcode(d.db), sqlite3_system_errno(d.db));
      detail = sqlite3_errmsg(d.db);
    }
  };
  note(Exec(d.db, "PRAGMA journal_mode=WAL"));
  note(Exec(d.db, "PRAGMA synchronous=FULL"));
  note(Exec(d.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)"));
  if (first == SQLITE_OK) {
    note(sqlite3_prepare_v2(
        d.db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1,
        &d.set, nullptr));
    note(sqlite3_prepare_v2(d.db, "DELETE FROM prefs WHERE key = ?1", -1, &d.del, nullptr));
  }
  return first;
}

// "prefs.db.damaged-20261224-221503.123-1": milliseconds and a counter, so no two names meet.
std::string AsideName(const std::string& path) {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return path + ".damaged-" + stamp;
}

// Moves `from` to `to` without ever replacing a file that is there.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    ::unlink(to.c_str());  // the original stays where it was: leave no second name behind
    return false;
  }
  if (errno == EEXIST) return false;
  // File systems without hard links.
  if (FileExists(to)) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// A side file as it was before SQLite opened the store (opening a damaged file may reset its
// -wal and -shm, and the -wal can hold the last commits).
struct SideFile {
  bool present = false;
  std::string bytes;
};

SideFile Snapshot(const std::string& path) {
  SideFile f;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return f;
  f.present = true;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0 && f.bytes.size() < (size_t(256) << 20)) f.bytes.append(buf, n);
  std::fclose(in);
  return f;
}

// Writes `bytes` to a new file `to`; never replaces one.
bool WriteNew(const std::string& to, const std::string& bytes) {
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Moves the file aside with its -wal and -shm as they were before opening; the name used, or
// empty when it could not move.
std::string MoveAside(const std::string& path, const SideFile& wal, const SideFile& shm) {
  static int counter = 0;
  std::string base = AsideName(path);
  for (int tries = 0; tries < 1000; ++tries) {
    std::string name = base + "-" + std::to_string(++counter);
    if (FileExists(name) || FileExists(name + "-wal") || FileExists(name + "-shm")) continue;
    if (!MoveNoReplace(path, name)) {
      if (FileExists(name)) continue;  // someone took the name meanwhile
      return "";
    }
    for (auto [side, before] : {std::pair{"-wal", &wal}, std::pair{"-shm", &shm}}) {
      std::string from = path + side;
      if (before->present) {
        if (WriteNew(name + side, before->bytes)) ::unlink(from.c_str());
        else Log::Line("Could not keep " + from + " beside " + name);
      } else if (FileExists(from)) {
        ::unlink(from.c_str());  // made by this open: nothing of the player's
      }
    }
    return name;
  }
  return "";
}

}  // namespace

PrefStore::PrefStore(const std::string& filePath, PrefStoreOptions options)
    : path_(filePath), db_(std::make_unique<Db>()) {
  Db& d = *db_;
  d.options = std::move(options);
  std::string detail;
  SideFile wal = Snapshot(path_ + "-wal"), shm = Snapshot(path_ + "-shm");
  int rc = Connect(d, path_, d.options.busyTimeoutMs, detail);
  if (IsDamage(rc)) {
    std::string why = detail;
    d.aside = MoveAside(path_, wal, shm);
    if (d.aside.empty()) {
      Log::Line("Saved preferences are damaged (" + why + ") and could not be moved from " + path_ +
                "; settings are kept for this run only");
      Tell(d, "Your saved progress is damaged and could not be set aside; progress cannot be saved this run");
      d.memoryOnly = true;
      d.loaded = true;
      return;
    }
    Log::Line("Saved preferences were damaged (" + why + "); moved them to " + d.aside + " and started fresh");
    std::string shown = d.aside.substr(d.aside.find_last_of('/') + 1);
    Tell(d, "Your saved progress was damaged and has been set aside as " + shown + "; the game starts fresh");
    rc = Connect(d, path_, d.options.busyTimeoutMs, detail);
  }
  if (rc != SQLITE_OK) {
    if (IsDamage(rc)) {
      d.memoryOnly = true;
      d.loaded = true;
    }
    CannotSave(d, path_, rc, detail);
  }
}

PrefStore::~PrefStore() {
  db_->closing = true;
  if (db_->db) sqlite3_busy_timeout(db_->db, db_->options.busyTimeoutMs);
  if (!db_->pending.empty() && !Flush()) Log::Line("Preference changes of this run could not be written to " + path_);
}

bool PrefStore::persistent() const { return db_->pending.empty() && !db_->memoryOnly; }

const std::string& PrefStore::asidePath() const { return db_->aside; }

std::vector<std::string> PrefStore::TakeNotices() {
  std::vector<std::string> out;
  out.swap(db_->notices);
  return out;
}

bool PrefStore::Flush() {
  Db& d = *db_;
  if (d.memoryOnly || path_ == ":memory:") {
    if (path_ == ":memory:") d.pending.clear();
    return d.pending.empty() && !d.memoryOnly;
  }
  if (d.pending.empty()) return true;
  std::string detail;
  if (!d.db || !d.set) {
    // Retries during play wait only briefly: a held lock must not freeze the game.
    int rc = Connect(d, path_, d.failing && !d.closing ? 50 : d.options.busyTimeoutMs, detail);
    if (rc != SQLITE_OK || !d.set) {
      CannotSave(d, path_, rc == SQLITE_OK ? SQLITE_READONLY : rc, detail.empty() ? "read-only" : detail);
      return false;
    }
    if (d.pending.empty()) return true;
  }
  sqlite3_busy_timeout(d.db, d.failing && !d.closing ? 50 : d.options.busyTimeoutMs);
  bool batch = d.pending.size() > 1;
  int rc = batch ? Exec(d.db, "BEGIN IMMEDIATE") : SQLITE_OK;
  for (auto it = d.pending.begin(); rc == SQLITE_OK && it != d.pending.end(); ++it) {
    sqlite3_stmt* s = it->second ? d.set : d.del;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, it->first.data(), int(it->first.size()), SQLITE_TRANSIENT);
    if (it->second) sqlite3_bind_int64(s, 2, *it->second);
    int step = sqlite3_step(s);
    rc = step == SQLITE_DONE ? SQLITE_OK : WithCause(sqlite3_extended_errcode(d.db), sqlite3_system_errno(d.db));
    if (rc != SQLITE_OK) detail = sqlite3_errmsg(d.db);
    sqlite3_reset(s);
  }
  if (batch && rc == SQLITE_OK && (rc = Exec(d.db, "COMMIT")) != SQLITE_OK) {
    rc = sqlite3_extended_errcode(d.db);
    detail = sqlite3_errmsg(d.db);
  }
  if (rc != SQLITE_OK) {
    if (batch) Exec(d.db, "ROLLBACK");
    CannotSave(d, path_, rc, detail);
    return false;
  }
  d.pending.clear();
  if (d.failing) {
    d.failing = false;
    Log::Line("Preference changes held in memory were written to " + path_);
  }
  return true;
}

bool PrefStore::HasKey(std::string_view key) const { return db_->values.find(key) != db_->values.end(); }

int PrefStore::GetInt(std::string_view key) const {
  auto it = db_->values.find(key);
  return it == db_->values.end() ? 0 : it->second;
}

void PrefStore::SetInt(std::string_view key, int value) {
  // Autocommit (or one transaction for held changes): the row is durable when this returns.
  db_->values[std::string(key)] = value;
  db_->pending[std::string(key)] = value;
  Flush();
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = db_->values.find(key);
  if (it == db_->values.end()) return;
  db_->values.erase(it);
  db_->pending[std::string(key)] = std::nullopt;
  Flush();
}

bool PrefStore::NoteOutOfRange(std::string_view key) { return db_->outOfRange.insert(std::string(key)).second; }

namespace {
// The current engine's store. Without an engine there is none: reads find nothing and writes
// are refused with a log line rather than kept where no run will read them.
PrefStore* CurrentStore() {
  Engine* e = Engine::TryCurrent();
  return e ? &e->prefs() : nullptr;
}
void Refused(std::string_view key) {
  Log::Line("Preference \"" + std::string(key) + "\" set without an engine; not kept");
}
}  // namespace

namespace Prefs {
bool HasKey(std::string_view key) {
  PrefStore* p = CurrentStore();
  return p && p->HasKey(key);
}
int GetInt(std::string_view key) {
  PrefStore* p = CurrentStore();
  return p ? p->GetInt(key) : 0;
}
void SetInt(std::string_view key, int value) {
  if (PrefStore* p = CurrentStore()) p->SetInt(key, value);
  else Refused(key);
}
void DeleteKey(std::string_view key) {
  if (PrefStore* p = CurrentStore()) p->DeleteKey(key);
  else Refused(key);
}

int GetClamped(std::string_view key, int lo, int hi, int fallback, bool useFallbackOutside) {
  if (!HasKey(key)) return fallback;
  int v = GetInt(key);
  if (v >= lo && v <= hi) return v;
  int used = useFallbackOutside ? fallback : v < lo ? lo : hi;
  if (CurrentStore()->NoteOutOfRange(key))  // one line per key and run
    Log::Line("Saved \"" + std::string(key) + "\" = " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
              std::to_string(hi) + "; using " + std::to_string(used));
  return used;
}
}  // namespace Prefs

}  // namespace engine
