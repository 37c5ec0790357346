#include "engine/display/display.h"

#include <epoxy/gl.h>
#include <SDL.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/startup_trace.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "input/sdl_input.h"
#include "render/gl_backend.h"

namespace engine {

namespace {

/// Owns the SDL window and GL context; pumps events into the input state every frame.
class Window {
 public:
  ~Window() {
    ShutdownInputDevices();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // The video subsystem stays up for the rest of the process: taking the GL driver down and
    // up again per display costs time and loses track of driver memory.
  }

  bool Open(const DisplayOptions& o, std::string& error) {
    offscreen_ = o.mode == DisplayMode::Offscreen;
    // Offscreen runs never touch a display server, whatever the environment says.
    if (offscreen_) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    {
      startup::Phase phase("video subsystem and GL library");
      {
        startup::Phase video("video subsystem");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
          error = std::string("cannot start the video subsystem: ") + SDL_GetError();
          return false;
        }
      }
      if (!offscreen_) {
        startup::Phase pads("game controllers");
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
      }
      // One extra reference keeps the GL library and its driver loaded until the process ends: a
      // second display (tests, a mode switch) does not reload the driver, and the driver's own
      // memory stays reachable instead of showing up as leaks of an unloaded module.
      startup::Phase glPhase("GL library");
      static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
      (void)glLoaded;
    }
    startup::Phase contextPhase("window and GL context");
    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    if (o.fullscreen && !offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Desktop GL 3.3 core first, then ES 3.0 (phones, some drivers).
    struct Try {
      int profile, major, minor;
      bool es;
    } tries[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    for (const Try& t : tries) {
      if (o.es && !t.es) continue;
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, t.es ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      // The 3-D image has a depth buffer of its own; the window takes only the finished picture
      // and the UI, and a depth buffer attached to it costs a software renderer work at every
      // pixel all the same.
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
      window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, o.width),
                                 std::max(1, o.height), flags);
      if (!window_) continue;
      context_ = SDL_GL_CreateContext(window_);
      if (context_) {
        es_ = t.es;
        break;
      }
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!window_ || !context_) {
      error = std::string("cannot create an OpenGL 3.3 or ES 3.0 context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(0);  // fails under some X servers; harmless
    width_ = o.width, height_ = o.height;
    if (!offscreen_) SDL_GL_GetDrawableSize(window_, &width_, &height_);
    return true;
  }

  void PumpEvents() {
    if (!render_) render_ = Engine::Current().system<RenderSystem>();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: Engine::Current().RequestQuit(); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) Resized();
          break;
        case SDL_KEYDOWN:
          if (!e.key.repeat &&
              (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            ToggleFullscreen();
          break;
        default: break;
      }
      HandleSdlInputEvent(&e);
    }
    UpdateInputDevices();
  }

  bool es() const { return es_; }
  bool offscreen() const { return offscreen_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void Swap() {
    if (!offscreen_) SDL_GL_SwapWindow(window_);
  }

 private:
  void Resized() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    if (render_) render_->SetOutputSize(width_, height_);
  }
  void ToggleFullscreen() { SetFullscreen(!fullscreen()); }

 public:
  bool fullscreen() const {
    return window_ && !offscreen_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  void SetFullscreen(bool on) {
    if (offscreen_ || !window_ || on == fullscreen()) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Resized();
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  RenderSystem* render_ = nullptr;
  bool offscreen_ = false, es_ = false;
  int width_ = 1280, height_ = 720;
};

// The open window, for the full-screen switch of the settings; null without one.
Window* g_window = nullptr;
bool g_fullscreen = false;

/// Step 1 of the frame for windowed and offscreen runs. Added before the render system, so it is
/// destroyed after it and the GL context outlives the renderer's resources.
class WindowEventSystem final : public EngineSystem {
 public:
  WindowEventSystem(std::unique_ptr<Window> w, Window** current) : window_(std::move(w)), current_(current) {}
  ~WindowEventSystem() override {
    if (*current_ == window_.get()) *current_ = nullptr;
  }
  void OnFrameBegin() override { window_->PumpEvents(); }

 private:
  std::unique_ptr<Window> window_;
  Window** current_;
};

}  // namespace

bool AddDisplaySystems(Engine& engine, const DisplayOptions& options, std::string& error) {
  RegisterRenderTypes();
  RegisterUiTypes();
  if (options.width < 1 || options.height < 1 || options.width > 16384 || options.height > 16384) {
    error = "display size " + std::to_string(options.width) + "x" + std::to_string(options.height) + " is out of range";
    return false;
  }
  if (options.mode == DisplayMode::Headless) {
    engine.AddSystem<UiSystem>();
    auto& r = engine.AddSystem<RenderSystem>(nullptr);
    r.SetOutputSize(options.width, options.height);
    return true;
  }
  auto window = std::make_unique<Window>();
  if (!window->Open(options, error)) return false;
  GlBackendOptions g;
  g.es = window->es();
  g.presentToWindow = !window->offscreen();
  Window* p = window.get();
  g.present = [p] { p->Swap(); };
  std::unique_ptr<RenderBackend> backend;
  {
    startup::Phase phase("GL renderer and its first shaders");
    backend = CreateGlBackend(g, error);
  }
  if (!backend) return false;
  int w = window->width(), h = window->height();
  g_fullscreen = options.fullscreen;
  g_window = p;
  engine.AddSystem<WindowEventSystem>(std::move(window), &g_window);
  engine.AddSystem<UiSystem>();
  auto& r = engine.AddSystem<RenderSystem>(std::move(backend));
  r.SetOutputSize(w, h);
  return true;
}

void SetFullscreen(bool on) {
  g_fullscreen = on;
  if (g_window) g_window->SetFullscreen(on);
}

bool IsFullscreen() { return g_window && !g_window->offscreen() ? g_window->fullscreen() : g_fullscreen; }

}  // namespace engine
