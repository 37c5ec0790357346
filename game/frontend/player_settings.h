#pragma once
// The player's settings beyond graphics quality: volumes, touch controls, full screen and the
// frame-rate counter. Kept in the preference store, applied at once and whenever a scene starts.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

namespace playersettings {

// Volumes in percent, 100 when absent.
inline constexpr std::string_view kMasterVolume = "VolumeMaster";
inline constexpr std::string_view kMusicVolume = "VolumeMusic";
inline constexpr std::string_view kEffectsVolume = "VolumeEffects";
inline constexpr std::string_view kFullScreen = "FullScreen";   // 1 full screen, else a window
inline constexpr std::string_view kFrameRate = "FrameCounter";  // 1 shows frames per second
inline constexpr std::string_view kGamepadOff = "GamepadOff";   // 1 ignores the gamepad
// How quickly the steering answers, in percent of the tuned speed: 50..150, 100 when absent.
inline constexpr std::string_view kSteering = "SteeringSensitivity";
inline constexpr int kSteeringMin = 50, kSteeringMax = 150;

/// 0..100; absent reads 100, stored values outside are clamped.
int Volume(std::string_view key);
void SetVolume(std::string_view key, int percent);
/// Volumes into the audio mixer, the keyboard layout into the input layer.
void ApplyAll();
bool FrameCounterOn();
/// kSteeringMin..kSteeringMax; absent reads 100, stored values outside are clamped.
int SteeringPercent();

/// The developer tools (the ad test panel) are offered only when the program was started for
/// development.
inline bool devTools = false;

}  // namespace playersettings

/// The settings panel's widgets: volume sliders, the touch-control choice, full screen and the
/// frame-rate counter; the graphics quality stays with its own component.
class SettingsScreen : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<SettingsScreen>& t);

  engine::Handle<engine::Slider> masterSlider, musicSlider, effectsSlider, steeringSlider;
  engine::Handle<engine::Text> touchText;         // "Touch: Auto"
  engine::Handle<engine::Text> fullScreenText;    // "Full screen: Off"
  engine::Handle<engine::Text> frameRateText;     // "Frame rate: Off"
  engine::Handle<engine::Text> gamepadText;       // "Gamepad: On"
  engine::Handle<engine::SceneObject> devButton;  // the ad test panel's button
  /// Optional: beside the master, music, effects and steering sliders, their values ("80%").
  std::vector<engine::Handle<engine::Text>> valueTexts;

  void SetMasterVolume(int percent);
  void SetMusicVolume(int percent);
  void SetEffectsVolume(int percent);
  void SetSteeringSensitivity(int percent);
  /// Auto, always, never, round.
  void NextTouchMode();
  void ToggleFullScreen();
  void ToggleFrameRate();
  void ToggleGamepad();

 protected:
  void OnStart() override;

 private:
  void Refresh();
  void ShowValues();
};

/// Frames per second in a corner while the setting is on; counted over half-second windows of
/// real time.
class FrameRateCounter : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<FrameRateCounter>& t);
  engine::Handle<engine::Text> text;

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  float seconds_ = 0;
  int frames_ = 0;
};
