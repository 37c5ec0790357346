/*
 * Feeds key, mouse, pad, touch and tilt input into the static Input interface and checks what a
 * game reads back. Input's functions are static but work on the state of an Engine, so the fixture
 * creates one before a test body runs. Presses, releases, mouse movement and scroll last until
 * Input::EndFrame(), while the keyboard axes need engine.RunFrame() to advance their ramp. Several
 * tests build on state left by their earlier steps, so the order of the calls matters.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  Engine engine;  // the input state under test is this engine's, fresh for every test
};

// The down and up flags are set as soon as a key is injected and last until EndFrame(), while the
// held state lasts until the release is injected.
TEST_F(InputTest, KeyEdgesLastOneFrame) {
  Input::InjectKey("W", true);
  EXPECT_TRUE(Input::GetKey("W"));
  EXPECT_TRUE(Input::GetKeyDown("w")) << "names are case-insensitive";
  EXPECT_FALSE(Input::GetKeyUp("W"));
  Input::EndFrame();
  EXPECT_TRUE(Input::GetKey("W"));
  EXPECT_FALSE(Input::GetKeyDown("W"));

  Input::InjectKey("W", true);  // a repeat is no new press
  EXPECT_FALSE(Input::GetKeyDown("W"));
  Input::InjectKey("W", false);
  EXPECT_FALSE(Input::GetKey("W"));
  EXPECT_TRUE(Input::GetKeyUp("W"));
  Input::EndFrame();
  EXPECT_FALSE(Input::GetKeyUp("W"));

  // A tap inside one frame shows both edges but is not held.
  Input::InjectKey("Space", true);
  Input::InjectKey("Space", false);
  EXPECT_TRUE(Input::GetKeyDown("Space"));
  EXPECT_TRUE(Input::GetKeyUp("Space"));
  EXPECT_FALSE(Input::GetKey("Space"));
}

TEST_F(InputTest, KeyNames) {
  for (const char* k : {"W",         "A",        "S",      "D",      "Up",  "Down",      "Left", "Right",       "Space",
                        "LeftShift", "LeftCtrl", "Return", "Escape", "Tab", "Backspace", "C",    "P",           "N",
                        "R",         "M",        "F1",     "F12",    "0",   "9",         "Z",    "GamepadSouth"})
    EXPECT_TRUE(IsKnownKeyName(k)) << k;
  // A name has to match as a whole: "Spacebar" starts with the accepted "Space" and is still
  // refused.
  for (const char* k : {"", "F13", "Shift", "10", "Spacebar", "AVeryLongNameThatIsNoKeyAtAll"})
    EXPECT_FALSE(IsKnownKeyName(k)) << k;
}

TEST_F(InputTest, UnknownNamesLogOnceAndReadEmpty) {
  Log::SetCapture(true);
  EXPECT_FALSE(Input::GetKey("Hyper"));
  EXPECT_FALSE(Input::GetKey("Hyper"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0);
  EXPECT_FALSE(Input::GetButton("Honk"));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FALSE(Input::GetMouseButtonDown(-1));
  // Reading "Hyper" has already logged it, yet injecting it logs again: the once-only rule does
  // not span reads and injections.
  Input::InjectKey("Hyper", true);
  Input::InjectMouseButton(9, true);
  const std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  // The whole text is compared, so order and number of messages both count: eight calls give seven
  // lines, because the second GetKey("Hyper") adds none.
  EXPECT_EQ(log,
            "Input: unknown key \"Hyper\"\n"
            "Input: unknown axis \"Throttle\"\n"
            "Input: unknown button \"Honk\"\n"
            "Input: unknown mouse button \"7\"\n"
            "Input: unknown mouse button \"-1\"\n"
            "Input: unknown key \"Hyper\"\n"
            "Input: mouse button 9 out of range\n");
}

TEST_F(InputTest, ButtonsMapKeysPadAndMouse) {
  struct Case {
    const char* button;
    const char* key;  // nullptr: the mouse button below
    int mouse;
  };
  const Case cases[] = {{"Jump", "Space", -1},
                        {"Jump", "GamepadSouth", -1},
                        {"Fire1", "LeftCtrl", -1},
                        {"Fire1", nullptr, 0},
                        {"Fire2", nullptr, 1}};
  for (const Case& c : cases) {
    // A new Engine per row starts with no input held. With shared state, Space from the first row
    // would still hold Jump down when the second row expects it up.
    Engine fresh;
    EXPECT_FALSE(Input::GetButton(c.button));
    if (c.key) Input::InjectKey(c.key, true);
    else Input::InjectMouseButton(c.mouse, true);
    EXPECT_TRUE(Input::GetButton(c.button)) << c.button << " " << (c.key ? c.key : "mouse");
    EXPECT_TRUE(Input::GetButtonDown(c.button));
    Input::EndFrame();
    EXPECT_TRUE(Input::GetButton(c.button));
    EXPECT_FALSE(Input::GetButtonDown(c.button));
  }
  Input::InjectKey("W", true);
  EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST_F(InputTest, MouseDeltaAndScrollArePerFrame) {
  Input::InjectMouseMove({100, 50});
  EXPECT_EQ(Input::mousePosition(), Vec2(100, 50));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "the first position is no movement";
  Input::EndFrame();
  // Moves within a frame add up and are scaled by 0.1: x goes 100, 110, 120, so 20 px read as 2.0,
  // and y falls from 50 to 40, which reads as -1.0.
  Input::InjectMouseMove({110, 45});
  Input::InjectMouseMove({120, 40});
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);   // 20 px
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);  // 10 px down
  Input::InjectScroll(1);
  // Scroll steps add up in the same way: (1 + 2) * 0.1 = 0.3.
  Input::InjectScroll(2);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.3f);
  Input::InjectMouseButton(1, true);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // Ending the frame clears the movement, the scroll and the press edge, but the held button and
  // the pointer position stay.
  Input::EndFrame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::mousePosition(), Vec2(120, 40));
  Input::InjectMouseButton(1, false);
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
}

// The keyboard axes ramp at 3 per second of unscaled time; the engine's fixed frame is 1/60 s.
TEST_F(InputTest, KeyboardAxesRampAndOverridesWin) {
  // One frame moves a keyboard axis by 3 / 60 = 0.05, which gives the expected values below: 10
  // frames make 0.5.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  };
  Input::InjectKey("D", true);
  frames(10);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f);
  // Another 20 frames would reach 1.5, so this also checks the stop at 1.
  frames(20);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  // Reversing snaps through zero and ramps the other way.
  Input::InjectKey("D", false);
  Input::InjectKey("Left", true);
  // The old value of 1 is dropped at once, so five frames give 0 - 5 * 0.05 = -0.25 and not 0.75.
  frames(5);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.25f, 1e-4f);
  Input::InjectKey("Left", false);
  // With no key held the axis returns to zero at the same rate: -0.25 + 3 * 0.05 = -0.1.
  frames(3);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.1f, 1e-4f);
  // Two frames would be enough to get to 0; the rest check that it does not run past it.
  frames(10);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  // Both directions held cancel.
  Input::InjectKey("W", true);
  Input::InjectKey("S", true);
  frames(10);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);

  // Overrides hold over keys and pad, across frames, until cleared.
  Input::InjectKey("S", false);
  Input::SetAxisOverride("Vertical", -0.4f);
  Input::SetDeviceAxis("Vertical", 0.9f);
  frames(30);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -0.4f);
  // An override makes an otherwise undefined axis name readable, and its value is not limited to
  // the range -1 to 1.
  Input::SetAxisOverride("Custom", 2.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Custom"), 2.5f);
  // W is still held here, so the keyboard would pull towards 1; the pad's 0.9 shows which device
  // is being read.
  Input::ClearAxisOverride("Vertical");
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.9f) << "the pad moved last";
  // A NaN override reads as 0; it neither reaches the game nor falls through to the pad's 0.9.
  Input::SetAxisOverride("Vertical", NAN);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(InputTest, LastDeviceWins) {
  Input::InjectKey("D", true);
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  EXPECT_EQ(Input::lastDevice(), "keyboard");
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);

  Input::SetDeviceAxis("Horizontal", -0.6f);  // the stick moves: the pad takes over
  EXPECT_EQ(Input::lastDevice(), "gamepad");
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f);

  Input::InjectKey("A", true);  // a key press takes it back
  EXPECT_EQ(Input::lastDevice(), "keyboard");
  // The stick flips between -0.6 and -0.62, and a change of 0.02 must not count as a move. At 0.05
  // a frame, 25 frames are also enough for the axis to fall from 1 to 0.
  for (int i = 0; i < 25; ++i) {
    Input::SetDeviceAxis("Horizontal", -0.6f);   // a stick held still every frame does not fight
    Input::SetDeviceAxis("Horizontal", -0.62f);  // nor does a little drift
    engine.RunFrame();
  }
  EXPECT_EQ(Input::lastDevice(), "keyboard");
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0) << "A and D cancel";

  // From -0.62 to 0.3 is a real move, so the pad takes over again.
  Input::SetDeviceAxis("Horizontal", 0.3f);
  EXPECT_EQ(Input::lastDevice(), "gamepad");
  // Pad buttons come in through InjectKey() too, but their names keep the device at "gamepad"
  // instead of switching to "keyboard".
  Input::InjectKey("GamepadSouth", true);
  EXPECT_EQ(Input::lastDevice(), "gamepad");
  Input::SetTouches({Touch{0, {10, 10}, Touch::Phase::Began}});
  EXPECT_EQ(Input::lastDevice(), "touch");
  // The stick was left at 0.3, but its value does not reach the axis while touch is the last
  // device.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  Input::NoteDevice("joystick");  // not a device: ignored
  EXPECT_EQ(Input::lastDevice(), "touch");
}

// The expected vectors have length 1: x = 0.7 * h, z = 0.7 * v, and y is the negative rest. For h
// = 1, v = 0 that is y = -sqrt(1 - 0.49) = -0.71414.
TEST_F(InputTest, AccelerationEmulatedFromAxesUnlessInjected) {
  struct Case {
    float h, v;
    Vec3 g;
  };
  // A phone held upright: no key, no tilt; steering tilts x, throttle tilts z.
  const Case cases[] = {
      {0, 0, {0, -1, 0}},
      {1, 0, {0.7f, -0.71414f, 0}},
      {-0.6f, 0, {-0.42f, -0.90752f, 0}},
      {0, 0.6f, {0, -0.90752f, 0.42f}},
      {1, 1, {0.7f, -0.14142f, 0.7f}},
  };
  for (const Case& c : cases) {
    // Overrides take effect at once, so no frames have to run for a ramp.
    Input::SetAxisOverride("Horizontal", c.h);
    Input::SetAxisOverride("Vertical", c.v);
    const Vec3 g = Input::acceleration();
    EXPECT_NEAR(g.x, c.g.x, 1e-5f) << c.h << "," << c.v;
    EXPECT_NEAR(g.y, c.g.y, 1e-5f) << c.h << "," << c.v;
    EXPECT_NEAR(g.z, c.g.z, 1e-5f) << c.h << "," << c.v;
  }
  Input::SetAcceleration({0.2f, -0.1f, -0.97f});
  EXPECT_EQ(Input::acceleration(), Vec3(0.2f, -0.1f, -0.97f));
  Input::ClearAcceleration();
  // Emulation resumes from the overrides of the last row, where v = 1 gives z = 0.7.
  EXPECT_NEAR(Input::acceleration().z, 0.7f, 1e-6f);
}

TEST_F(InputTest, TouchesAndEndFrame) {
  Input::SetTouches({Touch{0, {10, 20}, Touch::Phase::Began}, Touch{1, {30, 40}, Touch::Phase::Ended}});
  ASSERT_EQ(Input::touches().size(), 2u);
  // The ended touch is dropped and the one that began turns Stationary, as no new position came in
  // for it.
  Input::EndFrame();
  ASSERT_EQ(Input::touches().size(), 1u) << "ended touches leave after their frame";
  EXPECT_EQ(Input::touches()[0].id, 0);
  EXPECT_EQ(Input::touches()[0].phase, Touch::Phase::Stationary);
}

TEST_F(InputTest, BoundKeysActAsTheKeyTheGameReads) {
  ASSERT_TRUE(Input::BindKey("LeftShift", "K"));
  Input::InjectKey("K", true);
  EXPECT_TRUE(Input::GetKey("LeftShift"));
  // A bound key stands in for its target and no longer acts as itself.
  EXPECT_FALSE(Input::GetKey("K"));
  EXPECT_EQ(Input::keyPressedThisFrame(), "K") << "the rebinding screen sees the physical key";
  // Rebinding while held: the release still lets go of what the press drove.
  ASSERT_TRUE(Input::BindKey("C", "K"));
  // K was pressed as LeftShift, so its release must go there although K now means C; otherwise
  // LeftShift would stay held. The new binding applies from the next press.
  Input::InjectKey("K", false);
  EXPECT_FALSE(Input::GetKey("LeftShift"));
  EXPECT_FALSE(Input::GetKey("C"));
  Input::EndFrame();
  EXPECT_EQ(Input::keyPressedThisFrame(), "");
  Input::InjectKey("K", true);
  EXPECT_TRUE(Input::GetKey("C"));
  Input::InjectKey("K", false);
  // The throttle axis follows a bound key too.
  ASSERT_TRUE(Input::BindKey("W", "I"));
  Input::InjectKey("I", true);
  EXPECT_TRUE(Input::GetKey("W"));
  Input::InjectKey("I", false);
  EXPECT_FALSE(Input::BindKey("W", "NoSuchKey"));
  Input::ClearKeyBindings();
  Input::InjectKey("K", true);
  EXPECT_TRUE(Input::GetKey("K"));
}

TEST_F(InputTest, ASwitchedOffGamepadIsIgnoredAndLetsGoOfWhatItHeld) {
  Input::InjectKey("GamepadSouth", true);
  Input::SetDeviceAxis("Horizontal", 0.8f);
  ASSERT_TRUE(Input::GetButton("Jump"));
  // Switching off has to release the held button itself, because a later release from the pad
  // would be ignored and Jump would stay down.
  Input::SetGamepadEnabled(false);
  EXPECT_FALSE(Input::GetButton("Jump")) << "released when switched off";
  EXPECT_EQ(Input::lastDevice(), "keyboard");
  Input::InjectKey("GamepadSouth", true);
  // Input sent while the pad is off has no effect: the axis stays at 0 even though 1 is set.
  Input::SetDeviceAxis("Horizontal", 1);
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  Input::SetGamepadEnabled(true);
  Input::InjectKey("GamepadSouth", true);
  EXPECT_TRUE(Input::GetButton("Jump"));
}

}  // namespace
}  // namespace engine
