/*
 * Gives the platform services their shared helpers: a queue that runs callbacks on a later frame,
 * a clock that can be fixed, and storage of strings and 64-bit numbers in preferences that are
 * written as ints. Later stamps each callback with the current frame, and DeliverCallbacks runs
 * those from earlier frames in the order they were queued. The queue and the fixed time are shared
 * by the whole process.
 */
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>

#include "engine/core/asset.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "platform/service_loop.h"

namespace platform {

namespace {
struct Queued {
  int64_t frame;
  std::function<void()> fn;
};
std::deque<Queued>& Queue() {
  static std::deque<Queued> q;
  return q;
}
int64_t g_now = 0;
}  // namespace

void Later(std::function<void()> fn) {
  if (fn) Queue().push_back({engine::Time::frameCount(), std::move(fn)});
}

void DeliverCallbacks() {
  const int64_t frame = engine::Time::frameCount();
  // Callbacks may queue more; those wait for the next frame.
  size_t n = Queue().size();
  // The queue is checked again each round because a callback may clear it.
  for (size_t i = 0; i < n && !Queue().empty(); ++i) {
    if (Queue().front().frame >= frame) break;
    // Moved out and popped before the call, so the callback can change the queue freely.
    auto fn = std::move(Queue().front().fn);
    Queue().pop_front();
    fn();
  }
}

size_t PendingCallbacks() { return Queue().size(); }
void ClearCallbacks() { Queue().clear(); }

int64_t NowSeconds() {
  if (g_now) return g_now;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
void SetNowForTests(int64_t seconds) { g_now = seconds; }

std::string DateText(int64_t seconds) {
  std::time_t t = std::time_t(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Packs four bytes to an int, lowest byte first: "hello" becomes 0x6C6C6568 under ".0", 0x6F under
// ".1" and 5 under ".len". Deleting first removes chunks that a shorter value would leave behind.
void StoreString(const engine::ScopedPrefs& prefs, const std::string& key, const std::string& value) {
  DeleteString(prefs, key);
  for (size_t i = 0; i < value.size(); i += 4) {
    uint32_t packed = 0;
    for (size_t b = 0; b < 4 && i + b < value.size(); ++b) packed |= uint32_t(uint8_t(value[i + b])) << (8 * b);
    prefs.SetInt(key + "." + std::to_string(i / 4), int(packed));
  }
  // The length goes last: a string cut short by a killed process reads as absent.
  prefs.SetInt(key + ".len", int(value.size()));
}

std::string LoadString(const engine::ScopedPrefs& prefs, const std::string& key) {
  int len = prefs.GetInt(key + ".len");
  // The limit of 65536 bytes keeps a corrupt length from causing a huge allocation.
  if (len <= 0 || len > (1 << 16)) return {};
  std::string out(size_t(len), '\0');
  for (int i = 0; i < len; i += 4) {
    uint32_t packed = uint32_t(prefs.GetInt(key + "." + std::to_string(i / 4)));
    for (int b = 0; b < 4 && i + b < len; ++b) out[size_t(i + b)] = char((packed >> (8 * b)) & 0xFF);
  }
  return out;
}

void DeleteString(const engine::ScopedPrefs& prefs, const std::string& key) {
  int len = prefs.GetInt(key + ".len");
  if (len > (1 << 16)) len = 1 << 16;
  // The length goes first, so an interrupted delete also reads as absent.
  prefs.DeleteKey(key + ".len");
  for (int i = 0; i < len; i += 4) prefs.DeleteKey(key + "." + std::to_string(i / 4));
}

void StoreInt64(const engine::ScopedPrefs& prefs, const std::string& key, int64_t value) {
  prefs.SetInt(key + ".lo", int(uint32_t(uint64_t(value) & 0xFFFFFFFFu)));
  prefs.SetInt(key + ".hi", int(uint32_t(uint64_t(value) >> 32)));
}

int64_t LoadInt64(const engine::ScopedPrefs& prefs, const std::string& key) {
  // Going through uint32_t stops a negative low half from sign-extending over the high half: -1
  // must become 0xFFFFFFFF.
  uint64_t lo = uint32_t(prefs.GetInt(key + ".lo"));
  uint64_t hi = uint32_t(prefs.GetInt(key + ".hi"));
  return int64_t((hi << 32) | lo);
}

void DeleteInt64(const engine::ScopedPrefs& prefs, const std::string& key) {
  prefs.DeleteKey(key + ".lo");
  prefs.DeleteKey(key + ".hi");
}

std::string ReadSettingsText(const std::string& name) {
  std::string text, error;
  if (!engine::Assets::ReadText("settings/" + name, text, error)) {
    engine::Log::Line("settings/" + name + ": " + error + "; defaults used");
    // An empty object lets callers parse as usual and find no settings.
    return "{}";
  }
  return text;
}

}  // namespace platform
