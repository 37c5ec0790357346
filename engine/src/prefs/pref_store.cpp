#include "engine/prefs/pref_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "engine/core/log.h"

namespace engine {

struct PrefStore::Db {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  std::map<std::string, int, std::less<>> memory;  // used when no file could be opened
  bool inMemory = false;

  ~Db() { Close(); }
  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_finalize(del);
    get = set = del = nullptr;
    if (db) sqlite3_close(db);
    db = nullptr;
  }
};

namespace {

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Opens the file and checks that it is a usable store; false (with the reason) when it is not.
bool OpenStore(const std::string& path, PrefStore::Db& d, std::string& why) {
  if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    why = d.db ? sqlite3_errmsg(d.db) : "cannot open";
    d.Close();
    return false;
  }
  sqlite3_busy_timeout(d.db, 2000);
  // WAL with FULL sync: every committed write survives a killed process and a power cut.
  if (!Exec(d.db, "PRAGMA journal_mode=WAL") || !Exec(d.db, "PRAGMA synchronous=FULL")) {
    why = sqlite3_errmsg(d.db);
    d.Close();
    return false;
  }
  sqlite3_stmt* check = nullptr;
  bool healthy = sqlite3_prepare_v2(d.db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
                 sqlite3_step(check) == SQLITE_ROW &&
                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!healthy) {
    why = "integrity check failed";
    d.Close();
    return false;
  }
  if (!Exec(d.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")) {
    why = sqlite3_errmsg(d.db);
    d.Close();
    return false;
  }
  if (sqlite3_prepare_v2(d.db, "SELECT value FROM prefs WHERE key = ?1", -1, &d.get, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, &d.set, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "DELETE FROM prefs WHERE key = ?1", -1, &d.del, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(d.db);
    d.Close();
    return false;
  }
  // Reading one row proves the table is readable, not only the header.
  sqlite3_stmt* probe = nullptr;
  bool readable = sqlite3_prepare_v2(d.db, "SELECT count(*) FROM prefs", -1, &probe, nullptr) == SQLITE_OK &&
                  sqlite3_step(probe) == SQLITE_ROW;
  sqlite3_finalize(probe);
  if (!readable) {
    why = sqlite3_errmsg(d.db);
    d.Close();
    return false;
  }
  return true;
}

std::unique_ptr<PrefStore>& SharedStore() {
  static std::unique_ptr<PrefStore> s;
  return s;
}

}  // namespace

PrefStore::PrefStore(const std::string& filePath) : path_(filePath), db_(std::make_unique<Db>()) {
  std::string why;
  if (OpenStore(path_, *db_, why)) return;
  // Keep the damaged file for inspection and start afresh.
  std::string aside = path_ + ".damaged-" + std::to_string(std::time(nullptr));
  bool moved = std::rename(path_.c_str(), aside.c_str()) == 0;
  std::remove((path_ + "-wal").c_str());
  std::remove((path_ + "-shm").c_str());
  if (moved) Log::Line("Saved preferences were damaged (" + why + "); moved them to " + aside + " and started fresh");
  if (OpenStore(path_, *db_, why)) return;
  Log::Line("Cannot open the preference store " + path_ + " (" + why + "); settings are kept for this run only");
  db_->inMemory = true;
}

PrefStore::~PrefStore() = default;

bool PrefStore::persistent() const { return !db_->inMemory; }

bool PrefStore::HasKey(std::string_view key) const {
  if (db_->inMemory) return db_->memory.find(key) != db_->memory.end();
  sqlite3_stmt* s = db_->get;
  sqlite3_reset(s);
  sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_reset(s);
  return found;
}

int PrefStore::GetInt(std::string_view key) const {
  if (db_->inMemory) {
    auto it = db_->memory.find(key);
    return it == db_->memory.end() ? 0 : it->second;
  }
  sqlite3_stmt* s = db_->get;
  sqlite3_reset(s);
  sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
  int value = 0;
  if (sqlite3_step(s) == SQLITE_ROW) {
    sqlite3_int64 v = sqlite3_column_int64(s, 0);
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
  }
  sqlite3_reset(s);
  return value;
}

void PrefStore::SetInt(std::string_view key, int value) {
  if (db_->inMemory) {
    db_->memory[std::string(key)] = value;
    return;
  }
  sqlite3_stmt* s = db_->set;
  sqlite3_reset(s);
  sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, value);
  // Autocommit: the row is durable when step returns.
  if (sqlite3_step(s) != SQLITE_DONE)
    Log::Line("Cannot save preference " + std::string(key) + ": " + sqlite3_errmsg(db_->db));
  sqlite3_reset(s);
}

void PrefStore::DeleteKey(std::string_view key) {
  if (db_->inMemory) {
    auto it = db_->memory.find(key);
    if (it != db_->memory.end()) db_->memory.erase(it);
    return;
  }
  sqlite3_stmt* s = db_->del;
  sqlite3_reset(s);
  sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
  sqlite3_step(s);
  sqlite3_reset(s);
}

void PrefStore::Open(const std::string& filePath) { SharedStore() = std::make_unique<PrefStore>(filePath); }
void PrefStore::Close() { SharedStore().reset(); }
bool PrefStore::IsOpen() { return SharedStore() != nullptr; }

PrefStore& PrefStore::Shared() {
  if (!SharedStore()) {
    // Without a data folder (some tests), keep values in memory.
    SharedStore() = std::make_unique<PrefStore>(":memory:");
  }
  return *SharedStore();
}

}  // namespace engine
