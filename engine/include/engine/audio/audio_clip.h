#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace engine {

/// Decoded sound: 16-bit PCM, interleaved when stereo. Shared read-only between sources and the
/// mixing thread once loaded.
class AudioClip : public Asset {
 public:
  std::string name;
  int channels = 1;        // 1 or 2
  int sampleRate = 44100;  // frames per second
  std::vector<int16_t> samples;

  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  /// Seconds at pitch 1.
  float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.0f; }
  /// Largest absolute sample and root mean square, both in 0..1.
  float Peak() const;
  float Rms() const;

  /// False while the samples are still being made on a worker thread (songs, see
  /// LoadAudioClip): the clip has no frames yet, and a source asked to play it starts when it
  /// is ready.
  bool ready() const { return !pending_; }
  /// Main thread only: takes in the samples if the worker has finished (with `wait`, waits for
  /// it first). True when the clip is ready.
  bool Resolve(bool wait = false) const;

 private:
  friend std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string& error);
  std::shared_ptr<struct PendingSamples> pending_;
};

/// The loader behind Assets::Load<AudioClip>. "synth:NAME" builds one of the project's clips
/// (see synth::ClipNames); any other path is a WAV file under the assets folder. CPU only, so it
/// runs on the scene loader's thread. Songs ("synth:music_...") take a tenth of a second or more
/// and nothing waits for them: the clip comes back at once, not ready, and its samples are made
/// on a worker thread.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string& error);

/// Decodes a RIFF WAV image (any PCM or float layout SDL reads) to 16-bit at its own rate;
/// more than two channels are mixed down to stereo.
bool DecodeWav(const void* data, size_t size, AudioClip& out, std::string& error);

/// Writes a clip as a 16-bit PCM WAV image (for tools and for the decoder's tests).
std::vector<uint8_t> EncodeWav(const AudioClip& clip);

}  // namespace engine
