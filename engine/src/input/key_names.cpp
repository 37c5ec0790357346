/*
 * Converts between key ids and names using one array laid out in enum order: an id indexes it
 * directly, while a name is lower-cased and looked up in a map built from it on first use.
 */
#include "input/key_names.h"

#include <array>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

// The digits must stay last and in this order, because entry i is the name of KeyId(i).
constexpr std::array<std::string_view, kKeyCount> kNames = {
#define OFFROAD_KEY_NAME(n) #n,
    OFFROAD_KEYS(OFFROAD_KEY_NAME)
#undef OFFROAD_KEY_NAME
        "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

const std::unordered_map<std::string, KeyId>& Table() {
  static const auto table = [] {
    std::unordered_map<std::string, KeyId> t;
    for (size_t i = 0; i < kKeyCount; ++i) {
      std::string lower;
      for (char c : kNames[i]) lower.push_back(Lower(c));
      t.emplace(std::move(lower), KeyId(i));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::optional<KeyId> KeyFromName(std::string_view name) {
  constexpr size_t kLongest = 24;  // longer than any name: not a key
  if (name.empty() || name.size() > kLongest) return std::nullopt;
  std::string lower(name.size(), '\0');
  for (size_t i = 0; i < name.size(); ++i) lower[i] = Lower(name[i]);
  auto it = Table().find(lower);
  if (it == Table().end()) return std::nullopt;
  return it->second;
}

std::string_view KeyName(KeyId id) {
  const size_t i = size_t(id);
  return i < kKeyCount ? kNames[i] : std::string_view{};
}

// Relies on the gamepad entries being contiguous in OFFROAD_KEYS, from GamepadSouth first to
// GamepadDpadRight last.
bool IsGamepadKey(KeyId id) { return id >= KeyId::GamepadSouth && id <= KeyId::GamepadDpadRight; }

}  // namespace engine
