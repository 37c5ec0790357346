#pragma once
// Sound for the game: sources on objects, one listener on the camera, and the system that mixes
// them through the sound device or, without one (headless, no sound card), a null backend that
// keeps play positions on the game clock.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine {

class AudioSystem;

/// Plays clips from its object. `volume`, `pitch` and the spatial settings are read every
/// frame, so changing them (from code or automation) takes effect at once.
class AudioSource : public Component {
 public:
  enum class Rolloff { Logarithmic = 0, Linear = 1 };

  std::shared_ptr<AudioClip> clip;
  float volume = 1;  // 0..1
  /// Playback rate: 2 is an octave up and twice as fast. Clamped to 0..4.
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = true;  // plays `clip` when the source is enabled
  bool mute = false;
  /// Music follows the listener's music volume, everything else its effects volume.
  bool music = false;
  /// 0 plays flat (music, UI), 1 is fully positioned relative to the listener.
  float spatialBlend = 0;
  /// Metres: full volume up to minDistance; the linear rolloff reaches silence at maxDistance,
  /// the logarithmic one falls as minDistance / distance and stops falling at maxDistance.
  float minDistance = 1;
  float maxDistance = 500;
  Rolloff rolloffMode = Rolloff::Logarithmic;

  /// Starts `clip` from its beginning (restarts it when already playing). A disabled source or
  /// one on an inactive object logs and stays silent, as for PlayOneShot.
  void Play();
  /// Stops this source's clip and its one-shots.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `oneShot` once over whatever the source is playing, at volume x volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
  /// The main clip is sounding (not paused, not finished).
  bool isPlaying() const;
  /// Seconds into the main clip at pitch 1 (0 when not playing).
  float time() const;

  static void Reflect(TypeBuilder<AudioSource>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool CanPlay(const char* what) const;
  void StartMain();
  uint32_t voice_ = 0;
};

/// The ears of the scene, normally on the main camera. The newest enabled listener is the one
/// that hears; with none, positioned sources play flat.
class AudioListener : public Component {
 public:
  /// Master volume 0..1 and pause of every source; reset when an AudioSystem is made.
  inline static float volume = 1;
  inline static bool pause = false;
  /// Group volumes 0..1 on top of the master volume (the player's settings).
  inline static float musicVolume = 1;
  inline static float effectsVolume = 1;

  static AudioListener* Active();
  static void Reflect(TypeBuilder<AudioListener>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

/// Distance attenuation in 0..1, not increasing with distance.
float DistanceGain(AudioSource::Rolloff rolloff, float distance, float minDistance, float maxDistance);

/// The mixer. Owns every playing voice; sources refer to theirs by id.
class AudioSystem : public EngineSystem {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kInitialChannels = 16;
  static constexpr int kMaxChannels = 256;

  /// Opens the sound device unless `nullBackend`; falls back to the null backend (one log line)
  /// when no device opens.
  explicit AudioSystem(bool nullBackend);
  ~AudioSystem() override;

  /// True when a device (possibly SDL's dummy or disk driver) is mixing.
  bool hasDevice() const;
  /// SDL's driver name, or "null".
  std::string driver() const;

  // ---- voices (for AudioSource) ----
  /// A one-shot keeps its own loop flag; the main voice follows the source's `loop`.
  uint32_t StartVoice(AudioSource& owner, std::shared_ptr<const AudioClip> clip, bool loop, float volumeScale,
                      bool oneShot);
  void StopVoice(uint32_t voice);
  void StopVoicesOf(const AudioSource& owner);
  void SetVoicePaused(uint32_t voice, bool paused);
  /// Exists, has not run out and is not paused.
  bool IsVoicePlaying(uint32_t voice) const;
  /// Seconds into the clip at pitch 1.
  double VoicePosition(uint32_t voice) const;
  /// Left and right gains last applied, for tests.
  bool VoiceGains(uint32_t voice, float& left, float& right) const;
  size_t voiceCount() const;
  int mixerChannels() const;

  /// After late updates: follows sources and the listener, advances the null backend by the
  /// unscaled frame time, releases finished voices.
  void OnRender() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Adds the audio system to the engine (the app passes `nullBackend` for --headless).
AudioSystem& AddAudioSystem(Engine& engine, bool nullBackend);

/// Registers AudioSource, AudioListener, the static "AudioListener" fields and the clip loader.
void RegisterAudioTypes();

}  // namespace engine
