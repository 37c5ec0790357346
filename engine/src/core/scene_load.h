#pragma once
// Scene loading: a worker thread reads, parses and prepares; the main thread builds the objects.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/engine_impl.h"

namespace engine {

/// Reads, parses and prepares one scene file into a description.
bool ReadSceneDesc(const std::string& path, std::shared_ptr<ObjectTreeDesc>& out, std::string& error,
                   const std::function<void(float)>& progress = {}, const std::function<void()>& step = {},
                   int threads = 1, const std::atomic<bool>* stop = nullptr);

class AsyncSceneLoad : public SceneLoadOperation {
 public:
  /// `lockstep`: with a fixed frame time the worker does one piece of work per frame, so runs
  /// are repeatable; otherwise it runs freely.
  AsyncSceneLoad(int buildIndex, std::string path, bool lockstep);
  ~AsyncSceneLoad() override;

  float progress() const override { return progress_.load(); }
  bool done() const override { return done_.load(); }
  bool failed() const override { return failed_.load(); }

  /// End of frame, main thread: let the worker do its next piece (lockstep) and wait for it.
  void Advance();
  bool ReadyToCommit() const { return finished_.load(); }
  /// Builds the scene on the main thread (or reports the failure).
  void Commit(Engine& engine);
  /// The same, waiting for the worker first; false with the message on failure.
  bool CommitNow(Engine& engine, std::string* error);
  void Abandon();
  /// Dropped for a later request: the work stops and the operation reports done and failed.
  void Cancel();
  int buildIndex() const { return buildIndex_; }

 private:
  void Work();
  void Step();  // worker: wait for permission to do the next piece

  int buildIndex_;
  std::string path_;
  bool lockstep_;
  std::atomic<float> progress_{0};
  std::atomic<bool> done_{false}, failed_{false}, finished_{false}, abandoned_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  long granted_ = 0, completed_ = 0;
  std::shared_ptr<ObjectTreeDesc> desc_;
  std::string error_;
  std::thread worker_;
};

}  // namespace engine
