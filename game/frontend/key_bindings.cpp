/*
 * Keeps the player's key choices in the preferences and passes them to the input layer. Bind and
 * ResetAll change the stored numbers and then call Apply, which rebuilds the input bindings from
 * them; BoundKey works out the key to show. ControlsScreen drives this by waiting for a key press
 * and handing it to Bind, while KeyLabel only reads the result.
 */
#include "game/frontend/key_bindings.h"

#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"

using namespace engine;

namespace keybindings {
namespace {
bool Valid(int action) { return action >= 0 && action < kActionCount; }

// The chosen key of an action, "" when it keeps its own.
std::string Stored(int action) {
  // Key numbers are stored one higher, since 0 means no choice: key index 4 is saved as 5.
  int v = Prefs::GetInt(PrefKey(action));
  return v > 0 ? Input::KeyNameAt(v - 1) : std::string();
}
}  // namespace

std::string PrefKey(int action) { return Valid(action) ? std::string("Key") + kActions[action].key : std::string(); }

std::string BoundKey(int action) {
  if (!Valid(action)) return {};
  std::string s = Stored(action);
  if (!s.empty()) return s;
  // Its own key, unless another action took it.
  for (int b = 0; b < kActionCount; ++b)
    if (b != action && Stored(b) == kActions[action].key) return {};
  return kActions[action].key;
}

std::string BoundKeyFor(std::string_view ownKey) {
  for (int a = 0; a < kActionCount; ++a)
    if (ownKey == kActions[a].key) return BoundKey(a);
  return std::string(ownKey);  // not a rebindable action: read as it is
}

std::string WithKey(const std::string& label, std::string_view ownKey) {
  std::string k = BoundKeyFor(ownKey);
  return k.empty() ? label : label + " (" + k + ")";
}

bool Bind(int action, const std::string& key) {
  int index = Input::KeyIndex(key);
  if (!Valid(action) || index < 0) return false;
  // The name is read back from the index so that it has the same spelling as the names Stored
  // returns.
  std::string name = Input::KeyNameAt(index);
  // Keeps a chosen key with one action: if Throttle sits on T and Nitro takes T, Throttle's entry
  // goes to 0 and it falls back to W.
  for (int b = 0; b < kActionCount; ++b)
    if (b != action && Stored(b) == name) Prefs::SetInt(PrefKey(b), 0);
  // Choosing an action's own key clears its entry instead of storing it.
  Prefs::SetInt(PrefKey(action), name == kActions[action].key ? 0 : index + 1);
  Apply();
  return true;
}

void ResetAll() {
  for (int a = 0; a < kActionCount; ++a)
    if (Prefs::GetInt(PrefKey(a)) != 0) Prefs::SetInt(PrefKey(a), 0);
  Apply();
}

void Apply() {
  // Cleared first, because actions on their default are skipped below and an old binding would
  // otherwise stay.
  Input::ClearKeyBindings();
  for (int a = 0; a < kActionCount; ++a) {
    std::string s = Stored(a);
    if (!s.empty()) Input::BindKey(kActions[a].key, s);
  }
}

}  // namespace keybindings

void ControlsScreen::Reflect(TypeBuilder<ControlsScreen>& t) {
  t.field("rows", &ControlsScreen::rows)
      .field("hint", &ControlsScreen::hint)
      .readonly<int>("waitingFor", [](const ControlsScreen& c) { return c.waitingFor(); });
  t.operation("Rebind", &ControlsScreen::Rebind).operation("ResetKeys", &ControlsScreen::ResetKeys);
}

// Rewrites the rows on each opening, which also removes a "press a key" left by a rebinding that
// OnDisable dropped.
void ControlsScreen::OnEnable() { Refresh(); }

// Closing the panel gives up a rebinding in progress.
void ControlsScreen::OnDisable() { waiting_ = -1; }

void ControlsScreen::Rebind(int action) {
  if (action < 0 || action >= keybindings::kActionCount) return;
  waiting_ = action;
  armed_ = false;
  Refresh();
}

void ControlsScreen::ResetKeys() {
  waiting_ = -1;
  keybindings::ResetAll();
  Refresh();
}

void ControlsScreen::OnUpdate() {
  if (waiting_ < 0) return;
  // A key pressed in the same frame as the click does not count.
  if (!armed_) {
    armed_ = true;
    return;
  }
  const std::string& key = Input::keyPressedThisFrame();
  if (key.empty()) return;
  // Waiting ends after this one key even if Bind turns it down.
  if (key != "Escape") keybindings::Bind(waiting_, key);
  waiting_ = -1;
  Refresh();
}

void ControlsScreen::Refresh() {
  for (int a = 0; a < keybindings::kActionCount && size_t(a) < rows.size(); ++a) {
    Text* t = rows[size_t(a)].get();
    if (!t) continue;
    std::string key = keybindings::BoundKey(a);
    t->text = std::string(keybindings::kActions[a].name) + ": " +
              (a == waiting_ ? "press a key"
               : key.empty() ? "none"
                             : key);
  }
  if (Text* h = hint.get())
    h->text = waiting_ >= 0 ? "Press the new key (Escape keeps the old one)" : "Click an action to give it another key";
}

void KeyLabel::Reflect(TypeBuilder<KeyLabel>& t) {
  t.field("text", &KeyLabel::text).field("label", &KeyLabel::label).field("action", &KeyLabel::action);
}

void KeyLabel::OnEnable() {
  if (Text* t = text.get()) t->text = keybindings::WithKey(label, action);
}
