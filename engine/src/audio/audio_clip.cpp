/*
 * Loads audio clips as 16-bit samples from WAV files or a synthesizer, measures their level and
 * writes them back out as WAV bytes. LoadAudioClip picks the source by the path's prefix; songs
 * are built on a worker thread, and the clip it returns for them stays pending until Resolve takes
 * over the result. Peak, Rms and EncodeWav read the samples as they stand, so a song has to be
 * resolved before they can see its sound.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>

#include "engine/audio/synth.h"
#include "engine/core/startup_trace.h"

namespace engine {

// A song on its way: the worker makes its own clip, which the main thread moves in.
struct PendingSamples {
  // A future from std::async waits in its destructor, so dropping the last reference to a pending
  // song blocks until its worker ends.
  std::future<std::shared_ptr<AudioClip>> built;
};

bool AudioClip::Resolve(bool wait) const {
  if (!pending_) return true;
  // A zero timeout only polls; with `wait` set the poll is skipped and get() below blocks instead.
  if (!wait && pending_->built.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  std::shared_ptr<AudioClip> built = pending_->built.get();
  // The clip is made by the loader, never const; only its readiness is seen as const.
  auto& self = const_cast<AudioClip&>(*this);
  // A null result still ends the pending state: the clip then counts as ready without new samples.
  if (built) {
    self.channels = built->channels;
    self.sampleRate = built->sampleRate;
    self.samples = std::move(built->samples);
  }
  self.pending_.reset();
  return true;
}

float AudioClip::Peak() const {
  int m = 0;
  // Widened to int before abs, since -32768 has no positive 16-bit counterpart; that sample gives
  // a peak of exactly 1.
  for (int16_t s : samples) m = std::max(m, std::abs(int(s)));
  return float(m) / 32768.0f;
}

float AudioClip::Rms() const {
  if (samples.empty()) return 0;
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * double(s);
  return float(std::sqrt(sum / double(samples.size())) / 32768.0);
}

bool DecodeWav(const void* data, size_t size, AudioClip& out, std::string& error) {
  if (!data || size == 0 || size > size_t(INT32_MAX)) {
    error = "empty or oversized WAV data";
    return false;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  SDL_AudioSpec spec{};
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  // The 1 makes SDL close `rw` itself, on failure too.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &bytes)) {
    error = std::string("not a readable WAV file: ") + SDL_GetError();
    return false;
  }
  // Mono stays mono and anything wider is mixed to stereo (6 channels become 2); the sample rate
  // is kept.
  const int channels = std::clamp(int(spec.channels), 1, 2);
  SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, Uint8(channels),
                                               spec.freq);
  // The flush releases what the converter still holds back, so the size asked for below includes
  // the tail.
  bool ok = stream && SDL_AudioStreamPut(stream, pcm, int(bytes)) == 0 && SDL_AudioStreamFlush(stream) == 0;
  std::vector<int16_t> samples;
  if (ok) {
    samples.resize(size_t(SDL_AudioStreamAvailable(stream)) / sizeof(int16_t));
    const int got = SDL_AudioStreamGet(stream, samples.data(), int(samples.size() * sizeof(int16_t)));
    ok = got >= 0;
    if (ok) samples.resize(size_t(got) / sizeof(int16_t));
  }
  if (!ok) error = std::string("cannot convert WAV samples: ") + SDL_GetError();
  if (stream) SDL_FreeAudioStream(stream);
  SDL_FreeWAV(pcm);
  if (!ok) return false;
  // `out` is written only after everything succeeded, so a failed decode leaves it as it was.
  out.channels = channels;
  out.sampleRate = spec.freq;
  out.samples = std::move(samples);
  return true;
}

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
  };
  const uint32_t dataBytes = uint32_t(clip.samples.size() * 2);
  const uint16_t ch = uint16_t(std::max(1, clip.channels));
  tag("RIFF");
  // Counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the data
  // header. 100 samples give 200 data bytes and 236 here.
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(ch);
  u32(uint32_t(clip.sampleRate));
  u32(uint32_t(clip.sampleRate) * ch * 2);
  u16(uint16_t(ch * 2));
  u16(16);
  tag("data");
  u32(dataBytes);
  for (int16_t s : clip.samples) u16(uint16_t(s));
  return out;
}

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string& error) {
  constexpr std::string_view kSynth = "synth:";
  std::shared_ptr<AudioClip> clip;
  constexpr std::string_view kSong = "synth:music_";
  // Tested before the general prefix, which song paths match as well.
  if (path.rfind(kSong, 0) == 0) {
    std::string name = path.substr(kSynth.size());
    // The worker holds its own copy of the recipe, so it needs nothing that ends with the process.
    auto recipe = synth::Recipe(name);
    if (!recipe) {
      error = "no synthesized clip named \"" + name + "\"";
      return nullptr;
    }
    clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->pending_ = std::make_shared<PendingSamples>();
    // The async policy matters: a deferred task never reports ready, so Resolve(false) would
    // return false forever.
    clip->pending_->built = std::async(std::launch::async, [path, recipe] {
      startup::Phase phase("synthesized " + path);
      return recipe();
    });
  } else if (path.rfind(kSynth, 0) == 0) {
    startup::Phase phase("synthesized " + path);
    clip = synth::BuildClip(std::string_view(path).substr(kSynth.size()), error);
  } else {
    std::ifstream in(Assets::FilePath(path), std::ios::binary);
    if (!in) {
      error = "cannot open " + path;
      return nullptr;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    clip = std::make_shared<AudioClip>();
    if (!DecodeWav(bytes.data(), bytes.size(), *clip, error)) {
      error = path + ": " + error;
      return nullptr;
    }
    clip->name = std::filesystem::path(path).stem().string();
  }
  if (clip) clip->path = path;
  return clip;
}

}  // namespace engine
