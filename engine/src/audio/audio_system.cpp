/*
 * Plays clips as voices, through SDL_mixer when a device opens and otherwise by advancing
 * positions with the frame clock. StartVoice checks the clip, sets the first gains and puts the
 * voice on a channel. OnRender then refreshes each voice from its source and the active listener,
 * starts voices whose clip has become ready and releases the finished ones. With a device,
 * RenderVoice runs on the mixing thread and exchanges live values with the main thread through the
 * atomics in Voice. It holds a raw pointer, so a channel must be halted before its voice is freed.
 */
#include <cstdlib>
#include <filesystem>
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// Written by the main thread, read by the mixing thread inside SDL_mixer's channel effect.
struct Voice {
  uint32_t id = 0;
  Handle<AudioSource> owner;
  std::shared_ptr<const AudioClip> clip;
  std::atomic<bool> loop{false};
  bool oneShot = false;
  float volumeScale = 1;
  // The source's own pause, kept apart from `paused`, which also includes the listener's global
  // pause. Lifting the global pause therefore doesn't resume a voice that was paused by itself.
  bool userPaused = false;
  // Stays -1 while the voice waits for its clip, and for its whole life when there is no device.
  int channel = -1;
  std::atomic<double> position{0};  // clip frames
  std::atomic<float> pitch{1};
  std::atomic<float> left{0}, right{0};
  std::atomic<bool> paused{false};
  // Set where the end is noticed, which may be the mixing thread; the voice itself is freed later
  // by OnRender on the main thread.
  std::atomic<bool> finished{false};
  bool waiting = false;  // main thread: the clip is still being made; not on a channel yet
};

// Length of the silent chunk that channels loop: 4096 stereo frames of 16 bits are 16384 bytes. It
// doesn't limit a voice's length, since the effect overwrites the output.
constexpr int kSilentFrames = 4096;
// Without a device a voice keeps time while its clip is made; past this point it waits for the
// clip, so that a run's sound positions never depend on how fast the worker was.
constexpr double kMaxUnheardSeconds = 0.5;
constexpr float kMaxPitch = 4;
// A source straight to one side still reaches the far ear a little, as it does in a room.
constexpr float kMaxPan = 0.7f;

// Clamps before the cast, because converting an out-of-range float to int16_t is undefined. A
// volume scale above 1 can push samples past the limits.
int16_t Clamp16(float v) { return int16_t(std::clamp(v, -32768.0f, 32767.0f)); }

// The mixing thread's side of a voice: the channel plays a looping silent chunk and this effect
// replaces it with the clip, resampled by pitch, so pitch can change while it plays.
void SDLCALL RenderVoice(int, void* stream, int len, void* udata) {
  Voice& v = *static_cast<Voice*>(udata);
  auto* out = static_cast<int16_t*>(stream);
  // len counts bytes and a stereo frame takes 4, so 4096 bytes are 1024 frames.
  const int frames = len / int(2 * sizeof(int16_t));
  // Returning before the position is touched lets a paused voice resume exactly where it stopped.
  if (v.finished.load(std::memory_order_relaxed) || v.paused.load(std::memory_order_relaxed) || !v.clip) {
    std::memset(stream, 0, size_t(len));
    return;
  }
  const AudioClip& c = *v.clip;
  const double n = double(c.frames());
  // Clip frames to advance per output frame. A clip recorded at half of kRate moves 0.5 at pitch 1
  // and 1.0 at pitch 2.
  const double step = double(v.pitch.load(std::memory_order_relaxed)) * c.sampleRate / AudioSystem::kRate;
  const float gl = v.left.load(std::memory_order_relaxed), gr = v.right.load(std::memory_order_relaxed);
  const size_t ch = size_t(c.channels);
  double pos = v.position.load(std::memory_order_relaxed);
  int f = 0;
  for (; f < frames; ++f) {
    // Checked before each read, so the index below stays inside the clip. The wrap keeps the
    // fraction: with 100 frames, position 100.5 becomes 0.5. The n test keeps fmod from dividing
    // by zero.
    if (pos >= n) {
      if (!v.loop || n <= 0) {
        v.finished.store(true, std::memory_order_relaxed);
        break;
      }
      pos = std::fmod(pos, n);
    }
    const size_t i = size_t(pos);
    // The neighbour to blend with. In a 100-frame clip at position 99.25, i is 99 and t is 0.25; a
    // looping voice blends towards frame 0, which hides the seam, while others repeat frame 99.
    const size_t j = i + 1 < size_t(n) ? i + 1 : (v.loop ? 0 : i);
    const float t = float(pos - double(i));
    const float l0 = c.samples[i * ch], l1 = c.samples[j * ch];
    const float l = l0 + (l1 - l0) * t;
    float r = l;
    if (ch == 2) {
      const float r0 = c.samples[i * ch + 1], r1 = c.samples[j * ch + 1];
      r = r0 + (r1 - r0) * t;
    }
    out[2 * f] = Clamp16(l * gl);
    out[2 * f + 1] = Clamp16(r * gr);
    pos += step;
  }
  // A clip that ends inside the buffer leaves the rest to clear: stopping at frame 300 of 1024
  // zeroes the last 724.
  if (f < frames) std::memset(out + 2 * f, 0, size_t(frames - f) * 2 * sizeof(int16_t));
  v.position.store(pos, std::memory_order_relaxed);
}

}  // namespace

