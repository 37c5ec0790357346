/*
 * Keeps the player's choices in the preference store and carries them into the audio, input and
 * display layers. The panel's handlers write a choice to the store first, then redraw their texts.
 * Volume, steering, touch and frame-rate texts are read back from the store, while the full-screen
 * and gamepad texts show the live state of the window and the input layer. The frame-rate counter
 * shares no object with the panel: it polls the stored flag on every update, so a toggle reaches
 * it without a call.
 */
#include "game/frontend/player_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/frontend/key_bindings.h"
#include "game/gameplay/touch_visibility.h"

using namespace engine;

namespace playersettings {

int Volume(std::string_view key) { return Prefs::HasKey(key) ? std::clamp(Prefs::GetInt(key), 0, 100) : 100; }

void SetVolume(std::string_view key, int percent) {
  int v = std::clamp(percent, 0, 100);
  // Compares with the raw stored number, not with Volume(), which hides two cases: an absent key
  // reads as 100, and a stored 130 is clamped to 100. Setting 100 is written in both.
  if (!Prefs::HasKey(key) || Prefs::GetInt(key) != v) Prefs::SetInt(key, v);
  ApplyAll();
}

void ApplyAll() {
  // The cast comes before the division: 80 gives 0.8, where integer division would turn everything
  // below 100 into silence.
  AudioListener::volume = float(Volume(kMasterVolume)) / 100;
  AudioListener::musicVolume = float(Volume(kMusicVolume)) / 100;
  AudioListener::effectsVolume = float(Volume(kEffectsVolume)) / 100;
  keybindings::Apply();
  // Stored inverted, so that a value other than 1 leaves the gamepad on.
  Input::SetGamepadEnabled(Prefs::GetInt(kGamepadOff) != 1);
  // Full screen is chosen when the window opens (the saved setting or the command line) and
  // by the settings' switch, never behind the player's back at a scene start.
}

bool FrameCounterOn() { return Prefs::GetInt(kFrameRate) == 1; }

int SteeringPercent() {
  return Prefs::HasKey(kSteering) ? std::clamp(Prefs::GetInt(kSteering), kSteeringMin, kSteeringMax) : 100;
}

}  // namespace playersettings

namespace {
const char* TouchModeName(touchui::Mode m) {
  return m == touchui::Mode::Always ? "Always" : m == touchui::Mode::Never ? "Never" : "Auto";
}
}  // namespace

void SettingsScreen::Reflect(TypeBuilder<SettingsScreen>& t) {
  t.field("masterSlider", &SettingsScreen::masterSlider)
      .field("musicSlider", &SettingsScreen::musicSlider)
      .field("effectsSlider", &SettingsScreen::effectsSlider)
      .field("steeringSlider", &SettingsScreen::steeringSlider)
      .field("touchText", &SettingsScreen::touchText)
      .field("fullScreenText", &SettingsScreen::fullScreenText)
      .field("frameRateText", &SettingsScreen::frameRateText)
      .field("gamepadText", &SettingsScreen::gamepadText)
      .field("devButton", &SettingsScreen::devButton)
      .field("valueTexts", &SettingsScreen::valueTexts);
  t.operation("SetMasterVolume", &SettingsScreen::SetMasterVolume)
      .operation("SetMusicVolume", &SettingsScreen::SetMusicVolume)
      .operation("SetEffectsVolume", &SettingsScreen::SetEffectsVolume)
      .operation("SetSteeringSensitivity", &SettingsScreen::SetSteeringSensitivity)
      .operation("NextTouchMode", &SettingsScreen::NextTouchMode)
      .operation("ToggleFullScreen", &SettingsScreen::ToggleFullScreen)
      .operation("ToggleFrameRate", &SettingsScreen::ToggleFrameRate)
      .operation("ToggleGamepad", &SettingsScreen::ToggleGamepad);
}

void SettingsScreen::OnStart() {
  // Must run before Refresh(), whose gamepad text reads the input layer that this call sets from
  // the store.
  playersettings::ApplyAll();
  // Read once here, so devTools has to be set before the panel starts.
  if (SceneObject* d = devButton.get()) d->SetActive(playersettings::devTools);
  Refresh();
}

