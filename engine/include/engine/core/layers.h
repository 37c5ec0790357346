#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// The 32 named layers of assets/settings/layers.json. Layer 2 is skipped by ray casts unless a
/// mask asks for it.
class Layers {
 public:
  static constexpr int kIgnoreRaycast = 2;
  static constexpr uint32_t kAll = 0xFFFFFFFFu;
  static constexpr uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycast);

  /// Loads the names; false with a message when the file is unusable (the built-in names stay).
  static bool Load(std::string& error);
  static void SetName(int layer, std::string name);
  /// -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);
  /// A mask of the named layers; unknown names are logged and skipped.
  static uint32_t Mask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