struct AudioSystem::Impl {
  bool device = false;
  std::string driver = "null";
  // Voices live behind unique_ptr so their addresses stay fixed. Attach hands the address to the
  // mixer before StartVoice moves the pointer into this map.
  std::unordered_map<uint32_t, std::unique_ptr<Voice>> voices;
  uint32_t nextId = 1;
  std::vector<Voice*> channelVoice;  // device: which voice owns each mixer channel
  // Backing memory of silentChunk. Mix_QuickLoad_RAW doesn't copy it, so it must neither be
  // resized nor freed while the chunk is in use.
  std::vector<uint8_t> silence;
  Mix_Chunk* silentChunk = nullptr;
  bool warnedFull = false;

  bool OpenDevice() {
    // Without a sound card ALSA's own library prints a screen of errors before it fails; skip it
    // then (sound servers are still tried) unless the player chose a driver.
    std::error_code ec;
    if (!std::getenv("SDL_AUDIODRIVER") && !std::filesystem::exists("/dev/snd", ec))
      SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio,jack");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Line(std::string("Audio: no sound device (") + SDL_GetError() + "); sound is muted");
      return false;
    }
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
      Log::Line(std::string("Audio: no sound device (") + Mix_GetError() + "); sound is muted");
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    Mix_Init(MIX_INIT_OGG);
    // Sized by the count the mixer really allocated, which can differ from the request.
    channelVoice.assign(size_t(Mix_AllocateChannels(kInitialChannels)), nullptr);
    silence.assign(size_t(kSilentFrames) * 2 * sizeof(int16_t), 0);
    silentChunk = Mix_QuickLoad_RAW(silence.data(), Uint32(silence.size()));
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "unknown";
    return true;
  }

  void CloseDevice() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    if (silentChunk) Mix_FreeChunk(silentChunk);
    silentChunk = nullptr;
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // A channel is free when no voice owns it and the mixer isn't playing it. When all are taken the
  // count doubles up to kMaxChannels: going from 16 to 32 returns 16, the first new index. Returns
  // -1 at the limit or if the mixer grants no more.
  int FreeChannel() {
    for (size_t c = 0; c < channelVoice.size(); ++c)
      if (!channelVoice[c] && !Mix_Playing(int(c))) return int(c);
    const int have = int(channelVoice.size());
    if (have >= kMaxChannels) return -1;
    const int want = std::min(kMaxChannels, std::max(1, have * 2));
    channelVoice.resize(size_t(Mix_AllocateChannels(want)), nullptr);
    return int(channelVoice.size()) > have ? have : -1;
  }

  // Puts a voice on a free mixer channel; false (with a log line) when none can take it.
  bool Attach(Voice& v) {
    // Without a device every voice is accepted and keeps channel -1; OnRender moves it along.
    if (!device) return true;
    const int ch = FreeChannel();
    if (ch < 0) {
      if (!warnedFull)
        Log::Line("Audio: all " + std::to_string(kMaxChannels) + " channels are busy; sounds are dropped");
      warnedFull = true;
      return false;
    }
    // Full channel volume, because RenderVoice already applies the gains.
    Mix_Volume(ch, MIX_MAX_VOLUME);
    // The effect is registered before the channel starts, so the first buffer already carries the
    // clip. The chunk loops without end (-1); the voice's end is signalled by `finished` instead.
    if (!Mix_RegisterEffect(ch, RenderVoice, nullptr, &v) || Mix_PlayChannel(ch, silentChunk, -1) < 0) {
      Log::Line(std::string("Audio: cannot play on channel ") + std::to_string(ch) + ": " + Mix_GetError());
      // Takes the effect off again, as the caller is about to free the voice it points to.
      Mix_UnregisterAllEffects(ch);
      return false;
    }
    v.channel = ch;
    channelVoice[size_t(ch)] = &v;
    return true;
  }

  // A waiting voice whose clip is ready goes on a channel; false when it cannot play after all.
  bool StartWaiting(Voice& v, bool wait) {
    // Read before Resolve, which may replace the rate: the position so far was counted at this
    // one.
    const int placeholderRate = v.clip->sampleRate;
    // True with `waiting` still set means the clip isn't ready yet, not that the voice has
    // started.
    if (!v.clip->Resolve(wait)) return true;
    v.waiting = false;
    // StartVoice couldn't check these while the clip was being made, and RenderVoice relies on one
    // or two channels.
    if (v.clip->frames() == 0 || v.clip->channels < 1 || v.clip->channels > 2 || v.clip->sampleRate <= 0) {
      Log::Line("Audio: the clip \"" + v.clip->name + "\" could not be made");
      return false;
    }
    if (device) {
      v.position.store(0, std::memory_order_relaxed);  // heard from its start, a moment late
    } else {
      // Keeps the elapsed time across a rate change: 22050 frames counted at 44100 Hz are 0.5 s,
      // which is frame 11025 in a 22050 Hz clip.
      const double pos = v.position.load(std::memory_order_relaxed) * v.clip->sampleRate / placeholderRate;
      const double n = double(v.clip->frames());
      // The time kept while waiting may exceed the real length. A single play is then over, while
      // a loop wraps: position 250 in 100 frames becomes 50.
      if (pos >= n && !v.loop) v.finished.store(true, std::memory_order_relaxed);
      v.position.store(pos >= n && v.loop ? std::fmod(pos, n) : pos, std::memory_order_relaxed);
    }
    return Attach(v);
  }

  Voice* Find(uint32_t id) const {
    auto it = voices.find(id);
    return it == voices.end() ? nullptr : it->second.get();
  }

  // Unknown ids are ignored, so a source may still hold the id of a voice that has ended.
  void Release(uint32_t id) {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    Voice& v = *it->second;
    if (device && v.channel >= 0) {
      Mix_HaltChannel(v.channel);  // waits for the mixing thread and drops the effect
      channelVoice[size_t(v.channel)] = nullptr;
    }
    voices.erase(it);
  }

  // Volume, pitch, distance and pan from the source and the listener.
  static void Follow(Voice& v, const AudioSource& s, const AudioListener* listener) {
    // volumeScale has no upper limit here, so a one-shot can be louder than its source's volume;
    // Clamp16 bounds the samples.
    float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * std::max(0.0f, v.volumeScale);
    gain *= std::clamp(AudioListener::volume, 0.0f, 1.0f);
    float group = s.music ? AudioListener::musicVolume : AudioListener::effectsVolume;
    // std::clamp lets NaN through, so a non-finite group volume counts as 1.
    gain *= std::isfinite(group) ? std::clamp(group, 0.0f, 1.0f) : 1.0f;
    float pan = 0;
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (blend > 0 && listener) {
      const Vec3 offset = s.transform().position() - listener->transform().position();
      const float d = glm::length(offset);
      // Blends between no distance effect and the full one: a distance gain of 0.25 at blend 0.5
      // gives 1 - 0.75 * 0.5 = 0.625.
      gain *= 1 + (DistanceGain(s.rolloffMode, d, s.minDistance, s.maxDistance) - 1) * blend;
      // At almost no distance the direction is undefined and the division unusable, so the sound
      // stays centred.
      if (d > 1e-4f)
        pan = std::clamp(glm::dot(offset / d, listener->transform().right()), -1.0f, 1.0f) * blend * kMaxPan;
    }
    // Panning only lowers the far ear: pan 0.7 gives left 0.3 and right 1.0 times the gain, never
    // a boost on the near side.
    v.left.store(gain * std::min(1.0f, 1 - pan), std::memory_order_relaxed);
    v.right.store(gain * std::min(1.0f, 1 + pan), std::memory_order_relaxed);
    // A negative pitch becomes 0, which holds the position still instead of playing backwards.
    const float pitch = std::isfinite(s.pitch) ? std::clamp(s.pitch, 0.0f, kMaxPitch) : 1.0f;
    v.pitch.store(pitch, std::memory_order_relaxed);
    v.paused.store(v.userPaused || AudioListener::pause, std::memory_order_relaxed);
    if (!v.oneShot) v.loop.store(s.loop, std::memory_order_relaxed);  // switching loop off lets it run out
  }
};

