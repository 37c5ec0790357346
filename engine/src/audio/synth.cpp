/*
 * Synthesizes sounds by summing tones and seeded noise into a mono float buffer, which is then
 * filtered, saturated, faded or looped and converted to a 16-bit clip. Adding and mixing stack
 * onto what is already there, so levels may pass 1 along the way. Normalize should come after the
 * layers, since ToClip cuts off whatever lies outside -1 to 1. Equal inputs and seeds repeat the
 * same noise.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// phase is the fraction of a cycle, from 0 up to 1. The triangle runs from -1 at 0 through 0 at
// 0.25 to 1 at 0.5 and back; a square with pulse width 0.3 is high for 30% of the cycle.
float Oscillator(Wave w, double phase, float pulseWidth) {
  switch (w) {
    case Wave::Sine: return float(std::sin(kTwoPi * phase));
    case Wave::Square: return phase < pulseWidth ? 1.0f : -1.0f;
    case Wave::Saw: return float(2.0 * phase - 1.0);
    case Wave::Triangle: return float(1.0 - 4.0 * std::fabs(phase - 0.5));
  }
  return 0;
}

// One-pole smoothing coefficient for a cutoff in Hz.
float OnePole(float hz, int rate) {
  hz = std::clamp(hz, 1.0f, 0.49f * float(rate));
  return float(1.0 - std::exp(-kTwoPi * double(hz) / double(rate)));
}

// Sample range [first, last) of an event starting at `start` and sounding for `seconds`.
void Span(float start, float seconds, int rate, size_t size, size_t& first, size_t& last) {
  // An event starting at 0.5 s for 0.25 s at 1000 Hz covers samples 500 to 749. Parts before 0 or
  // past the buffer are cut off.
  const double a = std::max(0.0, double(start) * rate);
  const double b = std::max(a, double(start + seconds) * rate);
  first = std::min(size, size_t(a));
  last = std::min(size, size_t(std::ceil(b)));
}

}  // namespace

float Envelope::Level(float t, float duration) const {
  if (t < 0) return 0;
  auto held = [&](float u) {  // level while the note is held
    if (attack > 0 && u < attack) return u / attack;
    const float d = u - attack;
    // After one decay time, about 37% of the way from 1 down to sustain is left.
    if (exponential) return decay > 0 ? sustain + (1 - sustain) * std::exp(-d / decay) : sustain;
    if (decay > 0 && d < decay) return 1 + (sustain - 1) * (d / decay);
    return sustain;
  };
  if (t < duration) return held(t);
  // The release starts from the level actually reached, so a short note doesn't jump: attack 0.1
  // with duration 0.05 releases from 0.5.
  const float atRelease = held(duration);
  if (release <= 0) return 0;
  const float r = (t - duration) / release;
  return r >= 1 ? 0 : atRelease * (1 - r);
}

// A xorshift step. A state of 0 would stay 0 forever, so the state must start non-zero.
uint32_t Random::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

// Twelve notes double the frequency: 69 gives 440 Hz and 81 gives 880 Hz.
float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

Buffer::Buffer(float seconds, int sampleRate)
    : rate_(std::max(1, sampleRate)), data_(size_t(std::max(0.0f, seconds) * float(rate_) + 0.5f), 0.0f) {}

void Buffer::Add(const Tone& tone) {
  if (tone.duration < 0 || tone.startHz <= 0) return;
  size_t first, last;
  Span(tone.start, tone.duration + tone.envelope.Tail(), rate_, data_.size(), first, last);
  // An endHz of 0 or less means a steady pitch.
  const float endHz = tone.endHz > 0 ? tone.endHz : tone.startHz;
  double phase = 0;
  for (size_t i = first; i < last; ++i) {
    // Can be slightly negative, as Span rounds the first sample down; Level returns 0 there.
    const float t = float(i) / float(rate_) - tone.start;
    float hz = tone.startHz;
    if (endHz != tone.startHz) {
      const float s = tone.duration > 0 ? std::clamp(t / tone.duration, 0.0f, 1.0f) : 1.0f;
      // Halfway from 100 to 400 Hz the exponential sweep is at 200 Hz, the linear one at 250 Hz.
      hz = tone.exponentialSweep ? tone.startHz * std::pow(endHz / tone.startHz, s)
                                 : tone.startHz + (endHz - tone.startHz) * s;
    }
    data_[i] += tone.gain * tone.envelope.Level(t, tone.duration) * Oscillator(tone.wave, phase, tone.pulseWidth);
    // Phase is accumulated rather than computed from t, so the wave stays continuous while the
    // pitch sweeps.
    phase += double(hz) / double(rate_);
    phase -= std::floor(phase);
  }
}

void Buffer::Add(const Noise& noise) {
  if (noise.duration < 0) return;
  size_t first, last;
  Span(noise.start, noise.duration + noise.envelope.Tail(), rate_, data_.size(), first, last);
  Random rng(noise.seed);
  float p[7] = {0, 0, 0, 0, 0, 0, 0};  // pink noise filter state
  float brown = 0, low = 0, highLow = 0;
  const float hp = noise.highpassHz > 0 ? OnePole(noise.highpassHz, rate_) : 0;
  // The filter sweep spans the release tail too, unlike a tone's pitch sweep, which ends with its
  // duration.
  const float total = noise.duration + noise.envelope.Tail();
  const float lowEndHz = noise.lowpassEndHz > 0 ? noise.lowpassEndHz : noise.lowpassStartHz;
  const bool sweeping = noise.lowpassStartHz > 0 && lowEndHz != noise.lowpassStartHz;
  const float fixedLow = noise.lowpassStartHz > 0 ? OnePole(noise.lowpassStartHz, rate_) : 0;
  for (size_t i = first; i < last; ++i) {
    const float t = float(i) / float(rate_) - noise.start;
    const float w = rng.Range(-1, 1);
    float x = w;
    if (noise.color == NoiseColor::Pink) {
      // A sum of one-pole filters that falls at about 3 dB per octave.
      p[0] = 0.99886f * p[0] + w * 0.0555179f;
      p[1] = 0.99332f * p[1] + w * 0.0750759f;
      p[2] = 0.96900f * p[2] + w * 0.1538520f;
      p[3] = 0.86650f * p[3] + w * 0.3104856f;
      p[4] = 0.55000f * p[4] + w * 0.5329522f;
      p[5] = -0.7616f * p[5] - w * 0.0168980f;
      x = (p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + w * 0.5362f) * 0.11f;
      // Set after x is summed, because this term is meant for the next sample.
      p[6] = w * 0.115926f;
    } else if (noise.color == NoiseColor::Brown) {
      brown = (brown + 0.02f * w) / 1.02f;  // leaky integral of white noise
      x = brown * 3.5f;
    }
    if (noise.lowpassStartHz > 0) {
      float a = fixedLow;
      if (sweeping) {
        const float s = total > 0 ? std::clamp(t / total, 0.0f, 1.0f) : 1.0f;
        a = OnePole(noise.lowpassStartHz * std::pow(lowEndHz / noise.lowpassStartHz, s), rate_);
      }
      low += a * (x - low);
      x = low;
    }
    if (hp > 0) {
      highLow += hp * (x - highLow);  // high-pass = input minus its low-passed self
      x -= highLow;
    }
    data_[i] += noise.gain * noise.envelope.Level(t, noise.duration) * x;
  }
}

// Copies sample for sample without converting rates, so both buffers need the same one. Whatever
// runs past the end is dropped.
void Buffer::Mix(const Buffer& other, float start, float gain) {
  const double offset = std::max(0.0, double(start) * rate_);
  const size_t o = size_t(offset);
  for (size_t i = 0; i < other.data_.size() && o + i < data_.size(); ++i) data_[o + i] += gain * other.data_[i];
}

void Buffer::LowPass(float hz) {
  const float a = OnePole(hz, rate_);
  float y = 0;
  for (float& x : data_) x = y += a * (x - y);
}

void Buffer::HighPass(float hz) {
  const float a = OnePole(hz, rate_);
  float low = 0;
  for (float& x : data_) {
    low += a * (x - low);
    x -= low;
  }
}

void Buffer::Saturate(float drive) {
  if (drive <= 0) return;
  // Scales so that an input of 1 stays at 1, whatever the drive.
  const float norm = 1.0f / std::tanh(drive);
  for (float& x : data_) x = std::tanh(x * drive) * norm;
}

void Buffer::Normalize(float peak) {
  float m = 0;
  for (float x : data_) m = std::max(m, std::fabs(x));
  // Leaves a silent buffer alone instead of dividing by almost zero.
  if (m <= 1e-9f) return;
  const float k = std::clamp(peak, 0.0f, 1.0f) / m;
  for (float& x : data_) x *= k;
}

void Buffer::FadeOut(float seconds) {
  const size_t n = std::min(data_.size(), size_t(std::max(0.0f, seconds) * float(rate_)));
  const size_t from = data_.size() - n;
  // The last sample lands exactly on 0: four samples are scaled by 0.75, 0.5, 0.25 and 0.
  for (size_t i = 0; i < n; ++i) data_[from + i] *= 1.0f - float(i + 1) / float(n);
}

void Buffer::MakeLoop(float seconds) {
  // Capped at half the buffer so the head and the tail being blended don't overlap.
  const size_t n = std::min(data_.size() / 2, size_t(std::max(0.0f, seconds) * float(rate_)));
  if (n == 0) return;
  const size_t loop = data_.size() - n;
  for (size_t i = 0; i < n; ++i) {
    // The new first sample is entirely the one that followed the new last sample, so the loop
    // point is continuous. A 1.1 s buffer with a 0.1 s fade becomes a 1 s loop.
    const float w = float(i) / float(n);
    data_[i] = data_[i] * w + data_[loop + i] * (1 - w);
  }
  data_.resize(loop);
}

void Buffer::FoldTail(float loopSeconds) {
  const size_t loop = size_t(std::max(0.0f, loopSeconds) * float(rate_) + 0.5f);
  if (loop == 0 || loop >= data_.size()) return;
  // The modulo wraps tails longer than the loop: with a loop of 100, sample 250 is added to sample
  // 50.
  for (size_t i = loop; i < data_.size(); ++i) data_[(i - loop) % loop] += data_[i];
  data_.resize(loop);
}

// Works on a copy, so the buffer can still be edited afterwards. Full scale is 32767 both ways,
// and 0.5 rounds to 16384.
std::shared_ptr<AudioClip> Buffer::ToClip(std::string name) const {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->channels = 1;
  clip->sampleRate = rate_;
  clip->samples.resize(data_.size());
  for (size_t i = 0; i < data_.size(); ++i)
    clip->samples[i] = int16_t(std::lround(std::clamp(data_[i], -1.0f, 1.0f) * 32767.0f));
  return clip;
}

}  // namespace engine::synth
