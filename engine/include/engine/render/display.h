#pragma once
#include <string>

namespace engine {

class Engine;

enum class DisplayMode { Headless, Offscreen, Window };

struct DisplayOptions {
  DisplayMode mode = DisplayMode::Window;
  int width = 1280, height = 720;  // window or offscreen surface, pixels
  bool fullscreen = false;
  /// Only an OpenGL ES 3.0 context (the phones' API), not desktop GL 3.3 core first.
  bool es = false;
  std::string title = "Offroad Missions";
};

/// Adds the platform (window, events) and render systems to the engine. False with a message
/// when the display cannot be opened; the engine is left without them.
bool AddDisplaySystems(Engine& engine, const DisplayOptions& options, std::string& error);

/// Registers the render components (Camera, Light, MeshRenderer, TerrainRenderer,
/// ParticleSystem, SkidStrip), static RenderSettings and Quality, and the mesh, terrain,
/// texture and material loaders.
void RegisterRenderTypes();

}  // namespace engine
