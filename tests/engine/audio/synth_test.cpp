/*
 * Builds the engine's generated sounds and checks them by measuring their samples rather than by
 * comparing with stored audio. Build shares one clip per name between tests, while Fresh makes a
 * new one, so the two together show whether a recipe repeats exactly. The last tests cover the
 * envelope curve, error messages, the asset cache, and WAV data taken through memory and through a
 * temporary assets folder.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"

namespace engine {
namespace {

std::shared_ptr<AudioClip> Fresh(const std::string& name) {
  std::string error;
  auto clip = synth::BuildClip(name, error);
  EXPECT_TRUE(clip) << name << ": " << error;
  return clip;
}

// Each recipe built once for the shape tests; the determinism test builds its own.
std::shared_ptr<AudioClip> Build(const std::string& name) {
  static std::map<std::string, std::shared_ptr<AudioClip>> cache;
  // A name asked for the first time gets a null entry, which the next line fills; a failed build
  // leaves it null, so the next call tries again. Callers share the clip and must not change its
  // samples.
  auto& c = cache[name];
  if (!c) c = Fresh(name);
  return c;
}

int MaxStep(const AudioClip& c) {
  int m = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) m = std::max(m, std::abs(c.samples[i] - c.samples[i - 1]));
  return m;
}

// Mean absolute sample-to-sample change relative to the level: higher means brighter.
double Brightness(const AudioClip& c) {
  double d = 0, a = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) {
    d += std::abs(c.samples[i] - c.samples[i - 1]);
    a += std::abs(c.samples[i]);
  }
  // The samples 0, 100, 0, 100 give 300 / 200 = 1.5, and the smoother 0, 100, 200, 300 give 300 /
  // 600 = 0.5. The floor of 1 makes a silent clip return 0 instead of dividing by zero.
  return d / std::max(1.0, a);
}

TEST(Synth, ClipsHaveTheirLengthAndLevel) {
  struct Case {
    const char* name;
    float minSeconds, maxSeconds;
    float minRms;
  };
  const Case cases[] = {
      {"engine_loop", 0.5f, 2, 0.1f},      {"landing_thud", 0.2f, 1, 0.05f},  {"box_burst", 0.3f, 1.2f, 0.05f},
      {"dust_puff", 0.3f, 1, 0.03f},       {"explosion_near", 2, 4, 0.1f},    {"explosion_medium", 1.5f, 4, 0.08f},
      {"explosion_far", 1.5f, 4, 0.05f},   {"ui_click", 0.02f, 0.15f, 0.03f}, {"music_menu", 8, 20.5f, 0.05f},
      {"music_gameplay", 8, 20.5f, 0.05f},
  };
  ASSERT_EQ(synth::ClipNames().size(), std::size(cases)) << "every recipe has a row here";
  for (const Case& c : cases) {
    auto clip = Build(c.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_GE(clip->length(), c.minSeconds) << c.name;
    EXPECT_LE(clip->length(), c.maxSeconds) << c.name;
    EXPECT_GT(clip->Peak(), 0.3f) << c.name;
    EXPECT_LT(clip->Peak(), 0.99f) << c.name << " must not clip";
    EXPECT_GT(clip->Rms(), c.minRms) << c.name;
    EXPECT_LT(clip->Rms(), 0.5f) << c.name;
  }
}

TEST(Synth, SameBytesEveryTimeAndVariantsDiffer) {
  for (const std::string& name : synth::ClipNames()) {
    auto a = Build(name), b = Fresh(name);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->samples, b->samples) << name;
  }
  EXPECT_NE(Build("explosion_near")->samples, Build("explosion_far")->samples);
  EXPECT_NE(Build("music_menu")->samples, Build("music_gameplay")->samples);
}

TEST(Synth, LoopsJoinWithoutAClickAndOneShotsEndSilent) {
  for (const char* name : {"engine_loop", "music_menu", "music_gameplay"}) {
    auto c = Build(name);
    // In a loop the last sample is followed by the first, so their difference is one more step of
    // the waveform.
    const int seam = std::abs(c->samples.front() - c->samples.back());
    EXPECT_LE(seam, MaxStep(*c)) << name << ": the loop point jumps more than any step inside";
  }
  for (const char* name :
       {"landing_thud", "box_burst", "explosion_near", "explosion_medium", "explosion_far", "ui_click"}) {
    auto c = Build(name);
    const size_t tail = 44100 / 500;  // the last 2 ms
    int m = 0;
    // 44100 / 500 is 88 samples. The start index is unsigned, so a clip must hold at least that
    // many; the shortest length allowed above, 0.02 s, has 882. The limit of 330 is about a
    // hundredth of 32768, which is -40 dB.
    for (size_t i = c->samples.size() - tail; i < c->samples.size(); ++i) m = std::max(m, std::abs(int(c->samples[i])));
    EXPECT_LT(m, 330) << name << " ends above -40 dB";
  }
}

TEST(Synth, ExplosionsGetQuieterAndDarkerWithDistance) {
  auto near = Build("explosion_near"), medium = Build("explosion_medium"), far = Build("explosion_far");
  EXPECT_GT(near->Peak(), medium->Peak());
  EXPECT_GT(medium->Peak(), far->Peak());
  EXPECT_GT(near->Rms(), far->Rms());
  EXPECT_GT(Brightness(*near), Brightness(*far));
}

// The engine note fires at 40 Hz at pitch 1 so the vehicle can pitch it by rpm: its waveform
// repeats every 1/40 s much better than at nearby periods.
TEST(Synth, EngineNoteRepeatsAtFortyHertz) {
  auto c = Build("engine_loop");
  auto correlation = [&](size_t lag) {
    double s = 0, e = 0;
    for (size_t i = 0; i + lag < c->samples.size(); ++i) {
      s += double(c->samples[i]) * c->samples[i + lag];
      e += double(c->samples[i]) * c->samples[i];
    }
    // Dividing by the energy of the unshifted samples makes an exact repeat give 1, whatever the
    // loudness. The lag must be shorter than the clip, or both sums stay 0.
    return s / e;
  };
  // The lags are cut to whole samples: 1102 for 40 Hz, against 882 for 50 Hz and 1336 for 33 Hz.
  const double at40 = correlation(44100 / 40);
  EXPECT_GT(at40, 0.6);
  EXPECT_GT(at40, correlation(44100 / 50) + 0.2);
  EXPECT_GT(at40, correlation(44100 / 33) + 0.2);
}

TEST(Synth, EnvelopeSegments) {
  synth::Envelope e;
  e.attack = 0.1f;
  e.decay = 0.2f;
  e.sustain = 0.5f;
  e.release = 0.4f;
  const float duration = 1.0f;
  struct Row {
    float t, level;
  };
  const Row rows[] = {{-0.1f, 0},   {0, 0},       {0.05f, 0.5f}, {0.1f, 1}, {0.2f, 0.75f},
                      {0.3f, 0.5f}, {0.9f, 0.5f}, {1.2f, 0.25f}, {1.4f, 0}, {5, 0}};
  // The level climbs to 1 by 0.1 s, falls to 0.5 by 0.3 s, holds until the note ends at 1 s and
  // reaches 0 at 1.4 s. At 1.2 s half the release is over, so 0.25 is left.
  for (const Row& r : rows) EXPECT_NEAR(e.Level(r.t, duration), r.level, 1e-5f) << "t=" << r.t;
  // Released during the attack: the release starts from where the attack got to.
  EXPECT_NEAR(e.Level(0.25f, 0.05f), 0.5f * (1 - 0.2f / 0.4f), 1e-5f);
}

TEST(Synth, UnknownNameAndLoaderErrors) {
  std::string error;
  EXPECT_EQ(synth::BuildClip("kazoo", error), nullptr);
  EXPECT_NE(error.find("kazoo"), std::string::npos);
  error.clear();
  EXPECT_EQ(LoadAudioClip("audio/none_such.wav", error), nullptr);
  EXPECT_NE(error.find("none_such.wav"), std::string::npos);

  RegisterAudioTypes();
  auto click = Assets::Load<AudioClip>("synth:ui_click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->path, "synth:ui_click");
  EXPECT_EQ(Assets::Load<AudioClip>("synth:ui_click"), click) << "cached";
}

TEST(AudioClipFiles, WavRoundTripAndBadData) {
  AudioClip stereo;
  stereo.channels = 2;
  stereo.sampleRate = 22050;
  // The ramp starts at -32768, climbs to 32759 and wraps once at i = 1772, so values near both
  // ends of the sample range go through the file. Two channels make the 2000 values 1000 frames,
  // hence the length expected below.
  for (int i = 0; i < 2000; ++i) stereo.samples.push_back(int16_t((i * 37) % 65536 - 32768));
  const std::vector<uint8_t> wav = EncodeWav(stereo);
  AudioClip back;
  std::string error;
  ASSERT_TRUE(DecodeWav(wav.data(), wav.size(), back, error)) << error;
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.sampleRate, 22050);
  EXPECT_EQ(back.samples, stereo.samples);
  EXPECT_NEAR(back.length(), 1000.0f / 22050.0f, 1e-6f);

  const std::vector<uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
  EXPECT_FALSE(DecodeWav(garbage.data(), garbage.size(), back, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DecodeWav(nullptr, 0, back, error));

  // A file under the assets folder, loaded by path.
  const auto dir = std::filesystem::temp_directory_path() / ("offroad_audio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "audio");
  std::ofstream(dir / "audio" / "beep.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  const std::string root = Assets::Root();
  Assets::SetRoot(dir.string());
  auto loaded = LoadAudioClip("audio/beep.wav", error);
  // Root and folder are put back before the assertion, because a failed ASSERT leaves the test at
  // once and later tests would search the wrong folder.
  Assets::SetRoot(root);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->name, "beep");
  EXPECT_EQ(loaded->samples, stereo.samples);
}

}  // namespace
}  // namespace engine