// Gain from 1 near the source downwards. Linear with distances 1 and 11 gives 0.5 at 6 and 0 from
// 11 on. The other rolloff is lo / d, so 0.25 at 4 with a minimum of 1; past the maximum it holds
// its last value and doesn't reach 0. The floor on lo and hi >= lo keep both divisions away from
// zero.
float DistanceGain(AudioSource::Rolloff rolloff, float distance, float minDistance, float maxDistance) {
  if (!std::isfinite(distance)) return 0;
  const float lo = std::max(1e-3f, std::isfinite(minDistance) ? minDistance : 1.0f);
  const float hi = std::max(lo, std::isfinite(maxDistance) ? maxDistance : lo);
  const float d = std::max(0.0f, distance);
  if (rolloff == AudioSource::Rolloff::Linear) {
    if (d <= lo) return 1;
    if (d >= hi) return 0;
    return 1 - (d - lo) / (hi - lo);
  }
  return lo / std::clamp(d, lo, hi);
}

// The listener settings are static and outlive a system, so each new one starts them from their
// defaults.
AudioSystem::AudioSystem(bool nullBackend) : impl_(std::make_unique<Impl>()) {
  AudioListener::volume = 1;
  AudioListener::musicVolume = 1;
  AudioListener::effectsVolume = 1;
  AudioListener::pause = false;
  if (!nullBackend) impl_->device = impl_->OpenDevice();
}