void SettingsScreen::Refresh() {
  // Silently: moving a slider to the stored value must not store it again.
  if (Slider* s = masterSlider.get()) s->SetValueSilently(float(playersettings::Volume(playersettings::kMasterVolume)));
  if (Slider* s = musicSlider.get()) s->SetValueSilently(float(playersettings::Volume(playersettings::kMusicVolume)));
  if (Slider* s = effectsSlider.get())
    s->SetValueSilently(float(playersettings::Volume(playersettings::kEffectsVolume)));
  if (Slider* s = steeringSlider.get()) s->SetValueSilently(float(playersettings::SteeringPercent()));
  if (Text* t = touchText.get()) t->text = std::string("Touch: ") + TouchModeName(touchui::StoredMode());
  if (Text* t = fullScreenText.get()) t->text = std::string("Full screen: ") + (IsFullscreen() ? "On" : "Off");
  if (Text* t = gamepadText.get()) t->text = std::string("Gamepad: ") + (Input::gamepadEnabled() ? "On" : "Off");
  if (Text* t = frameRateText.get())
    t->text = std::string("Frame rate: ") + (playersettings::FrameCounterOn() ? "On" : "Off");
  ShowValues();
}

void SettingsScreen::ShowValues() {
  // What is stored, so that the figure and the sound agree even when a value was clamped.
  const int values[] = {playersettings::Volume(playersettings::kMasterVolume),
                        playersettings::Volume(playersettings::kMusicVolume),
                        playersettings::Volume(playersettings::kEffectsVolume), playersettings::SteeringPercent()};
  // Texts are matched to values by position: master, music, effects, steering. A shorter list
  // shows just its first values, and texts beyond the fourth are left alone.
  for (size_t i = 0; i < valueTexts.size() && i < std::size(values); ++i)
    if (Text* t = valueTexts[i].get()) t->text = std::to_string(values[i]) + "%";
}

void SettingsScreen::SetMasterVolume(int percent) {
  playersettings::SetVolume(playersettings::kMasterVolume, percent);
  ShowValues();
}
void SettingsScreen::SetMusicVolume(int percent) {
  playersettings::SetVolume(playersettings::kMusicVolume, percent);
  ShowValues();
}
void SettingsScreen::SetEffectsVolume(int percent) {
  playersettings::SetVolume(playersettings::kEffectsVolume, percent);
  ShowValues();
}

void SettingsScreen::SetSteeringSensitivity(int percent) {
  int v = std::clamp(percent, playersettings::kSteeringMin, playersettings::kSteeringMax);
  // An absent key already reads as 100, so comparing values alone would never store a first
  // explicit choice of 100; the HasKey test catches it.
  if (playersettings::SteeringPercent() != v || !Prefs::HasKey(playersettings::kSteering))
    Prefs::SetInt(playersettings::kSteering, v);
  ShowValues();
}

void SettingsScreen::NextTouchMode() {
  // Steps through three modes and wraps: from 2, (2 + 1) % 3 gives 0.
  int next = (int(touchui::StoredMode()) + 1) % 3;
  Prefs::SetInt(touchui::kPrefKey, next);
  Refresh();
}

void SettingsScreen::ToggleFullScreen() {
  // Flips what the window shows now, not the stored value, since the command line may have opened
  // it differently from the setting.
  bool on = !IsFullscreen();
  Prefs::SetInt(playersettings::kFullScreen, on ? 1 : 0);
  engine::SetFullscreen(on);
  Refresh();
}

void SettingsScreen::ToggleFrameRate() {
  Prefs::SetInt(playersettings::kFrameRate, playersettings::FrameCounterOn() ? 0 : 1);
  Refresh();
}

void SettingsScreen::ToggleGamepad() {
  bool on = !Input::gamepadEnabled();
  // The key means "off", so switching the gamepad on stores 0.
  Prefs::SetInt(playersettings::kGamepadOff, on ? 0 : 1);
  Input::SetGamepadEnabled(on);
  Refresh();
}

void FrameRateCounter::Reflect(TypeBuilder<FrameRateCounter>& t) { t.field("text", &FrameRateCounter::text); }

void FrameRateCounter::OnStart() {
  if (Text* t = text.get()) t->object().SetActive(playersettings::FrameCounterOn());
}

void FrameRateCounter::OnUpdate() {
  Text* t = text.get();
  if (!t) return;
  bool on = playersettings::FrameCounterOn();
  if (t->object().activeSelf() != on) t->object().SetActive(on);
  // Leaves before counting, so hidden time does not enter the window; a partly filled window
  // resumes when the counter is shown again.
  if (!on) return;
  // Unscaled time keeps the figure true when the game's time scale is changed, as in a pause.
  seconds_ += Time::unscaledDeltaTime();
  ++frames_;
  if (seconds_ < 0.5f) return;
  // Divides by the time really elapsed, which usually overshoots half a second: 31 frames in 0.51
  // s give 60.8, shown as 61 FPS. The early return above keeps the divisor at 0.5 or more.
  t->text = std::to_string(int(std::lround(frames_ / seconds_))) + " FPS";
  seconds_ = 0, frames_ = 0;
}
