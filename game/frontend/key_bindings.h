#pragma once
// The player's keyboard layout: each action the game reads from a key can be moved to another
// key. Stored per action ("Key" + the action's own key, the chosen key's number + 1; absent or 0
// keeps the default) and handed to the input layer whenever a scene starts.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace keybindings {

struct Action {
  const char* name;  // as the controls screen lists it
  const char* key;   // the key the game reads for it
};
inline constexpr Action kActions[] = {
    {"Throttle", "W"},      {"Brake / reverse", "S"}, {"Steer left", "A"},  {"Steer right", "D"},
    {"Handbrake", "Space"}, {"Nitro", "LeftShift"},   {"Camera view", "C"}, {"Free camera", "F"},
    {"Pause", "P"},         {"Reset car", "R"},
};
inline constexpr int kActionCount = int(sizeof(kActions) / sizeof(kActions[0]));

std::string PrefKey(int action);
/// The key that drives `action` now; "" when its key was given to another action.
std::string BoundKey(int action);
/// The key that drives the action whose own key is `ownKey` ("F"): what the HUD names for it.
std::string BoundKeyFor(std::string_view ownKey);
/// "RESET (T)" for the label "RESET" and the action of own key "R" bound to T; just the label
/// when no key drives it.
std::string WithKey(const std::string& label, std::string_view ownKey);
/// Moves `action` to `key`; an action that had `key` before goes back to its own key.
/// False for an unknown action or key name.
bool Bind(int action, const std::string& key);
void ResetAll();
/// The stored layout into the input layer.
void Apply();

}  // namespace keybindings

/// A HUD label that names the key of its action as the player has bound it ("RESET (R)").
class KeyLabel : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<KeyLabel>& t);

  engine::Handle<engine::Text> text;
  std::string label;   // "RESET"
  std::string action;  // the action's own key, "R"

 protected:
  void OnEnable() override;
};

/// The controls screen: one button per action; after a press the next key becomes the action's
/// key (Escape keeps the old one).
class ControlsScreen : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ControlsScreen>& t);

  std::vector<engine::Handle<engine::Text>> rows;  // the action buttons' labels, in action order
  engine::Handle<engine::Text> hint;

  void Rebind(int action);
  void ResetKeys();
  int waitingFor() const { return waiting_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void Refresh();
  int waiting_ = -1;
  bool armed_ = false;  // the frame of the press that started waiting has passed
};