// The order matters: halt the channels so the mixing thread lets go of the voices, free the
// voices, then close the device.
AudioSystem::~AudioSystem() {
  if (impl_->device) {
    for (auto& [id, v] : impl_->voices)
      if (v->channel >= 0) Mix_HaltChannel(v->channel);
    impl_->voices.clear();
    impl_->CloseDevice();
  }
}

bool AudioSystem::hasDevice() const { return impl_->device; }
std::string AudioSystem::driver() const { return impl_->driver; }

uint32_t AudioSystem::StartVoice(AudioSource& owner, std::shared_ptr<const AudioClip> clip, bool loop,
                                 float volumeScale, bool oneShot) {
  Impl& im = *impl_;
  // A clip that is still being made is accepted here and checked later by StartWaiting.
  const bool waiting = clip && !clip->Resolve();
  if (!clip ||
      (!waiting && (clip->frames() == 0 || clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0))) {
    Log::Line("Audio: \"" + owner.object().name + "\" has no playable clip");
    return 0;
  }
  auto v = std::make_unique<Voice>();
  v->id = im.nextId++;
  if (im.nextId == 0) im.nextId = 1;  // 0 stays "no voice"
  v->owner = &owner;
  v->clip = std::move(clip);
  v->loop = loop;
  v->oneShot = oneShot;
  v->volumeScale = std::isfinite(volumeScale) ? volumeScale : 0.0f;
  // Runs before Attach because the gains start at 0; otherwise the first buffer could be silent.
  Impl::Follow(*v, owner, AudioListener::Active());
  v->waiting = waiting;
  if (!waiting && !im.Attach(*v)) return 0;
  const uint32_t id = v->id;
  im.voices.emplace(id, std::move(v));
  return id;
}

void AudioSystem::StopVoice(uint32_t voice) { impl_->Release(voice); }

