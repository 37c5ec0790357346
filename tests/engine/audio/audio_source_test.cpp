/*
 * Checks the behaviour of audio sources on the null backend, where no sound device is needed and
 * play positions advance with the engine's fixed frames, so times and gains can be compared with
 * exact figures. The fixture builds an engine, an audio system and a half-second clip for each
 * test; a test then makes sources, runs a number of frames and reads the source or its voice
 * gains. Gains are read after at least one frame has run, and voices are addressed by number,
 * starting from 1 in the order they were started. The listener's volumes and pause flag are
 * static, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// A 0.5 s tone: 22050 frames, 735 frames per fixed 1/60 s frame.
std::shared_ptr<AudioClip> HalfSecondTone() {
  synth::Buffer b(0.5f);
  b.Add(synth::Tone{synth::Wave::Sine, 440, 0, 0, 0.49f, 0.5f});
  return b.ToClip("tone");
}

// The null backend: play positions follow the engine's fixed frame time.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAudioTypes();
    // The second argument asks for the null backend even on a machine that has a sound device.
    audio_ = &AddAudioSystem(engine_, true);
    clip_ = HalfSecondTone();
  }
  // Leaves the source on an active object without playing it; the clip is assigned only after the
  // component has been added.
  AudioSource* MakeSource(const std::string& name, Vec3 position = Vec3(0)) {
    SceneObject* o = engine_.CreateObject(name);
    o->transform().SetPosition(position);
    auto* s = engine_.AddComponent<AudioSource>(*o);
    s->clip = clip_;
    return s;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.RunFrame();
  }

  Engine engine_;
  AudioSystem* audio_ = nullptr;
  std::shared_ptr<AudioClip> clip_;
};

// A song is made on a worker; a source that plays it before it is ready starts when it is. Without
// a device it keeps time meanwhile and waits for the song after half a second, so a run is the
// same as with a song made in advance, and the song is the same samples as one made at once.
TEST_F(AudioSourceTest, ASongStillBeingMadePlaysWhenReadyAndKeepsTime) {
  std::string error;
  auto song = LoadAudioClip("synth:music_menu", error);
  ASSERT_TRUE(song) << error;
  // Built at once by the same synthesizer, as the yardstick for both the samples and the timing of
  // the song made on a worker.
  auto reference = synth::BuildClip("music_menu", error);
  ASSERT_TRUE(reference) << error;
  AudioSource* early = MakeSource("Early");
  early->clip = song;
  early->loop = true;
  AudioSource* made = MakeSource("Made");
  made->clip = reference;
  made->loop = true;
  early->Play();
  made->Play();
  EXPECT_TRUE(early->isPlaying());
  // 90 frames are 1.5 s, well past the half second after which the backend waits for the song, so
  // it is certain to be ready here.
  Frames(90);
  EXPECT_TRUE(song->ready());
  EXPECT_EQ(song->samples, reference->samples);
  EXPECT_EQ(song->sampleRate, reference->sampleRate);
  EXPECT_EQ(song->channels, reference->channels);
  EXPECT_TRUE(early->isPlaying());
  // Equal positions show that the time spent making the song was neither lost nor counted twice.
  EXPECT_DOUBLE_EQ(early->time(), made->time());
  EXPECT_NEAR(early->time(), 1.5f, 1e-3f);

  // An unknown song gives null at once, with its name in the error text.
  EXPECT_EQ(LoadAudioClip("synth:music_nope", error), nullptr);
  EXPECT_NE(error.find("music_nope"), std::string::npos);
}

TEST_F(AudioSourceTest, NullBackendPlaysForTheClipLength) {
  EXPECT_FALSE(audio_->hasDevice());
  EXPECT_EQ(audio_->driver(), "null");
  AudioSource* s = MakeSource("Horn");
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  // The clip ends at frame 30 (30 x 735 = 22050), so the test looks one frame before and one after
  // and does not depend on how the boundary itself is treated.
  Frames(29);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 29 / 60.0f, 1e-3f);
  Frames(2);
  EXPECT_FALSE(s->isPlaying()) << "a 0.5 s clip is over after 31 frames";
  EXPECT_EQ(audio_->voiceCount(), 0u);

  // Game time scaling does not slow sound down.
  Time::SetTimeScale(0.1f);
  s->Play();
  Frames(31);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, LoopPauseStopAndPitch) {
  AudioSource* s = MakeSource("Engine");
  s->loop = true;
  s->Play();
  Frames(100);
  EXPECT_TRUE(s->isPlaying());
  // 100 frames are 1.667 s; less three passes of 0.5 s, the position is 0.167 s.
  EXPECT_NEAR(s->time(), 100 / 60.0f - 1.5f, 1e-3f) << "wrapped three times";

  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  const float at = s->time();
  // The position must hold while paused and go on from the same place after UnPause, not from
  // where it would have been.
  Frames(10);
  EXPECT_FLOAT_EQ(s->time(), at);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  Frames(1);
  EXPECT_NEAR(s->time(), at + 1 / 60.0f, 1e-4f);

  s->Play();  // restarts from the beginning
  EXPECT_FLOAT_EQ(s->time(), 0);
  Frames(20);
  // Clearing loop does not cut the sound: 20 + 9 frames are still inside the pass, and two more
  // take it past frame 30.
  s->loop = false;  // the running loop plays out to its end
  Frames(9);
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio_->voiceCount(), 0u);

  s->loop = false;
  s->pitch = 2;
  s->Play();
  // At pitch 2 the clip lasts 0.25 s, or 15 frames, so frames 14 and 16 lie on either side of the
  // end.
  Frames(14);
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_FALSE(s->isPlaying()) << "twice the pitch, half the time";
}

TEST_F(AudioSourceTest, OneShotsLayerAndRunOut) {
  AudioSource* s = MakeSource("Crate");
  s->volume = 0.8f;
  s->loop = true;
  s->Play();
  s->PlayOneShot(clip_, 0.5f);
  s->PlayOneShot(clip_, 0.5f);
  EXPECT_EQ(audio_->voiceCount(), 3u);
  Frames(1);
  float l = 0, r = 0;
  // The main voice is the first one started; one-shots scale the source volume.
  ASSERT_TRUE(audio_->VoiceGains(2, l, r));
  EXPECT_FLOAT_EQ(l, 0.4f);
  EXPECT_FLOAT_EQ(r, 0.4f);
  // With the frame already run this makes 32, past the 30 that a one-shot lasts.
  Frames(31);
  EXPECT_EQ(audio_->voiceCount(), 1u) << "the one-shots ended, the loop goes on";
  EXPECT_TRUE(s->isPlaying());
  // A null clip is ignored and must not disturb the loop that is playing.
  s->PlayOneShot(nullptr, 1);
  EXPECT_EQ(audio_->voiceCount(), 1u);
}

TEST_F(AudioSourceTest, PlayOnAwakeAndLifecycleStop) {
  SceneObject* o = engine_.CreateObject("Music");
  // The object is inactive while the clip and loop are set, so that enabling it starts a source
  // that is already complete.
  o->SetActive(false);
  auto* s = engine_.AddComponent<AudioSource>(*o);
  s->clip = clip_;
  s->loop = true;
  EXPECT_FALSE(s->isPlaying());
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying()) << "playOnAwake starts on enable";
  s->PlayOneShot(clip_);
  s->SetEnabled(false);
  EXPECT_EQ(audio_->voiceCount(), 0u) << "disabling silences the source and its one-shots";
  Log::SetCapture(true);
  s->Play();
  s->PlayOneShot(clip_);
  // Both calls must be refused with a log line naming the object, and TakeCaptured compares the
  // whole text, so an extra line would fail too.
  EXPECT_EQ(Log::TakeCaptured(),
            "Audio: Play on the disabled source \"Music\" is ignored\n"
            "Audio: PlayOneShot on the disabled source \"Music\" is ignored\n");
  Log::SetCapture(false);
  EXPECT_EQ(audio_->voiceCount(), 0u);
  // Enabling again starts the sound anew through playOnAwake, although the Play made while
  // disabled was ignored.
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  Destroy(o);
  // The voice is checked after one frame, which gives the destruction time to take effect.
  Frames(1);
  EXPECT_EQ(audio_->voiceCount(), 0u);
}

TEST_F(AudioSourceTest, VolumeFieldIsLiveForAutomation) {
  const TypeInfo* t = Registry::Find("AudioSource");
  ASSERT_NE(t, nullptr);
  // Scripts reach these fields by name, so renaming one in the registry fails here.
  for (const char* f : {"clip", "volume", "pitch", "loop", "playOnAwake", "spatialBlend", "minDistance", "maxDistance",
                        "rolloffMode", "isPlaying"})
    EXPECT_NE(t->field(f), nullptr) << f;
  ASSERT_NE(t->operation("Play"), nullptr);
  AudioSource* s = MakeSource("backGroundMusic");
  s->loop = true;
  t->operation("Play")->call(*s, 0);
  std::string error;
  // Set through the registry while the source plays; the gain read after the next frame shows that
  // the change reaches the running voice.
  ASSERT_TRUE(t->field("volume")->set(*s, Value(0.4), error)) << error;
  EXPECT_NEAR(t->field("volume")->get(*s).asNumber(), 0.4, 1e-6);
  EXPECT_TRUE(t->field("isPlaying")->get(*s).asBool());
  Frames(1);
  float l = 0, r = 0;
  ASSERT_TRUE(audio_->VoiceGains(1, l, r));
  EXPECT_FLOAT_EQ(l, 0.4f);

  const StaticInfo* listener = Registry::FindStatic("AudioListener");
  ASSERT_NE(listener, nullptr);
  ASSERT_TRUE(listener->field("volume")->set(Value(0.5), error)) << error;
  Frames(1);
  ASSERT_TRUE(audio_->VoiceGains(1, l, r));
  // Source volume 0.4 times master 0.5 gives 0.2.
  EXPECT_FLOAT_EQ(l, 0.2f) << "the master volume scales every source";
  ASSERT_TRUE(listener->field("pause")->set(Value(true), error));
  const float at = s->time();
  Frames(5);
  EXPECT_FLOAT_EQ(s->time(), at) << "a paused listener holds every source";
  AudioListener::pause = false;
  AudioListener::volume = 1;
}

TEST_F(AudioSourceTest, MusicAndEffectsFollowTheirOwnGroupVolumes) {
  AudioSource* music = MakeSource("Music");
  music->music = true;
  music->loop = true;
  music->Play();
  AudioSource* engineNote = MakeSource("Engine");
  engineNote->loop = true;
  engineNote->Play();
  AudioListener::volume = 0.5f;
  AudioListener::musicVolume = 0.4f;
  AudioListener::effectsVolume = 0.0f;
  Frames(1);
  float l = 0, r = 0;
  ASSERT_TRUE(audio_->VoiceGains(1, l, r));
  // Master 0.5 times music 0.4 gives 0.2. The other source is not marked as music, so it takes the
  // effects volume, and 0.5 times 0 is silence.
  EXPECT_FLOAT_EQ(l, 0.2f) << "master x music";
  ASSERT_TRUE(audio_->VoiceGains(2, l, r));
  EXPECT_FLOAT_EQ(l, 0.0f) << "effects silenced, music plays on";
  AudioListener::volume = AudioListener::musicVolume = AudioListener::effectsVolume = 1;
}

TEST_F(AudioSourceTest, MissingClipLogsAndStaysSilent) {
  AudioSource* s = MakeSource("Empty");
  s->clip = nullptr;
  Log::SetCapture(true);
  // A source without a clip is reported in the log instead of failing, and it does not count as
  // playing.
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Log::TakeCaptured(), "Audio: \"Empty\" has no playable clip\n");
  Log::SetCapture(false);
}

TEST(AudioDistance, GainNeverRisesWithDistance) {
  for (auto mode : {AudioSource::Rolloff::Linear, AudioSource::Rolloff::Logarithmic}) {
    // Starts above the highest possible gain, so that the first comparison passes.
    float last = 2;
    // Runs on past the maximum distance of 500, so the stretch where the gain no longer changes is
    // covered too.
    for (float d = 0; d <= 700; d += 0.5f) {
      const float g = DistanceGain(mode, d, 2, 500);
      EXPECT_LE(g, last) << "d=" << d;
      EXPECT_GE(g, 0);
      last = g;
    }
    EXPECT_FLOAT_EQ(DistanceGain(mode, 1, 2, 500), 1) << "full volume inside minDistance";
  }
  EXPECT_FLOAT_EQ(DistanceGain(AudioSource::Rolloff::Linear, 500, 2, 500), 0);
  // Halfway between 2 and 500: 1 - (251 - 2) / 498 = 0.5.
  EXPECT_FLOAT_EQ(DistanceGain(AudioSource::Rolloff::Linear, 251, 2, 500), 0.5f);
  // Logarithmic gain is the minimum distance over the distance, here 2 / 8. Beyond the maximum it
  // stays at 2 / 500 and does not reach zero, unlike the linear mode.
  EXPECT_FLOAT_EQ(DistanceGain(AudioSource::Rolloff::Logarithmic, 8, 2, 500), 0.25f);
  EXPECT_FLOAT_EQ(DistanceGain(AudioSource::Rolloff::Logarithmic, 1000, 2, 500), 2.0f / 500);
  // A distance that is not a number gives silence, so it cannot spread into the mix.
  EXPECT_FLOAT_EQ(DistanceGain(AudioSource::Rolloff::Linear, NAN, 2, 500), 0);
  // With the maximum raised to 5, distance 3 lies inside the minimum and gets full volume.
  EXPECT_FLOAT_EQ(DistanceGain(AudioSource::Rolloff::Linear, 3, 5, 1), 1) << "max below min is min";
}

TEST_F(AudioSourceTest, PositionedSourcesFadeAndPanAroundTheListener) {
  SceneObject* cam = engine_.CreateObject("Main Camera");
  engine_.AddComponent<AudioListener>(*cam);
  AudioSource* s = MakeSource("Explosion", {5, 0, 0});
  // Looping keeps the voice alive through all the frames below.
  s->loop = true;
  s->spatialBlend = 1;
  s->minDistance = 1;
  s->maxDistance = 100;
  s->rolloffMode = AudioSource::Rolloff::Linear;
  s->Play();
  float lastRight = 2;
  for (float x : {5.0f, 20.0f, 60.0f, 99.0f}) {
    s->transform().SetPosition({x, 0, 0});
    Frames(1);
    float l = 0, r = 0;
    ASSERT_TRUE(audio_->VoiceGains(1, l, r));
    EXPECT_LT(r, lastRight) << "x=" << x;
    EXPECT_LT(l, r) << "to the right of the listener";
    // Linear fade over the 99 units between 1 and 100: at x = 5 the right side gets about 0.96, at
    // x = 99 about 0.01. The nearer ear carries the full distance gain and panning lowers only the
    // other.
    EXPECT_NEAR(r, 1 - (x - 1) / 99, 1e-4f);
    lastRight = r;
  }
  // Turned round, the listener hears it on the left.
  cam->transform().SetRotation(EulerDegrees({0, 180, 0}));
  Frames(1);
  float l = 0, r = 0;
  ASSERT_TRUE(audio_->VoiceGains(1, l, r));
  EXPECT_GT(l, r);
  // A flat (2-D) source ignores position.
  s->spatialBlend = 0;
  Frames(1);
  ASSERT_TRUE(audio_->VoiceGains(1, l, r));
  EXPECT_FLOAT_EQ(l, 1);
  EXPECT_FLOAT_EQ(r, 1);
}

}  // namespace
}  // namespace engine
