#pragma once
// A small offline synthesizer for the project's sounds: oscillators with pitch sweeps, coloured
// noise, ADSR envelopes and one-pole filters, mixed into a float buffer and quantised to a clip.
// Everything is a pure function of its parameters and seeds, so a clip is the same bytes on
// every run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::synth {

enum class Wave { Sine, Square, Saw, Triangle };
enum class NoiseColor { White, Pink, Brown };

/// Seconds for attack, decay and release; sustain is a level in 0..1. The release starts at the
/// end of the note's duration, so a note sounds for duration + release.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.0f;
  float sustain = 1.0f;
  float release = 0.01f;
  /// Exponential decay instead of linear segments (percussive sounds).
  bool exponential = false;
  float Level(float t, float duration) const;
  float Tail() const { return release; }
};

struct Tone {
  Wave wave = Wave::Sine;
  float startHz = 440;
  float endHz = 0;        // 0: no sweep
  float start = 0;        // seconds into the buffer
  float duration = 0.5f;  // before the release
  float gain = 0.5f;
  Envelope envelope;
  bool exponentialSweep = true;  // glide in pitch (musical) rather than in Hz
  float pulseWidth = 0.5f;       // square only
};

struct Noise {
  NoiseColor color = NoiseColor::White;
  float start = 0;
  float duration = 0.2f;
  float gain = 0.5f;
  Envelope envelope;
  float lowpassStartHz = 0;  // 0: unfiltered; otherwise sweeps to lowpassEndHz
  float lowpassEndHz = 0;
  float highpassHz = 0;  // 0: none
  uint32_t seed = 1;
};

/// A deterministic pseudo-random sequence (xorshift32) for recipes.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next();
  /// Uniform in [0, 1).
  float Unit() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint32_t state_;
};

/// A mono float buffer that notes and noise are mixed into.
class Buffer {
 public:
  explicit Buffer(float seconds, int sampleRate = 44100);
  int sampleRate() const { return rate_; }
  size_t size() const { return data_.size(); }
  float seconds() const { return float(data_.size()) / float(rate_); }
  std::vector<float>& data() { return data_; }
  const std::vector<float>& data() const { return data_; }

  void Add(const Tone& tone);
  void Add(const Noise& noise);
  /// Mixes another buffer in at `start` seconds, scaled by `gain`.
  void Mix(const Buffer& other, float start, float gain);
  void LowPass(float hz);
  void HighPass(float hz);
  /// Soft saturation (tanh) for grit; drive 1 is mild.
  void Saturate(float drive);
  /// Fades the last `seconds` out to silence so a clip never ends on a click.
  void FadeOut(float seconds);
  /// Scales so the largest sample is `peak` (0..1); silence stays silence.
  void Normalize(float peak);
  /// Makes the end run into the start: the last `seconds` are cross-faded over the head and cut.
  void MakeLoop(float seconds);
  /// Makes a musical loop of `loopSeconds`: whatever rings on past that point (release tails)
  /// is added onto the head, then the buffer is cut there.
  void FoldTail(float loopSeconds);
  std::shared_ptr<AudioClip> ToClip(std::string name) const;

 private:
  int rate_;
  std::vector<float> data_;
};

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(float midi);

/// The project's clips by name (without the "synth:" prefix); nullptr and an error otherwise.
std::shared_ptr<AudioClip> BuildClip(std::string_view name, std::string& error);
/// The recipe BuildClip runs for `name`, to run later or on another thread; empty if unknown.
std::function<std::shared_ptr<AudioClip>()> Recipe(std::string_view name);
/// Every name BuildClip knows.
const std::vector<std::string>& ClipNames();

}  // namespace engine::synth
