#include "systems.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/display/display.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "game/frontend/player_settings.h"
#include "game/vehicle/route_driver.h"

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
  if (!engine::AddDisplaySystems(engine, display, error)) return false;
  engine.AddSystem<engine::PhysicsWorld>();
  engine::AddAudioSystem(engine, options.headless);
  return true;
}

std::string SetAutopilot(bool on) {
  auto* driver = engine::Engine::Current().FindObjectOfType<RouteDriver>();
  if (!driver) return "no vehicle to drive (the autopilot works in the gameplay scene)";
  driver->engaged = on;
  return "";
}
