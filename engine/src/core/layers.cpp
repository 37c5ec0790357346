/*
 * Keeps one process-wide table of 32 layer names and converts between names, numbers and bit
 * masks. Load writes names from the settings file over the built-in ones, and SetName replaces
 * one. The lookups read the table at the time of the call, so a mask made before a rename keeps
 * its old bits.
 */
#include "engine/core/layers.h"

#include <array>
#include <nlohmann/json.hpp>

#include "engine/core/asset.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

bool Layers::Load(std::string& error) {
  std::string text;
  if (!Assets::ReadText("settings/layers.json", text, error)) return false;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.contains("layers") || !j["layers"].is_object()) {
    error = "settings/layers.json: expected {\"layers\": {\"0\": \"Default\", ...}}";
    return false;
  }
  // Entries take effect as they are visited: on a bad one the earlier names stay set, and layers
  // the file leaves out keep their names.
  for (auto& [key, value] : j["layers"].items()) {
    int index = -1;
    // stoi throws on a key that is no number or overflows int; index then stays -1 and the range
    // check rejects it.
    try {
      index = std::stoi(key);
    } catch (...) {
    }
    if (index < 0 || index > 31 || !value.is_string()) {
      error = "settings/layers.json: /layers/" + Excerpt(key) + ": expected a layer number 0..31 with a name";
      return false;
    }
    Names()[index] = value.get<std::string>();
  }
  return true;
}

void Layers::SetName(int layer, std::string name) {
  if (layer < 0 || layer > 31) {
    Log::Line("Layer index out of range: " + std::to_string(layer));
    return;
  }
  Names()[layer] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
  // Unnamed slots hold an empty string, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (Names()[i] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string none;
  if (layer < 0 || layer > 31) return none;
  return Names()[layer];
}

// Unknown names are logged and add no bit. With the built-in names, {"Default", "UI"} gives 1 | 32
// = 33.
uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    if (l < 0) {
      Log::Line("Unknown layer name: " + std::string(n));
      continue;
    }
    mask |= 1u << l;
  }
  return mask;
}

}  // namespace engine
