#include "input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// Real SDL with the offscreen video driver: a window for pointer coordinates, a virtual game
// controller for the pad, pushed events for keys and fingers.
class SdlInputTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640, kHeight = 480;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The hidden test window never has focus; SDL would drop pad input for an unfocused app.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("input", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    Pump();
  }
  void TearDown() override {
    ShutdownInputDevices();
    if (pad_) SDL_JoystickClose(pad_);
    if (padIndex_ >= 0) SDL_JoystickDetachVirtual(padIndex_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // What the platform system does each frame: pump, hand over every event, poll the devices.
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleSdlInputEvent(&e);
    UpdateInputDevices();
  }

  void AttachPad() {
    padIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(padIndex_, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(padIndex_));
    pad_ = SDL_JoystickOpen(padIndex_);
    ASSERT_NE(pad_, nullptr);
    // A virtual trigger's raw range is -32768 (released) .. 32767 (pressed).
    SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Pump();
  }
  void SetTrigger(int axis, float pressed) { SDL_JoystickSetVirtualAxis(pad_, axis, Sint16(-32768 + pressed * 65535)); }
  void Stick(float x, float y) {
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, Sint16(x * 32767));
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, Sint16(y * 32767));
    Pump();
  }

  void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = SDL_GetWindowID(window_);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  Engine engine_;  // the input state the bridge feeds
  SDL_Window* window_ = nullptr;
  SDL_Joystick* pad_ = nullptr;
  int padIndex_ = -1;
};

TEST_F(SdlInputTest, GamepadStickThroughRadialDeadZone) {
  AttachPad();
  struct Case {
    float x, y;  // raw stick, SDL's y grows downwards
    float h, v;  // axes the game reads
  };
  const float half = (0.5f - kStickDeadZone) / (1 - kStickDeadZone);
  const Case cases[] = {
      {0.5f, 0, half, 0},  {0.1f, 0, 0, 0},  // inside the dead zone
      {0.1f, -0.1f, 0, 0},                   // radial: the diagonal is inside too
      {0, -1, 0, 1},                         // pushed forward: throttle
      {-1, 0, -1, 0},      {0.3f, 0, (0.3f - kStickDeadZone) / (1 - kStickDeadZone), 0},
  };
  for (const Case& c : cases) {
    Stick(c.x, c.y);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), c.h, 2e-3f) << c.x << "," << c.y;
    EXPECT_NEAR(Input::GetAxis("Vertical"), c.v, 2e-3f) << c.x << "," << c.y;
  }
  EXPECT_EQ(Input::lastDevice(), "gamepad");

  Stick(0, 0);
  SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
  Pump();
  EXPECT_NEAR(Input::GetAxis("Vertical"), 1, 1e-3f) << "the right trigger is throttle";
  SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
  Pump();
  EXPECT_NEAR(Input::GetAxis("Vertical"), -1, 1e-3f) << "the left trigger brakes";

  SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 0);
  Pump();
  EXPECT_TRUE(Input::GetKeyUp("GamepadSouth"));
}

