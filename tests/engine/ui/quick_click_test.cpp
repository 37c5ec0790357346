// A press and its release that reach SDL's queue before one frame (a quick click in a real
// window, a tap) still press the control: both events are pumped, then one frame runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/ui/ui.h"
#include "input/sdl_input.h"

using namespace engine;

namespace {

class QuickClick : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280, kHeight = 720;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("clicks", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    Pump();
    std::string err;
    DisplayOptions o;
    o.mode = DisplayMode::Headless;
    o.width = kWidth, o.height = kHeight;
    ASSERT_TRUE(AddDisplaySystems(engine, o, err)) << err;
    SceneObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* b = engine.CreateObject("Button", &canvas->transform());
    auto* r = b->AddComponent<UiRect>();
    r->anchorMin = r->anchorMax = Vec2(0);
    r->anchoredPosition = {200, 100};  // from the bottom left, in canvas units (1:1 here)
    r->size = {120, 60};
    b->AddComponent<Image>();
    button = b->AddComponent<Button>();
    button->AddListener([this] { ++clicks; });
    SceneObject* h = engine.CreateObject("Hold", &canvas->transform());
    auto* hr = h->AddComponent<UiRect>();
    hr->anchorMin = hr->anchorMax = Vec2(0);
    hr->anchoredPosition = {600, 100};
    hr->size = {120, 60};
    h->AddComponent<Image>();
    hold = h->AddComponent<HoldButton>();
    hold->onChanged = [this](bool down) { holdEdges.push_back(down); };
    engine.RunFrame();
  }
  void TearDown() override {
    ShutdownInputDevices();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleSdlInputEvent(&e);
  }
  // SDL's window pixels run from the top left; the button sits 100 px above the bottom.
  void PushButton(Uint32 type, int x, int yFromBottom) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window_);
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = kHeight - 1 - yFromBottom;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void PushFinger(Uint32 type, SDL_FingerID finger, int x, int yFromBottom) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = float(x) / kWidth;
    e.tfinger.y = 1.0f - float(yFromBottom) / kHeight;
    e.tfinger.windowID = SDL_GetWindowID(window_);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void Frame() {
    Pump();
    engine.RunFrame();
  }

  SDL_Window* window_ = nullptr;
  Engine engine;
  Button* button = nullptr;
  HoldButton* hold = nullptr;
  int clicks = 0;
  std::vector<bool> holdEdges;
};

TEST_F(QuickClick, PressAndReleaseInOneFrameClickAndPressHeldControls) {
  // Mouse: six quick clicks on the button, each press and release pumped together.
  for (int i = 0; i < 6; ++i) {
    PushButton(SDL_MOUSEBUTTONDOWN, 200, 100);
    PushButton(SDL_MOUSEBUTTONUP, 200, 100);
    Frame();
  }
  EXPECT_EQ(clicks, 6);
  // A quick click elsewhere clicks nothing.
  PushButton(SDL_MOUSEBUTTONDOWN, 900, 500);
  PushButton(SDL_MOUSEBUTTONUP, 900, 500);
  Frame();
  EXPECT_EQ(clicks, 6);
  // A quick tap on a held control is a press and a release, in that order.
  PushButton(SDL_MOUSEBUTTONDOWN, 600, 100);
  PushButton(SDL_MOUSEBUTTONUP, 600, 100);
  Frame();
  EXPECT_EQ(holdEdges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(hold->pressed());

  // Touch: a finger down and up in one frame taps the button; a slow tap still works.
  PushFinger(SDL_FINGERDOWN, 7, 200, 100);
  PushFinger(SDL_FINGERUP, 7, 200, 100);
  Frame();
  EXPECT_EQ(clicks, 7);
  PushFinger(SDL_FINGERDOWN, 8, 200, 100);
  Frame();
  PushFinger(SDL_FINGERUP, 8, 200, 100);
  Frame();
  EXPECT_EQ(clicks, 8);
  // Held across frames, then released and pressed again within one frame: two presses.
  holdEdges.clear();
  PushButton(SDL_MOUSEBUTTONDOWN, 600, 100);
  Frame();
  PushButton(SDL_MOUSEBUTTONUP, 600, 100);
  PushButton(SDL_MOUSEBUTTONDOWN, 600, 100);
  Frame();
  EXPECT_TRUE(hold->pressed());
  PushButton(SDL_MOUSEBUTTONUP, 600, 100);
  Frame();
  EXPECT_EQ(holdEdges, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
