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

/// Full screen on or off for the open window; headless and offscreen runs only remember it.
void SetFullscreen(bool on);
/// Whether the window is full screen (the remembered value without a window).
bool IsFullscreen();

}  // namespace engine
