/*
 * Runs the audio system against SDL's dummy and disk drivers, and against a driver name that does
 * not exist, to check playback with a real mixing thread and the fallback without a device. Each
 * test picks its driver through the environment before it adds the audio system, because the
 * choice is made when the device is opened. The environment guards are declared before the engine,
 * so they are destroyed after it and the old values return only once the engine is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied into a string at once, because the pointer from getenv may not survive the setenv
    // that follows.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was not set before is removed again, not left as an empty string.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// With no attack or release the tone keeps one level across loops, which the disk test needs when
// it compares the measured level with 0.5 / sqrt(2).
std::shared_ptr<AudioClip> LoopTone() {
  synth::Buffer b(0.5f);
  synth::Envelope flat;
  flat.attack = 0;
  flat.release = 0;
  b.Add(synth::Tone{synth::Wave::Sine, 440, 0, 0, 0.5f, 0.5f, flat});
  return b.ToClip("tone");
}

AudioSource* MakeSource(Engine& e, std::shared_ptr<AudioClip> clip) {
  SceneObject* o = e.CreateObject("Source");
  auto* s = e.AddComponent<AudioSource>(*o);
  s->clip = std::move(clip);
  s->loop = true;
  return s;
}

TEST(AudioDevice, DummyDriverPlaysStopsAndGrowsChannels) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  RegisterAudioTypes();
  Engine e;
  AudioSystem& audio = AddAudioSystem(e, false);
  ASSERT_TRUE(audio.hasDevice());
  EXPECT_EQ(audio.driver(), "dummy");
  AudioSource* s = MakeSource(e, LoopTone());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->pitch = 1.7f;  // retuned while the mixing thread runs
  e.RunFrame();
  EXPECT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());

  const int before = audio.mixerChannels();
  // Four more one-shots than the initial channels, so the mixer has to grow whatever that constant
  // is. The voice count then shows that none was dropped, and a single Stop must end them all.
  for (int i = 0; i < AudioSystem::kInitialChannels + 4; ++i) s->PlayOneShot(s->clip);
  EXPECT_EQ(audio.voiceCount(), size_t(AudioSystem::kInitialChannels + 4));
  EXPECT_GT(audio.mixerChannels(), before) << "channels are added when all are busy";
  s->Stop();
  EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST(AudioDevice, NoDeviceFallsBackToTheNullBackend) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  Engine e;
  Log::SetCapture(true);
  AudioSystem& audio = AddAudioSystem(e, false);
  const std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_FALSE(audio.hasDevice());
  // rfind with position 0 matches only at the start, so this is a prefix test; the reason in the
  // brackets may vary. The next check wants exactly one line of log.
  EXPECT_EQ(log.rfind("Audio: no sound device (", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  AudioSource* s = MakeSource(e, LoopTone());
  s->loop = false;
  s->Play();
  // The clip lasts 0.5 s, or 30 frames at 1/60 s, so after 31 it must have ended.
  for (int i = 0; i < 31; ++i) e.RunFrame();
  EXPECT_FALSE(s->isPlaying()) << "the null backend still keeps time";
}

// The disk driver writes what was mixed to a file (stereo 16-bit); the test reads it back and
// hears the tone while it plays and silence once it is stopped. It waits on the mixing thread,
// which the disk driver runs far faster than real time.
// A song still being made holds no channel; stopped before it is ready it simply goes, and once
// it is ready the source plays it.
TEST(AudioDevice, ASongGoesOnAChannelWhenReady) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  RegisterAudioTypes();
  Engine e;
  AudioSystem& audio = AddAudioSystem(e, false);
  ASSERT_TRUE(audio.hasDevice());
  std::string error;
  auto song = LoadAudioClip("synth:music_gameplay", error);
  ASSERT_TRUE(song) << error;
  AudioSource* s = MakeSource(e, song);
  s->Play();
  // The song counts as a voice from Play on, even if its samples are not made yet, so Stop has
  // something to remove in either state.
  EXPECT_EQ(audio.voiceCount(), 1u);
  s->Stop();
  EXPECT_EQ(audio.voiceCount(), 0u);
  s->Play();
  // Makes the samples available before the next frame, so the checks after it do not depend on how
  // fast the song is made.
  ASSERT_TRUE(song->Resolve(true));
  EXPECT_GT(song->frames(), 0u);
  e.RunFrame();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(audio.voiceCount(), 1u);
  s->Stop();
  EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST(AudioDevice, DiskDriverCapturesTheMix) {
  const auto file = std::filesystem::temp_directory_path() / ("offroad_mix_" + std::to_string(::getpid()) + ".raw");
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv out("SDL_DISKAUDIOFILE", file.string());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
  // Skipped after each change, since sound mixed before Play or Stop may still reach the file
  // after its size was read.
  constexpr uintmax_t kMargin = 32 * 1024;  // device buffers and stdio buffering
  constexpr uintmax_t kWindow = 64 * 1024;
  auto size = [&] {
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(file, ec);
    // A file that does not exist yet counts as empty, so waiting can begin before the driver has
    // created it.
    return ec ? 0 : n;
  };
  auto waitFor = [&](uintmax_t bytes) {
    // The limit turns a stalled mixing thread into a failed test instead of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (size() < bytes) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };

  uintmax_t playedAt = 0, stoppedAt = 0;
  {
    RegisterAudioTypes();
    Engine e;
    AudioSystem& audio = AddAudioSystem(e, false);
    ASSERT_TRUE(audio.hasDevice());
    ASSERT_EQ(audio.driver(), "disk");
    // At least 96 KiB of silence is written before Play, so the first 64 KiB window read below
    // cannot contain the tone.
    ASSERT_TRUE(waitFor(kMargin + kWindow));
    AudioSource* s = MakeSource(e, LoopTone());
    playedAt = size();
    s->Play();
    ASSERT_TRUE(waitFor(playedAt + kMargin + kWindow));
    s->Stop();
    stoppedAt = size();
    // Waits for a full window of silence after the margin, so the last measurement has data to
    // read.
    ASSERT_TRUE(waitFor(stoppedAt + kMargin + kWindow));
  }  // closes the device

  // Read only after the scope above has closed the device, when buffered output has been written
  // out.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  // Root mean square of one window, scaled so that full range is 1. The window of 65536 bytes
  // holds 32768 samples of 16 bits, both channels together. The caller must make sure that from +
  // kWindow lies within the data.
  auto rms = [&](uintmax_t from) {
    double sum = 0;
    const auto* p = reinterpret_cast<const int16_t*>(bytes.data() + from);
    const size_t n = kWindow / 2;
    for (size_t i = 0; i < n; ++i) sum += double(p[i]) * p[i];
    return std::sqrt(sum / double(n)) / 32768.0;
  };
  ASSERT_GE(bytes.size(), stoppedAt + kMargin + kWindow);
  EXPECT_EQ(rms(0), 0) << "silent before anything plays";
  // A sine with amplitude 0.5 has an RMS of about 0.354; the silent windows around it must be
  // exactly 0.
  EXPECT_NEAR(rms(playedAt + kMargin), 0.5 / std::sqrt(2.0), 0.02) << "the tone, at its own level";
  EXPECT_EQ(rms(stoppedAt + kMargin), 0) << "silent after Stop";
}

}  // namespace
}  // namespace engine
