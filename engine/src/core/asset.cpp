/*
 * Maps a type and path to one shared asset through registered loaders and a cache. LoadAs relies
 * on TryLoadAs, which answers from the cache, waits for another thread's load of the same key, or
 * picks a loader by path prefix and runs it. One process-wide state sits behind a single mutex,
 * which is released while a loader runs so that nested loads can take it. A failed load is not
 * cached, so a later request tries again.
 */
#include "engine/core/asset.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/startup_trace.h"

namespace engine {
namespace {
// An asset some thread is loading right now; others that want it wait instead of making it twice.
struct InFlight {
  bool done = false;
  std::shared_ptr<Asset> asset;
  std::string error;
};
// Loads this thread has under way: a thread inside a loader never waits for another one, so two
// threads can never wait for each other.
thread_local int t_loading = 0;

struct AssetState {
  std::mutex mutex;
  std::condition_variable landed;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<InFlight>> inFlight;
  std::string root = "assets";
  std::map<std::type_index, std::map<std::string, Assets::Loader>> loaders;  // by path prefix
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache;
  std::set<std::pair<std::type_index, std::string>> reported;  // missing assets already logged
};
AssetState& S() {
  static AssetState s;
  return s;
}
}  // namespace

void Assets::SetRoot(const std::string& folder) {
  std::lock_guard lock(S().mutex);
  S().root = folder;
}
const std::string& Assets::Root() { return S().root; }

bool Assets::InsideRoot(const std::string& path) {
  // Relative, no ".." step, no NUL: the path names something inside the assets folder.
  if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    // Compares one whole step between slashes, so "a/../b" is refused while "a..b/c" passes. The
    // separate length test rules out longer steps that merely begin with two dots.
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0 &&
        (end == std::string::npos ? path.size() - start : end - start) == 2)
      return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

std::string Assets::FilePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return S().root + "/" + path;
}

bool Assets::ReadText(const std::string& path, std::string& out, std::string& error) {
  // Keep asset paths inside the assets folder (absolute paths come from the program, not data).
  if (path.find("..") != std::string::npos) {
    error = Excerpt(path) + ": asset paths may not leave the assets folder";
    return false;
  }
  std::string file = FilePath(path);
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  // Folders and devices are turned away before opening; the message tells a path that does not
  // exist from one that is something other than a file.
  if (ec || !std::filesystem::is_regular_file(status)) {
    error = path + (ec || !std::filesystem::exists(status) ? ": cannot open file" : ": not a regular file");
    return false;
  }
  auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > kMaxTextBytes) {
    error = path + ": larger than " + std::to_string(kMaxTextBytes >> 20) + " MB";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void Assets::RegisterLoader(std::type_index type, Loader loader) { RegisterLoader(type, "", std::move(loader)); }

void Assets::RegisterLoader(std::type_index type, const std::string& prefix, Loader loader) {
  std::lock_guard lock(S().mutex);
  S().loaders[type][prefix] = std::move(loader);
}

void Assets::Put(std::type_index type, const std::string& path, std::shared_ptr<Asset> asset) {
  if (asset) asset->path = path;
  std::lock_guard lock(S().mutex);
  S().cache[{type, path}] = std::move(asset);
}

std::shared_ptr<Asset> Assets::TryLoadAs(std::type_index type, const std::string& path, std::string& error) {
  Loader loader;
  const auto key = std::make_pair(type, path);
  std::shared_ptr<InFlight> mine;
  {
    std::unique_lock lock(S().mutex);
    auto it = S().cache.find(key);
    if (it != S().cache.end()) return it->second;
    // Only a thread with no load of its own under way waits here. One that is inside a loader
    // falls through and makes the asset itself, even if that repeats work.
    if (auto f = S().inFlight.find(key); f != S().inFlight.end() && t_loading == 0) {
      // Keeps the flight alive on its own: the loading thread erases the map entry before this one
      // wakes up and reads the result.
      auto flight = f->second;
      S().landed.wait(lock, [&] { return flight->done; });
      if (!flight->asset) error = flight->error;
      return flight->asset;
    }
    auto l = S().loaders.find(type);
    size_t best = 0;
    bool found = false;
    if (l != S().loaders.end())
      for (auto& [prefix, fn] : l->second)
        if (path.compare(0, prefix.size(), prefix) == 0 && (!found || prefix.size() >= best)) {
          loader = fn;
          best = prefix.size();
          found = true;
        }
    if (!found) {
      error = path + ": no loader for this kind of asset";
      return nullptr;
    }
    mine = std::make_shared<InFlight>();
    // With mine reset, the Landing below leaves the other load's entry alone, so that load still
    // reports to its own waiters.
    if (!S().inFlight.emplace(key, mine).second) mine.reset();  // a nested duplicate: made twice, first kept
  }
  // Whatever the loader does, waiting threads are let go.
  struct Landing {
    const std::pair<std::type_index, std::string>& key;
    std::shared_ptr<InFlight>& flight;
    std::shared_ptr<Asset> asset;
    std::string* error;
    // Runs on success, failure and exception alike. The lock taken at the end of TryLoadAs is
    // declared after landing and so is released first; otherwise taking the mutex here would
    // deadlock.
    ~Landing() {
      --t_loading;
      if (!flight) return;
      std::lock_guard lock(S().mutex);
      flight->done = true;
      flight->asset = asset;
      if (!asset) flight->error = *error;
      S().inFlight.erase(key);
      S().landed.notify_all();
    }
  } landing{key, mine, nullptr, &error};
  ++t_loading;
  // Loaders run outside the lock: a template may load further templates.
  startup::Phase phase("load ", path, 2.0);
  std::shared_ptr<Asset> asset = loader(path, error);
  if (!asset) return nullptr;
  asset->path = path;
  std::lock_guard lock(S().mutex);
  // If a nested or parallel load, or Put, stored this key meanwhile, emplace keeps that asset.
  // Caller and waiters then get the stored one, so they share a single instance.
  auto [it, inserted] = S().cache.emplace(key, asset);
  landing.asset = it->second;
  return it->second;
}

std::shared_ptr<Asset> Assets::LoadAs(std::type_index type, const std::string& path) {
  std::string error;
  auto a = TryLoadAs(type, path, error);
  if (!a) {
    bool first;
    {
      std::lock_guard lock(S().mutex);
      // insert reports true only the first time, so a missing asset asked for in every frame is
      // logged once until ClearCache.
      first = S().reported.insert({type, path}).second;
    }
    if (first) Log::Line("Missing asset " + error);
  }
  return a;
}

// Assets still held elsewhere live on through their shared pointers. Loads under way are not
// interrupted and store their result in the emptied cache.
void Assets::ClearCache() {
  std::lock_guard lock(S().mutex);
  S().cache.clear();
  S().reported.clear();
}

}  // namespace engine
