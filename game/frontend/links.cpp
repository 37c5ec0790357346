/*
 * Looks up outside addresses by key in a table that is filled from the settings on first use, and
 * opens them. Open goes through Address, which goes through Table.
 */
#include "game/frontend/links.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/asset.h"
#include "engine/core/log.h"

namespace links {
namespace {
constexpr const char* kFile = "settings/links.json";

std::optional<std::map<std::string, std::string, std::less<>>>& Cache() {
  static std::optional<std::map<std::string, std::string, std::less<>>> cache;
  return cache;
}

const std::map<std::string, std::string, std::less<>>& Table() {
  auto& cache = Cache();
  if (cache) return *cache;
  // The empty table is set before reading, so a failed read counts as done and is not tried again
  // until Reload.
  cache.emplace();
  std::string text, error;
  if (!engine::Assets::ReadText(kFile, text, error)) {
    engine::Log::Line(std::string("Outside links unavailable: ") + error);
    return *cache;
  }
  // With exceptions switched off, malformed text gives a discarded value, which the object test
  // below turns away.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    engine::Log::Line(std::string(kFile) + " is not a JSON object");
    return *cache;
  }
  for (auto& [key, value] : json.items())
    if (value.is_string()) (*cache)[key] = value.get<std::string>();
  return *cache;
}
}  // namespace

std::string Address(std::string_view key) {
  const auto& table = Table();
  auto it = table.find(key);
  if (it == table.end() || it->second.empty()) {
    engine::Log::Line("No address for the link " + std::string(key) + " in " + kFile);
    return {};
  }
  return it->second;
}

bool Open(std::string_view key) {
  std::string address = Address(key);
  return !address.empty() && engine::Application::OpenURL(address);
}

// References from Table end here; Address returns copies, so its results stay valid.
void Reload() { Cache().reset(); }

}  // namespace links
