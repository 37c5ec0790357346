#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

/// Something loaded from (or generated for) a path under the assets folder. Shared between
/// every user; kept in the asset cache for the whole run.
class Asset {
 public:
  virtual ~Asset() = default;
  std::string path;
};

/// The asset cache. Loaders are registered per asset type; `Load` is safe to call from the scene
/// loader's worker thread, so loaders must only do CPU work (GPU uploads happen on first use).
class Assets {
 public:
  using Loader = std::function<std::shared_ptr<Asset>(const std::string& path, std::string& error)>;

  static void SetRoot(const std::string& folder);
  static const std::string& Root();
  /// Largest file ReadText reads.
  static constexpr size_t kMaxTextBytes = size_t(64) << 20;
  /// True for a relative path without ".." steps: one that stays inside the assets folder. Paths
  /// named by data files (templates, assets) must be.
  static bool InsideRoot(const std::string& path);
  /// Absolute file path for an asset path ("scenes/menu.json" -> "<root>/scenes/menu.json").
  static std::string FilePath(const std::string& path);
  /// Reads a whole file under the assets folder; false with a message when it cannot.
  static bool ReadText(const std::string& path, std::string& out, std::string& error);

  static void RegisterLoader(std::type_index type, Loader loader);
  /// A loader for the paths of one type that start with `prefix` ("landscape:"); the longest
  /// matching prefix wins over the plain loader of the type.
  static void RegisterLoader(std::type_index type, const std::string& prefix, Loader loader);

  /// Cached load; nullptr (and one log line) when the path cannot be loaded as that type.
  template <class A>
  static std::shared_ptr<A> Load(const std::string& path) {
    return std::dynamic_pointer_cast<A>(LoadAs(typeid(A), path));
  }
  /// Puts an asset made in code into the cache under `path`.
  static void Put(std::type_index type, const std::string& path, std::shared_ptr<Asset> asset);
  static std::shared_ptr<Asset> LoadAs(std::type_index type, const std::string& path);
  /// Loads without logging; the error is returned instead.
  static std::shared_ptr<Asset> TryLoadAs(std::type_index type, const std::string& path, std::string& error);
  static void ClearCache();
};

struct ObjectTreeDesc;

/// An object tree read from a template file, cloned with `Instantiate`.
class Template : public Asset {
 public:
  std::shared_ptr<const ObjectTreeDesc> tree;
};

}  // namespace engine
