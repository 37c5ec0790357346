// The settings files under assets/settings: the first byte picks the file, the rest is its text.
// Each loader must refuse or accept it without crashing, and a second load must still work.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/application.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/render_settings.h"
#include "game/frontend/links.h"
#include "game/register.h"
#include "game/services/ads_manager.h"
#include "platform/ad_mediation.h"
#include "platform/game_services.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"

namespace fs = std::filesystem;

namespace {
// The order is tied to the switch below: an index here is the case number there.
const char* const kFiles[] = {"quality.json", "layers.json", "ads.json", "services.json", "links.json"};
constexpr int kFileCount = 5;

// Builds the scratch directory on the first call and returns the same path afterwards. The process
// id in its name keeps fuzzers running side by side from overwriting each other's files.
std::string Root() {
  static std::string root = [] {
    engine::Log::SetQuiet(true);
    engine::Log::SetCapture(true);
    fs::path dir = fs::temp_directory_path() / ("offroad_fuzz_settings_" + std::to_string(getpid()));
    fs::create_directories(dir / "settings");
    return dir.string();
  }();
  return root;
}

// These services are shared instances that outlive one input, so they are reset before a case uses
// them.
void ResetServices() {
  platform::AdMediation::Instance().Reset();
  platform::GameServices::Instance().Reset();
  platform::LocalNotifications::Instance().Reset();
  platform::RatingPrompt::Instance().Reset();
  platform::ClearCallbacks();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The selector byte is required; an input of just that byte yields an empty settings file.
  if (size < 1) return 0;
  std::string root = Root();
  // A first byte of 7 gives 7 % 5 = 2, which picks ads.json.
  const char* name = kFiles[data[0] % kFileCount];
  {
    // The stream's scope ends before any loader runs, which flushes and closes the file.
    // Truncating removes the tail of a longer earlier input.
    std::ofstream out(fs::path(root) / "settings" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  engine::Assets::SetRoot(root);
  std::string error;
  switch (data[0] % kFileCount) {
    case 0:
      // A refusal must come with an error that starts with the file's path.
      if (!engine::Quality::Load(error) && error.rfind("settings/quality.json", 0) != 0) __builtin_trap();
      // The level must index the list even after a refused file, as current() is read next.
      if (engine::Quality::level() < 0 || engine::Quality::level() >= int(engine::Quality::levels().size()))
        __builtin_trap();
      (void)engine::Quality::current();
      break;
    case 1: engine::Layers::Load(error); break;
    case 2:
      ResetServices();
      platform::AdMediation::Instance().Initialize();
      (void)platform::AdMediation::Instance().InterstitialList();
      break;
    case 3: {
      ResetServices();
      (void)platform::GameServices::Instance().Achievements();
      {
        // The engine lives in its own scope, so it is destroyed before the services are reset
        // again.
        engine::Engine e;
        RegisterAllTypes();
        e.CreateObject("AdsManager")->AddComponent<AdsManager>();
        e.RunFrame();
        for (const auto& n : platform::LocalNotifications::Instance().Pending())
          if (n.delaySeconds < 0) __builtin_trap();
      }
      ResetServices();
      break;
    }
    case 4:
      // Whatever the file holds, only web and store addresses without control bytes reach the opener.
      links::Reload();
      engine::Application::SetOpenRecorder([](const std::string& a) {
        if (a.rfind("https://", 0) != 0 && a.rfind("http://", 0) != 0 && a.rfind("market://", 0) != 0) __builtin_trap();
        // Plain char may be signed: without the cast, a byte such as 0xC3 would compare as
        // negative and trap.
        for (char c : a)
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
      });
      for (auto key : {links::kMore, links::kRateUs, links::kPrivacy, links::kCrossPromo1, links::kCrossPromo2})
        (void)links::Open(key);
      // The recorder is static state and would otherwise stay installed for later inputs.
      engine::Application::SetOpenRecorder(nullptr);
      break;
  }
  engine::Log::TakeCaptured();
  return 0;
}
