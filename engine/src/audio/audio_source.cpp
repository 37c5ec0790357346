/*
 * Gives scene objects their sound controls. A source turns its play, pause and stop calls into
 * requests to the engine's AudioSystem and keeps just the id of its main voice, with 0 for none.
 * One-shots get voices too, but their ids are dropped, so a source can end them only by silencing
 * everything it owns. Listeners share one list, kept in the order they were enabled, from which
 * the active one is picked.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Null both without a current engine and with one that lacks an audio system, so callers test the
// result. The static flag limits the message to one line per run.
AudioSystem* System() {
  AudioSystem* s = Engine::HasCurrent() ? Engine::Current().system<AudioSystem>() : nullptr;
  static bool warned = false;
  if (!s && !warned) {
    Log::Line("Audio: no audio system; sources stay silent");
    warned = true;
  }
  return s;
}

// Enabled listeners in the order they were enabled; the last live one hears.
std::vector<Handle<AudioListener>>& Listeners() {
  static std::vector<Handle<AudioListener>> list;
  return list;
}

}  // namespace

// ---- AudioSource ----

bool AudioSource::CanPlay(const char* what) const {
  if (isActiveAndEnabled()) return true;
  Log::Line("Audio: " + std::string(what) + " on the disabled source \"" + object().name + "\" is ignored");
  return false;
}

// Stops the previous main voice first, so playing again restarts the sound instead of layering it.
// StartVoice returns 0 on failure, which leaves the source with no main voice.
void AudioSource::StartMain() {
  AudioSystem* s = System();
  if (!s) return;
  if (voice_) s->StopVoice(voice_);
  voice_ = s->StartVoice(*this, clip, loop, 1.0f, false);
}

void AudioSource::Play() {
  if (CanPlay("Play")) StartMain();
}

void AudioSource::Stop() {
  if (AudioSystem* s = System()) s->StopVoicesOf(*this);
  voice_ = 0;
}

// Reaches the main voice only; one-shots play on. With voice_ at 0 the lookup finds nothing and
// the call has no effect.
void AudioSource::Pause() {
  if (AudioSystem* s = System()) s->SetVoicePaused(voice_, true);
}

void AudioSource::UnPause() {
  if (AudioSystem* s = System()) s->SetVoicePaused(voice_, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!CanPlay("PlayOneShot")) return;
  if (AudioSystem* s = System()) s->StartVoice(*this, oneShot, false, volumeScale, true);
}

// Asks the engine directly instead of through System(), so polling a silent source doesn't log the
// warning.
bool AudioSource::isPlaying() const {
  AudioSystem* s = Engine::HasCurrent() ? Engine::Current().system<AudioSystem>() : nullptr;
  return s && voice_ && s->IsVoicePlaying(voice_);
}

float AudioSource::time() const {
  AudioSystem* s = Engine::HasCurrent() ? Engine::Current().system<AudioSystem>() : nullptr;
  return s && voice_ ? float(s->VoicePosition(voice_)) : 0.0f;
}

// The clip test keeps a source without a clip from logging an error each time it is enabled.
void AudioSource::OnEnable() {
  if (playOnAwake && clip) StartMain();
}

void AudioSource::OnDisable() {
  // A disabled or destroyed source falls silent, one-shots included.
  if (Engine::HasCurrent())
    if (AudioSystem* s = Engine::Current().system<AudioSystem>()) s->StopVoicesOf(*this);
  voice_ = 0;
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("music", &AudioSource::music)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("rolloffMode", &AudioSource::rolloffMode)
      .readonly<bool>("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
      .readonly<float>("time", [](const AudioSource& s) { return s.time(); })
      .operation("Play", &AudioSource::Play)
      .operation("Stop", &AudioSource::Stop)
      .operation("Pause", &AudioSource::Pause)
      .operation("UnPause", &AudioSource::UnPause);
}

// ---- AudioListener ----

AudioListener* AudioListener::Active() {
  auto& list = Listeners();
  // Newest first: with A, B and C enabled in that order, C hears; once C is disabled, B takes over
  // again.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (AudioListener* l = it->get(); l && l->isActiveAndEnabled()) return l;
  return nullptr;
}

void AudioListener::OnEnable() {
  auto& list = Listeners();
  // Removing the old entry before appending moves a re-enabled listener to the end without a
  // duplicate, and drops dead handles on the way.
  std::erase_if(list, [&](const Handle<AudioListener>& h) { return !h || h == this; });
  list.emplace_back(this);
}

void AudioListener::OnDisable() {
  std::erase_if(Listeners(), [&](const Handle<AudioListener>& h) { return !h || h == this; });
}

void AudioListener::Reflect(TypeBuilder<AudioListener>&) {}

// ---- registration ----

void RegisterAudioTypes() {
  // The lookups let this run again without adding a type or the static settings twice.
  if (!Registry::Find("AudioSource")) Registry::Add<AudioSource>("AudioSource");
  if (!Registry::Find("AudioListener")) Registry::Add<AudioListener>("AudioListener");
  if (!Registry::FindStatic("AudioListener")) {
    StaticInfo& s = Registry::AddStatic("AudioListener");
    Registry::StaticField(s, "volume", &AudioListener::volume);
    Registry::StaticField(s, "pause", &AudioListener::pause);
    Registry::StaticField(s, "musicVolume", &AudioListener::musicVolume);
    Registry::StaticField(s, "effectsVolume", &AudioListener::effectsVolume);
  }
  Assets::RegisterLoader(typeid(AudioClip), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    return LoadAudioClip(path, error);
  });
}

}  // namespace engine
