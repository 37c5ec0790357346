#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The persistent integer store behind the game's saves: one SQLite file, every write committed
/// (WAL, synchronous FULL) before Set returns, so neither a killed process nor a power cut loses
/// a value that was set. A damaged file is moved aside with a log line and a fresh one started.
class PrefStore {
 public:
  /// Opens (or creates) the store file. Never fails: without a usable file it keeps values in
  /// memory for this run and says so in the log.
  explicit PrefStore(const std::string& filePath);
  ~PrefStore();

  bool HasKey(std::string_view key) const;
  /// The stored value, 0 when absent.
  int GetInt(std::string_view key) const;
  void SetInt(std::string_view key, int value);
  void DeleteKey(std::string_view key);
  const std::string& filePath() const { return path_; }
  bool persistent() const;

  // The process-wide store used by game code.
  static void Open(const std::string& filePath);
  static void Close();
  static PrefStore& Shared();
  static bool IsOpen();

  struct Db;  // the SQLite connection and its prepared statements

 private:
  std::string path_;
  std::unique_ptr<Db> db_;
};

/// A view of the shared store whose keys all carry `prefix` (service packages use one each, so
/// their keys never meet the game's).
class ScopedPrefs {
 public:
  explicit ScopedPrefs(std::string prefix) : prefix_(std::move(prefix)) {}
  bool HasKey(std::string_view key) const { return PrefStore::Shared().HasKey(prefix_ + std::string(key)); }
  int GetInt(std::string_view key) const { return PrefStore::Shared().GetInt(prefix_ + std::string(key)); }
  void SetInt(std::string_view key, int v) const { PrefStore::Shared().SetInt(prefix_ + std::string(key), v); }
  void DeleteKey(std::string_view key) const { PrefStore::Shared().DeleteKey(prefix_ + std::string(key)); }

 private:
  std::string prefix_;
};

/// The game's own calls: has-key, get-int (0 when absent), set-int.
namespace Prefs {
inline bool HasKey(std::string_view key) { return PrefStore::Shared().HasKey(key); }
inline int GetInt(std::string_view key) { return PrefStore::Shared().GetInt(key); }
inline void SetInt(std::string_view key, int value) { PrefStore::Shared().SetInt(key, value); }
}  // namespace Prefs

}  // namespace engine
