// The project's own sounds, each built from fixed seeds so every run makes the same bytes.
#include <cmath>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "engine/audio/synth.h"

namespace engine::synth {
namespace {

constexpr float kPi = 3.14159265f;

Envelope Percussive(float decay, float attack = 0.002f) {
  Envelope e;
  e.attack = attack;
  e.decay = decay;
  e.sustain = 0;
  e.release = decay * 4;  // lets the exponential tail die out instead of clicking off
  e.exponential = true;
  return e;
}

// A looping engine note whose firing pulse is 40 Hz at pitch 1; every partial has a whole
// number of cycles per second so the one-second loop joins cleanly, the noise is cross-faded.
std::shared_ptr<AudioClip> EngineLoop() {
  const float loop = 1.0f, fade = 0.1f;
  Buffer b(loop + fade);
  Envelope flat;
  flat.attack = 0;
  flat.release = 0;
  b.Add(Tone{Wave::Saw, 40, 0, 0, loop + fade, 0.35f, flat});
  b.Add(Tone{Wave::Square, 80, 0, 0, loop + fade, 0.18f, flat, true, 0.3f});
  b.Add(Tone{Wave::Sine, 120, 0, 0, loop + fade, 0.15f, flat});
  b.Add(Noise{NoiseColor::Brown, 0, loop + fade, 0.25f, flat, 600, 600, 0, 11});
  // One pressure pulse per firing.
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = float(i) / float(b.sampleRate());
    b.data()[i] *= 0.75f + 0.25f * std::sin(2 * kPi * 40 * t);
  }
  b.LowPass(1800);
  b.Saturate(1.5f);
  b.MakeLoop(fade);
  b.Normalize(0.8f);
  return b.ToClip("engine_loop");
}

std::shared_ptr<AudioClip> LandingThud() {
  Buffer b(0.6f);
  b.Add(Tone{Wave::Sine, 95, 38, 0, 0.08f, 0.9f, Percussive(0.12f)});
  b.Add(Noise{NoiseColor::Brown, 0, 0.08f, 0.7f, Percussive(0.08f), 400, 120, 0, 21});
  b.Add(Noise{NoiseColor::White, 0, 0.01f, 0.15f, Percussive(0.006f), 0, 0, 2000, 22});
  b.Normalize(0.9f);
  return b.ToClip("landing_thud");
}

// A wooden crate breaking: a thump, a splintering noise band, random cracks and short pings.
std::shared_ptr<AudioClip> BoxBurst() {
  Buffer b(0.8f);
  b.Add(Tone{Wave::Sine, 140, 70, 0, 0.05f, 0.7f, Percussive(0.06f)});
  b.Add(Noise{NoiseColor::White, 0, 0.15f, 0.5f, Percussive(0.12f), 4000, 1500, 500, 31});
  Random rng(32);
  for (int i = 0; i < 14; ++i) {
    const float at = rng.Range(0, 0.35f);
    b.Add(Noise{NoiseColor::White, at, rng.Range(0.004f, 0.015f), rng.Range(0.15f, 0.5f), Percussive(0.01f, 0.0005f), 0,
                0, 1500, 100u + uint32_t(i)});
  }
  for (int i = 0; i < 4; ++i)
    b.Add(Tone{Wave::Triangle, rng.Range(300, 900), 0, rng.Range(0, 0.2f), 0.02f, 0.2f, Percussive(0.04f)});
  b.Normalize(0.9f);
  return b.ToClip("box_burst");
}

// Dust thrown up by a landing: a soft, low, falling hiss.
std::shared_ptr<AudioClip> DustPuff() {
  Buffer b(0.7f);
  Envelope e = Percussive(0.2f, 0.03f);
  b.Add(Noise{NoiseColor::Brown, 0, 0.25f, 0.8f, e, 1400, 250, 60, 41});
  b.Add(Noise{NoiseColor::White, 0.01f, 0.12f, 0.12f, Percussive(0.08f, 0.02f), 2500, 600, 300, 42});
  b.Normalize(0.7f);
  return b.ToClip("dust_puff");
}

struct BoomStyle {
  const char* name;
  float seconds;
  float attack;
  float brightHz, darkHz;  // the noise body's low-pass sweep
  float crack;             // gain of the first bright crack; 0 for none
  float rumbleDecay;
  float peak;
};

// Distance darkens and softens an explosion: the far one has no crack, a slower onset and less
// high end; peaks fall with distance.
std::shared_ptr<AudioClip> Explosion(const BoomStyle& s, uint32_t seed) {
  Buffer b(s.seconds);
  b.Add(Tone{Wave::Sine, 70, 28, 0, 0.4f, 0.9f, Percussive(0.35f, s.attack)});
  b.Add(Noise{NoiseColor::Brown, 0, 0.3f, 1.0f, Percussive(0.8f, s.attack), s.brightHz, s.darkHz, 0, seed});
  if (s.crack > 0) b.Add(Noise{NoiseColor::White, 0, 0.02f, s.crack, Percussive(0.05f, 0.001f), 0, 0, 1000, seed + 1});
  b.Add(Noise{NoiseColor::Brown, 0.05f, 0.5f, 0.5f, Percussive(s.rumbleDecay, 0.05f), 200, 200, 0, seed + 2});
  b.Saturate(2.0f);
  b.FadeOut(0.6f);
  b.Normalize(s.peak);
  return b.ToClip(s.name);
}

std::shared_ptr<AudioClip> UiClick() {
  Buffer b(0.08f);
  b.Add(Tone{Wave::Sine, 1800, 1200, 0, 0.012f, 0.6f, Percussive(0.01f, 0.0005f)});
  b.Add(Noise{NoiseColor::White, 0, 0.004f, 0.3f, Percussive(0.003f, 0.0002f), 0, 0, 3000, 41});
  b.Normalize(0.7f);
  return b.ToClip("ui_click");
}

struct Song {
  const char* name;
  float bpm;
  int bars;
  std::vector<std::vector<int>> chords;  // MIDI notes of each bar's chord, cycled
  uint32_t seed;
  bool busy;  // 16th-note arpeggio and hats, four-on-the-floor kick
};

// Pads, bass, a seeded arpeggio and drums over a chord loop; the tails fold into the head so
// the loop is seamless.
std::shared_ptr<AudioClip> Music(const Song& song) {
  const float beat = 60.0f / song.bpm, bar = 4 * beat, loop = song.bars * bar;
  Random rng(song.seed);
  Buffer pads(loop + 2), bass(loop + 2), arp(loop + 2), drums(loop + 2);
  Envelope pad;
  pad.attack = 0.3f;
  pad.decay = 0.5f;
  pad.sustain = 0.7f;
  pad.release = 0.6f;
  Envelope pluck;
  pluck.attack = 0.004f;
  pluck.decay = 0.12f;
  pluck.sustain = 0.3f;
  pluck.release = 0.08f;
  const int steps = song.busy ? 16 : 8;
  const float step = bar / float(steps);
  const int hats = song.busy ? 16 : 8;
  // One arpeggio pattern for the whole song, drawn from the seed, then every random gain in the
  // order the bars use them: the four parts can then be written at the same time.
  std::vector<int> pattern(static_cast<size_t>(steps));
  for (int& p : pattern) p = int(rng.Next() % 4);
  std::vector<float> arpGain, hatGain;
  for (int i = 0; i < song.bars; ++i) {
    for (int s = 0; s < steps; ++s) arpGain.push_back(rng.Range(0.12f, 0.2f));
    for (int h = 0; h < hats; ++h) hatGain.push_back(rng.Range(0.08f, 0.18f));
  }
  auto chordOf = [&](int i) -> const std::vector<int>& { return song.chords[size_t(i) % song.chords.size()]; };
  auto writePads = [&] {
    for (int i = 0; i < song.bars; ++i)
      for (int n : chordOf(i))
        pads.Add(Tone{Wave::Triangle, NoteHz(float(n)), 0, float(i) * bar, bar - 0.1f, 0.12f, pad});
  };
  auto writeBass = [&] {
    for (int i = 0; i < song.bars; ++i)
      for (int q = 0; q < (song.busy ? 8 : 4); ++q) {
        const float at = float(i) * bar + float(q) * bar / (song.busy ? 8.0f : 4.0f);
        bass.Add(Tone{Wave::Square, NoteHz(float(chordOf(i)[0] - 24)), 0, at, beat * 0.4f, 0.35f, pluck});
      }
    bass.LowPass(700);
  };
  auto writeArp = [&] {
    for (int i = 0; i < song.bars; ++i)
      for (int s = 0; s < steps; ++s) {
        const auto& chord = chordOf(i);
        const int k = pattern[size_t(s)];
        const int note = k < 3 ? chord[size_t(k) % chord.size()] + 12 : chord[0] + 24;
        arp.Add(Tone{song.busy ? Wave::Saw : Wave::Sine, NoteHz(float(note)), 0, float(i) * bar + float(s) * step,
                     step * 0.6f, arpGain[size_t(i * steps + s)], pluck});
      }
    arp.LowPass(song.busy ? 3000 : 5000);
  };
  auto writeDrums = [&] {
    for (int i = 0; i < song.bars; ++i) {
      const float t0 = float(i) * bar;
      for (int b = 0; b < 4; ++b) {
        const float at = t0 + float(b) * beat;
        if (song.busy || b % 2 == 0) drums.Add(Tone{Wave::Sine, 120, 45, at, 0.08f, 0.8f, Percussive(0.12f)});
        if (b % 2 == 1) {
          drums.Add(Noise{NoiseColor::White, at, 0.05f, 0.4f, Percussive(0.1f), 0, 0, 1500,
                          song.seed * 131u + uint32_t(i * 4 + b)});
          drums.Add(Tone{Wave::Triangle, 190, 150, at, 0.03f, 0.3f, Percussive(0.06f)});
        }
      }
      for (int h = 0; h < hats; ++h)
        drums.Add(Noise{NoiseColor::White, t0 + float(h) * bar / float(hats), 0.01f, hatGain[size_t(i * hats + h)],
                        Percussive(0.02f, 0.0005f), 0, 0, 7000, song.seed * 977u + uint32_t(i * hats + h)});
    }
  };
  // Start-up waits for the menu's song: its parts are independent, so they share the cores.
  std::thread padThread(writePads), bassThread(writeBass), drumThread(writeDrums);
  writeArp();
  padThread.join(), bassThread.join(), drumThread.join();
  Buffer mix(loop + 2);
  mix.Mix(pads, 0, 1.0f);
  mix.Mix(bass, 0, 0.9f);
  mix.Mix(arp, 0, 0.8f);
  mix.Mix(drums, 0, 0.9f);
  mix.FoldTail(loop);
  mix.Normalize(0.8f);
  return mix.ToClip(song.name);
}

using Recipe = std::function<std::shared_ptr<AudioClip>()>;

const std::map<std::string, Recipe, std::less<>>& Recipes() {
  static const std::map<std::string, Recipe, std::less<>> recipes = {
      {"engine_loop", EngineLoop},
      {"landing_thud", LandingThud},
      {"box_burst", BoxBurst},
      {"dust_puff", DustPuff},
      {"explosion_near",
       [] {
         return Explosion({"explosion_near", 3.0f, 0.002f, 5000, 250, 0.6f, 1.2f, 0.95f}, 51);
       }},
      {"explosion_medium",
       [] {
         return Explosion({"explosion_medium", 2.6f, 0.008f, 2500, 200, 0.25f, 1.3f, 0.75f}, 61);
       }},
      {"explosion_far",
       [] {
         return Explosion({"explosion_far", 2.4f, 0.03f, 900, 120, 0, 1.5f, 0.5f}, 71);
       }},
      {"ui_click", UiClick},
      // C, A minor, F, G at 100 beats per minute: about 19 s.
      {"music_menu",
       [] {
         return Music({"music_menu", 100, 8, {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 81, false});
       }},
      // A minor, A minor, F, G at 128 beats per minute: 15 s.
      {"music_gameplay",
       [] {
         return Music({"music_gameplay", 128, 8, {{57, 60, 64}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 91, true});
       }},
  };
  return recipes;
}

}  // namespace

std::shared_ptr<AudioClip> BuildClip(std::string_view name, std::string& error) {
  auto it = Recipes().find(name);
  if (it == Recipes().end()) {
    error = "no synthesized clip named \"" + std::string(name) + "\"";
    return nullptr;
  }
  return it->second();
}

std::function<std::shared_ptr<AudioClip>()> Recipe(std::string_view name) {
  auto it = Recipes().find(name);
  return it == Recipes().end() ? nullptr : it->second;
}

const std::vector<std::string>& ClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [k, v] : Recipes()) n.push_back(k);
    return n;
  }();
  return names;
}

}  // namespace engine::synth
