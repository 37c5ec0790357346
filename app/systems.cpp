#include "systems.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/display/display.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/core/startup_trace.h"
#include "engine/render/render_system.h"
#include "game/frontend/player_settings.h"
#include "game/vehicle/route_driver.h"

namespace {

// With the start-up trace on, marks the end of the first frames of every scene, each waited for
// until the renderer has finished drawing it (the driver may still be drawing when the frame is
// handed over).
class FrameTrace final : public engine::EngineSystem {
 public:
  explicit FrameTrace(engine::Engine& e) : engine_(e) {}
  void OnFrameEnd() override {
    if (!engine::startup::Enabled()) return;
    const engine::Scene& s = engine_.activeScene();
    if (s.buildIndex != scene_) scene_ = s.buildIndex, frames_ = 0;
    if (++frames_ > kTracedFrames) return;
    if (auto* r = engine_.system<engine::RenderSystem>()) r->Finish();
    engine::startup::Mark("frame " + std::to_string(frames_) + " of scene " + std::to_string(scene_) + " (" + s.name +
                          ") drawn");
  }

 private:
  static constexpr int kTracedFrames = 3;
  engine::Engine& engine_;
  int scene_ = -1, frames_ = 0;
};

}  // namespace

bool AddSystems(engine::Engine& engine, const Options& options, std::string& error) {
  engine::DisplayOptions display;
  display.mode = options.headless    ? engine::DisplayMode::Headless
                 : options.offscreen ? engine::DisplayMode::Offscreen
                                     : engine::DisplayMode::Window;
  display.width = options.width;
  display.height = options.height;
  // A window at the given size unless asked for full screen, by flag or by the saved setting.
  bool saved = engine::Prefs::HasKey(playersettings::kFullScreen) &&
               engine::Prefs::GetInt(playersettings::kFullScreen) == 1;
  display.fullscreen = display.mode == engine::DisplayMode::Window &&
                       (options.fullscreen || (saved && !options.windowed && !options.sizeGiven));
  playersettings::devTools = options.dev;
  // Platform events come first in the frame, so the display goes in before everything else.
  {
    engine::startup::Phase phase("display and renderer");
    if (!engine::AddDisplaySystems(engine, display, error)) return false;
  }
  {
    engine::startup::Phase phase("physics world");
    engine.AddSystem<engine::PhysicsWorld>();
  }
  {
    engine::startup::Phase phase("audio device");
    engine::AddAudioSystem(engine, options.headless);
  }
  engine.AddSystem<FrameTrace>(engine);
  return true;
}

std::string SetAutopilot(bool on) {
  auto* driver = engine::Engine::Current().FindObjectOfType<RouteDriver>();
  if (!driver) return "no vehicle to drive (the autopilot works in the gameplay scene)";
  driver->engaged = on;
  return "";
}