TEST_F(SdlInputTest, KeyboardTakesOverFromPadAndBack) {
  AttachPad();
  Stick(-1, 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&key);
  key.key.repeat = 1;  // auto-repeat is no new press
  SDL_PushEvent(&key);
  Pump();  // the stick is still held at -1: it does not win back
  EXPECT_TRUE(Input::GetKeyDown("W"));
  EXPECT_EQ(Input::lastDevice(), "keyboard");
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  Input::EndFrame();
  key.type = SDL_KEYUP;
  key.key.repeat = 0;
  SDL_PushEvent(&key);
  Pump();
  EXPECT_TRUE(Input::GetKeyUp("W"));

  SDL_JoystickDetachVirtual(padIndex_);
  padIndex_ = -1;
  Pump();  // removal zeroes the pad's axes
  Input::NoteDevice("gamepad");
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST_F(SdlInputTest, TwoFingersDownMoveAndLift) {
  PushFinger(SDL_FINGERDOWN, 101, 0.25f, 0.25f);
  PushFinger(SDL_FINGERDOWN, 202, 0.75f, 0.5f);
  Pump();
  ASSERT_EQ(Input::touches().size(), 2u);
  EXPECT_EQ(Input::lastDevice(), "touch");
  const Touch a = Input::touches()[0], b = Input::touches()[1];
  EXPECT_EQ(a.id, 0);
  EXPECT_EQ(b.id, 1);
  EXPECT_EQ(a.phase, Touch::Phase::Began);
  EXPECT_EQ(a.position, Vec2(160, 360)) << "bottom-left origin";
  EXPECT_EQ(b.position, Vec2(480, 240));

  Input::EndFrame();
  PushFinger(SDL_FINGERMOTION, 202, 0.5f, 0.5f);
  Pump();
  ASSERT_EQ(Input::touches().size(), 2u);
  EXPECT_EQ(Input::touches()[0].phase, Touch::Phase::Stationary);
  EXPECT_EQ(Input::touches()[1].phase, Touch::Phase::Moved);
  EXPECT_EQ(Input::touches()[1].position, Vec2(320, 240));

  Input::EndFrame();
  PushFinger(SDL_FINGERUP, 101, 0.3f, 0.25f);
  PushFinger(SDL_FINGERDOWN, 303, 0.1f, 0.1f);  // may not reuse id 0 while it is ending
  Pump();
  ASSERT_EQ(Input::touches().size(), 3u);
  EXPECT_EQ(Input::touches()[0].phase, Touch::Phase::Ended);
  EXPECT_EQ(Input::touches()[2].id, 2);
  Input::EndFrame();
  ASSERT_EQ(Input::touches().size(), 2u);
  EXPECT_EQ(Input::touches()[0].id, 1);

  PushFinger(SDL_FINGERDOWN, 404, 0.9f, 0.9f);    // id 0 is free again
  PushFinger(SDL_FINGERMOTION, 999, 0.5f, 0.5f);  // never went down: ignored
  Pump();
  ASSERT_EQ(Input::touches().size(), 3u);
  EXPECT_EQ(Input::touches()[2].id, 0);
}

TEST_F(SdlInputTest, MouseUsesBottomLeftOriginAndSkipsTouchMouse) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window_);
  e.motion.x = 10;
  e.motion.y = 0;
  SDL_PushEvent(&e);
  e.motion.which = SDL_TOUCH_MOUSEID;  // synthesised from a finger
  e.motion.x = 300;
  SDL_PushEvent(&e);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.windowID = e.motion.windowID;
  b.button.button = SDL_BUTTON_RIGHT;
  b.button.x = 20;
  b.button.y = kHeight - 1;
  SDL_PushEvent(&b);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseY = 2;
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&w);
  Pump();
  EXPECT_EQ(Input::mousePosition(), Vec2(20, 0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.0f) << "10 px from the motion to the click";
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), -0.2f);
}

// Held in landscape with the right side up, tipping the right edge down reads as +x.
TEST(Accelerometer, ReadingsFollowTheScreen) {
  const float G = SDL_STANDARD_GRAVITY;
  struct Case {
    float sdl[3];
    int orientation;
    Vec3 g;
  };
  const Case cases[] = {
      {{0, 0, G}, SDL_ORIENTATION_PORTRAIT, {0, 0, -1}},  // flat on a table
      {{0, 0, G}, SDL_ORIENTATION_LANDSCAPE, {0, 0, -1}},
      {{-G, 0, 0}, SDL_ORIENTATION_PORTRAIT, {1, 0, 0}},  // right edge down
      {{0, G, 0}, SDL_ORIENTATION_LANDSCAPE, {1, 0, 0}},  // landscape: the device's top is the screen's left
      {{0, -G, 0}, SDL_ORIENTATION_LANDSCAPE_FLIPPED, {1, 0, 0}},
      {{G, 0, 0}, SDL_ORIENTATION_PORTRAIT_FLIPPED, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 g = AccelerometerToScreen(c.sdl, c.orientation);
    EXPECT_NEAR(g.x, c.g.x, 1e-6f) << c.orientation;
    EXPECT_NEAR(g.y, c.g.y, 1e-6f) << c.orientation;
    EXPECT_NEAR(g.z, c.g.z, 1e-6f) << c.orientation;
  }
}

TEST(RadialDeadZone, Table) {
  struct Case {
    float x, y, ox, oy;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {0.15f, 0, 0, 0},
      {1, 0, 1, 0},
      {0, -1, 0, -1},
      {1, 1, 0.70710678f, 0.70710678f},  // the corner of a square gate is clamped to the circle
      {NAN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    StickValue s = ApplyRadialDeadZone(c.x, c.y, 0.15f);
    EXPECT_NEAR(s.x, c.ox, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(s.y, c.oy, 1e-5f) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace engine