void AudioSystem::StopVoicesOf(const AudioSource& owner) {
  // Ids are collected first, since Release erases from the map being walked. Voices whose owner is
  // gone are swept up as well.
  std::vector<uint32_t> ids;
  for (auto& [id, v] : impl_->voices)
    if (v->owner.get() == &owner || !v->owner) ids.push_back(id);
  for (uint32_t id : ids) impl_->Release(id);
}

void AudioSystem::SetVoicePaused(uint32_t voice, bool paused) {
  if (Voice* v = impl_->Find(voice)) {
    v->userPaused = paused;
    // Applied at once rather than at the next OnRender, with the global pause still respected.
    v->paused.store(paused || AudioListener::pause, std::memory_order_relaxed);
  }
}

// A waiting voice counts as playing, and so does one held only by the listener's global pause.
bool AudioSystem::IsVoicePlaying(uint32_t voice) const {
  const Voice* v = impl_->Find(voice);
  return v && !v->finished.load(std::memory_order_relaxed) && !v->userPaused;
}

double AudioSystem::VoicePosition(uint32_t voice) const {
  const Voice* v = impl_->Find(voice);
  if (!v) return 0;
  return v->position.load(std::memory_order_relaxed) / double(v->clip->sampleRate);
}

bool AudioSystem::VoiceGains(uint32_t voice, float& left, float& right) const {
  const Voice* v = impl_->Find(voice);
  if (!v) return false;
  left = v->left.load(std::memory_order_relaxed);
  right = v->right.load(std::memory_order_relaxed);
  return true;
}

size_t AudioSystem::voiceCount() const { return impl_->voices.size(); }
int AudioSystem::mixerChannels() const { return int(impl_->channelVoice.size()); }

void AudioSystem::OnRender() {
  Impl& im = *impl_;
  const AudioListener* listener = AudioListener::Active();
  // Unscaled time, so slowing the game clock doesn't slow sounds that play without a device.
  const double dt = std::max(0.0f, Time::unscaledDeltaTime());
  std::vector<uint32_t> done;
  for (auto& [id, vp] : im.voices) {
    Voice& v = *vp;
    const AudioSource* s = v.owner.get();
    if (!s) {
      done.push_back(id);
      continue;
    }
    Impl::Follow(v, *s, listener);
    if (v.waiting) {
      // At 44100 Hz a voice is late from frame 22050 on. Only without a device does that make
      // Resolve block; with one the frame never stalls for a clip.
      const bool late = v.position.load(std::memory_order_relaxed) >= kMaxUnheardSeconds * v.clip->sampleRate;
      if (!im.StartWaiting(v, !im.device && late)) {
        done.push_back(id);
        continue;
      }
      if (v.waiting && im.device) continue;
    }
    if (!im.device && v.waiting && !v.paused.load(std::memory_order_relaxed)) {
      // Keeps time as if it were heard; the clip's length applies once it is there.
      v.position.store(v.position.load(std::memory_order_relaxed) +
                           dt * v.clip->sampleRate * v.pitch.load(std::memory_order_relaxed),
                       std::memory_order_relaxed);
      continue;
    }
    if (!im.device && !v.paused.load(std::memory_order_relaxed) && !v.finished.load(std::memory_order_relaxed)) {
      // No mixing thread: the play position follows the real (unscaled) frame time.
      const double n = double(v.clip->frames());
      double pos = v.position.load(std::memory_order_relaxed) +
                   dt * v.clip->sampleRate * v.pitch.load(std::memory_order_relaxed);
      // Same end rule as RenderVoice, so voices loop and finish alike with and without a device.
      if (pos >= n) {
        if (v.loop) pos = std::fmod(pos, n);
        else v.finished.store(true, std::memory_order_relaxed);
      }
      v.position.store(pos, std::memory_order_relaxed);
    }
    // Also catches ends reported by the mixing thread or by StartWaiting. Release waits until the
    // loop is over because it changes the map.
    if (v.finished.load(std::memory_order_relaxed)) done.push_back(id);
  }
  for (uint32_t id : done) im.Release(id);
}

// Returns an existing system as it is; nullBackend then has no effect.
AudioSystem& AddAudioSystem(Engine& engine, bool nullBackend) {
  if (AudioSystem* existing = engine.system<AudioSystem>()) return *existing;
  return engine.AddSystem<AudioSystem>(nullBackend);
}

}  // namespace engine
