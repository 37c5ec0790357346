#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PrefStoreOptions {
  /// How long the first open waits for another program's lock on the file, in milliseconds.
  int busyTimeoutMs = 3000;
  /// SQLite VFS by name; empty for the platform's own (tests inject failing disks through one).
  std::string vfs;
};

/// The persistent integer store behind the game's saves: one SQLite file, every write committed
/// (WAL, synchronous FULL) before Set returns, so neither a killed process nor a power cut loses
/// a value that was set.
///
/// Only a file SQLite itself reports as damaged (not a database, corrupt, failed quick check) is
/// moved aside, with its -wal and -shm, under a name that is never reused. Any other trouble (a
/// full disk, a read-only file or folder, a lock held by another program, an I/O error) leaves the
/// file alone: the values read stay in use, changes are held in memory and written at the next
/// change and at close, and the player is told once per cause (`TakeNotices`).
class PrefStore {
 public:
  /// Opens (or creates) the store file. Never fails.
  explicit PrefStore(const std::string& filePath, PrefStoreOptions options = {});
  /// Makes a last attempt to write held changes.
  ~PrefStore();

  bool HasKey(std::string_view key) const;
  /// The stored value, 0 when absent.
  int GetInt(std::string_view key) const;
  void SetInt(std::string_view key, int value);
  void DeleteKey(std::string_view key);
  const std::string& filePath() const { return path_; }
  /// True when every value set so far is in the file.
  bool persistent() const;
  /// Tries again to write the changes held in memory; true when none is left.
  bool Flush();
  /// Where a damaged file was moved this run; empty when none was.
  const std::string& asidePath() const;
  /// Lines for the player about the save, each cause once per run, oldest first; taking them
  /// empties the list.
  std::vector<std::string> TakeNotices();

  /// True the first time a stored value of `key` is reported as outside its range.
  bool NoteOutOfRange(std::string_view key);

  struct Db;  // the SQLite connection, the values and the changes not yet written

 private:
  std::string path_;
  std::unique_ptr<Db> db_;
};

/// The game's own calls on the current engine's store: has-key, get-int (0 when absent),
/// set-int. Without an engine nothing is found and a set is refused with a log line.
namespace Prefs {
bool HasKey(std::string_view key);
int GetInt(std::string_view key);
void SetInt(std::string_view key, int value);
void DeleteKey(std::string_view key);
/// `key` read as an int in lo..hi: absent gives `fallback`; a stored value outside the range gives
/// the nearer end (or `fallback` with `useFallbackOutside`), with one log line.
int GetClamped(std::string_view key, int lo, int hi, int fallback, bool useFallbackOutside = false);
}  // namespace Prefs

/// A view of the current engine's store whose keys all carry `prefix` (service packages use one
/// each, so their keys never meet the game's).
class ScopedPrefs {
 public:
  explicit ScopedPrefs(std::string prefix) : prefix_(std::move(prefix)) {}
  bool HasKey(std::string_view key) const { return Prefs::HasKey(prefix_ + std::string(key)); }
  int GetInt(std::string_view key) const { return Prefs::GetInt(prefix_ + std::string(key)); }
  void SetInt(std::string_view key, int v) const { Prefs::SetInt(prefix_ + std::string(key), v); }
  void DeleteKey(std::string_view key) const { Prefs::DeleteKey(prefix_ + std::string(key)); }

 private:
  std::string prefix_;
};

}  // namespace engine
