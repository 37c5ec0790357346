#pragma once
#include <string>

namespace engine {

class Engine;

enum class DisplayMode { Headless, Offscreen, Window };

struct DisplayOptions {
  DisplayMode mode = DisplayMode::Window;
  int width = 1280, height = 720;  // window or offscreen surface, pixels
  bool fullscreen = false;
  std::string title = "Offroad Missions";
};

/// Adds the display (window or offscreen surface, events) and render systems to the engine.
/// False with a message when the display cannot be opened; the engine is left without them.
bool AddDisplaySystems(Engine& engine, const DisplayOptions& options, std::string& error);

}  // namespace engine
