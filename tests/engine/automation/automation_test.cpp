/*
 * Runs short text scripts against a live engine and checks the exit status, the printed lines and
 * the error lines. The fixture builds a small scene, and its Run loads a script into a new runner
 * and carries it out on the same engine. Status 0 means the script passed; 1 means an expectation
 * failed but the script went on; 2 means the script was rejected on loading or a command could not
 * be carried out, which stops it. The pointer tests also record what the input shows during each
 * frame.
 */
#include "engine/automation/automation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/test_components.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"

using namespace engine;
using namespace testing_support;

namespace {

// The registry is given the address of this variable, so it lives outside the fixture; SetUp puts
// it back to 0 because a value set by one test would otherwise reach the next.
int g_staticLevel = 0;

struct ScriptTest : ::testing::Test {
  Engine engine;
  std::vector<std::string> out, err;
  std::function<AutomationRunner::PointerSpace()> pointerSpace;
  void SetUp() override {
    RegisterTestTypes();
    StaticInfo& s = Registry::AddStatic("Selection");
    Registry::StaticField(s, "level", &g_staticLevel);
    g_staticLevel = 0;
    SceneObject* root = engine.CreateObject("Canvas");
    SceneObject* menu = engine.CreateObject("Menu", &root->transform());
    auto* r = menu->AddComponent<Recorder>();
    r->label = "menu";
    r->other = root;
    Take();
  }
  // Objects, frame count and time scale carry over from one call to the next within a test, and
  // out and err keep growing, so tests clear err between runs. A load error comes back as text and
  // is recorded here; errors met while running arrive through the second callback.
  int Run(const std::string& script) {
    AutomationRunner runner(engine);
    runner.SetOutput([&](const std::string& s) { out.push_back(s); }, [&](const std::string& s) { err.push_back(s); });
    if (pointerSpace) runner.SetPointerSpace(pointerSpace);
    std::string e;
    if (!runner.LoadText(script, e)) {
      err.push_back(e);
      return 2;
    }
    return runner.Run();
  }
};

struct SyntaxCase {
  const char* script;
  const char* error;
};

class ScriptSyntax : public ScriptTest, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(ScriptSyntax, IsCheckedBeforeAnythingRuns) {
  EXPECT_EQ(Run(GetParam().script), 2);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0], GetParam().error);
  // Some scripts have a valid "frames 1" before the bad line, so a count of 0 shows that the whole
  // text is checked first.
  EXPECT_EQ(Time::frameCount(), 0) << "nothing ran";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptSyntax,
    ::testing::Values(
        SyntaxCase{"frames 1\nfly away\n", "ERROR line 2: unknown command fly"},
        SyntaxCase{"# comment\n\nwait soon\n", "ERROR line 3: wait needs a number of seconds >= 0, got soon"},
        SyntaxCase{"wait -1", "ERROR line 1: wait needs a number of seconds >= 0, got -1"},
        SyntaxCase{"frames 2.5", "ERROR line 1: frames needs a whole number >= 0, got 2.5"},
        SyntaxCase{"key down Hyperspace", "ERROR line 1: unknown key Hyperspace"},
        SyntaxCase{"key sideways W", "ERROR line 1: usage: key down|up NAME"},
        SyntaxCase{"expect @Recorder count ~ 3", "ERROR line 1: unknown comparison ~ (use == != < <= > >=)"},
        SyntaxCase{"expect text Canvas \"unterminated", "ERROR line 1: unterminated quoted string"},
        SyntaxCase{"set pref Level lots", "ERROR line 1: a preference is a whole number or absent, got lots"},
        SyntaxCase{"call @Recorder Add one", "ERROR line 1: call takes an integer argument, got one"},
        SyntaxCase{"autopilot maybe", "ERROR line 1: usage: autopilot on|off"},
        SyntaxCase{"expect active Canvas yes", "ERROR line 1: usage: expect active TARGET true|false"},
        SyntaxCase{"pointer 10", "ERROR line 1: usage: pointer X Y"},
        SyntaxCase{"pointer 1 2 3", "ERROR line 1: usage: pointer X Y"},
        SyntaxCase{"pointer left 3",
                   "ERROR line 1: pointer needs two numbers (canvas pixels from the top left), got left"},
        SyntaxCase{"pointer 3 \"4\"",
                   "ERROR line 1: pointer needs two numbers (canvas pixels from the top left), got 4"},
        SyntaxCase{"mouse press left", "ERROR line 1: usage: mouse down|up left|right|middle"},
        SyntaxCase{"mouse down", "ERROR line 1: usage: mouse down|up left|right|middle"},
        SyntaxCase{"frames 1\nmouse up thumb", "ERROR line 2: unknown mouse button thumb (use left, right or middle)"},
        // Reproducers of runs that never ended or crashed.
        SyntaxCase{"wait 1e308", "ERROR line 1: wait takes at most 3600 seconds, got 1e308"},
        SyntaxCase{"frames 9223372036854775807", "ERROR line 1: frames takes at most 216000, got 9223372036854775807"},
        SyntaxCase{"frames 99999999999999999999999",
                   "ERROR line 1: frames takes at most 216000, got 99999999999999999999999"},
        SyntaxCase{"\v\n\f\n\r\r\n \t\v\f\r\nfly", "ERROR line 5: unknown command fly"},
        SyntaxCase{"\x01\x02zap\xff", "ERROR line 1: unknown command \\x01\\x02zap\\xff"},
        SyntaxCase{"frames 1\nexpect \"pref\" Level 3", "ERROR line 2: usage: expect TARGET FIELD OP VALUE"}));

TEST_F(ScriptTest, EchoedInputIsShortAndPrintable) {
  std::string huge(10'000'000, 'x');
  EXPECT_EQ(Run("fly" + huge), 2);
  ASSERT_EQ(err.size(), 1u);
  // The word is cut to 40 bytes, "fly" and 37 of the x's, and its full size of 3 + 10,000,000
  // bytes is added.
  EXPECT_EQ(err[0], "ERROR line 1: unknown command fly" + std::string(37, 'x') + "... (10000003 bytes)");
  err.clear();
  EXPECT_EQ(Run("frames 1\nclick \"Canvas/\x1b[2J" + huge + "\""), 2);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_LT(err[0].size(), 300u);
  EXPECT_EQ(err[0].find('\x1b'), std::string::npos) << "no raw control bytes reach the terminal";
}

TEST_F(ScriptTest, WindowsLineEndsAndOddBlanksRun) {
  // A carriage return left at the end of a line would spoil the number 2 or the text "menu", so
  // status 0 shows that they are stripped.
  EXPECT_EQ(Run("frames 2\r\n\r\r\n\v\n# note\r\n\fexpect @Recorder label == menu\r\r\n"), 0)
      << (err.empty() ? "" : err[0]);
  EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(ScriptTest, InvalidUtf8PrintsAndFailsInsteadOfAborting) {
  int status = Run(
      "print pref \xff\xfeLevel\nexpect @Recorder label == \"\xc3\x28\"\nset @Recorder label \"\xff\"\n"
      "print @Recorder label\nexpect @Recorder label == x\n");
  EXPECT_EQ(status, 1);
  ASSERT_EQ(out.size(), 2u);
  // Printed JSON has one U+FFFD, the bytes ef bf bd, in place of each bad byte, so ff fe gives
  // two.
  EXPECT_EQ(out[0], "{\"pref\":\"\xef\xbf\xbd\xef\xbf\xbdLevel\",\"value\":null}");
  EXPECT_EQ(out[1], "{\"label\":\"\xef\xbf\xbd\",\"target\":\"@Recorder\"}");
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0], "FAIL line 2: expect @Recorder label == \"\\xc3(\": got \"menu\"");
  EXPECT_EQ(err[1], "FAIL line 5: expect @Recorder label == x: got \"\\xef\\xbf\\xbd\"");
}

// The README's command list is the table's own help text.
TEST(ScriptHelp, TheReadmeListsEveryCommandOfTheTable) {
  std::ifstream in(OFFROAD_SOURCE_DIR "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  std::string help = AutomationRunner::HelpText();
  // The closing fence follows the help text directly, so that text has to end with a line break. A
  // README that cannot be opened reads as empty and fails here too.
  EXPECT_NE(readme.str().find("```\n" + help + "```"), std::string::npos) << "README needs:\n" << help;
}

// What the input looked like during each frame's updates.
struct InputSample {
  Vec2 position, axes;
  bool right, rightDown, rightUp, left;
};

struct PointerScript : ScriptTest {
  std::vector<InputSample> frames;
  void SetUp() override {
    // The base SetUp comes first because it creates the Recorder that is looked up next.
    ScriptTest::SetUp();
    engine.FindObjectOfType<Recorder>()->onUpdate = [this] {
      frames.push_back({Input::mousePosition(),
                        {Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")},
                        Input::GetMouseButton(1),
                        Input::GetMouseButtonDown(1),
                        Input::GetMouseButtonUp(1),
                        Input::GetMouseButton(0)});
    };
  }
};

TEST_F(PointerScript, MovesAndButtonsShowInTheNextFrame) {
  ASSERT_EQ(Run("pointer 100 100\n"
                "frames 1\n"
                "pointer 150 80\n"  // 50 right, 20 up
                "mouse down right\n"
                "frames 2\n"
                "mouse up right\n"
                "mouse down left\n"
                "frames 1\n"),
            0);
  ASSERT_EQ(frames.size(), 4u);
  // Canvas pixels from the top left of a 1280x720 screen; Input counts from the bottom left.
  EXPECT_EQ(frames[0].position, Vec2(100, 620));
  EXPECT_EQ(frames[0].axes, Vec2(0, 0)) << "the first placement is no movement";
  EXPECT_FALSE(frames[0].right);
  EXPECT_EQ(frames[1].position, Vec2(150, 640));
  EXPECT_FLOAT_EQ(frames[1].axes.x, 5);  // 0.1 per pixel
  EXPECT_FLOAT_EQ(frames[1].axes.y, 2);
  EXPECT_TRUE(frames[1].right && frames[1].rightDown);
  EXPECT_EQ(frames[2].axes, Vec2(0, 0)) << "a move counts in one frame only";
  EXPECT_TRUE(frames[2].right && !frames[2].rightDown);
  // Both button commands came before the same frame, so the release and the new press show
  // together.
  EXPECT_TRUE(!frames[3].right && frames[3].rightUp && frames[3].left);
}

TEST_F(PointerScript, CanvasPixelsScaleToTheWindow) {
  pointerSpace = [] { return AutomationRunner::PointerSpace{{1920, 1080}, 1.5f}; };
  ASSERT_EQ(Run("pointer 0 0\npointer 640 360\nframes 1\npointer 1280 720\nframes 1\n"), 0);
  ASSERT_EQ(frames.size(), 2u);
  // 640 * 1.5 is 960 from the left, and 360 * 1.5 is 540 from the top, which in a window 1080 high
  // is also 540 from the bottom. Both pointer commands precede the first frame, so the move away
  // from the first placement counts in it.
  EXPECT_EQ(frames[0].position, Vec2(960, 540));
  EXPECT_FLOAT_EQ(frames[0].axes.x, 96);  // 960 window pixels right of the first placement
  EXPECT_FLOAT_EQ(frames[0].axes.y, -54);
  EXPECT_EQ(frames[1].position, Vec2(1920, 0));
}

TEST_F(ScriptTest, ExpectationsPassFailAndReportTheLine) {
  int status = Run(
      "call @Recorder Add 3\n"
      "expect @Recorder count == 3\n"
      "expect Canvas/Menu count >= 2\n"
      "expect @Recorder label == \"menu\"\n"
      "expect @Recorder count == 4\n"
      "expect active Canvas/Menu true\n"
      "expect active Canvas false\n"
      "expect @Recorder.other name == \"Canvas\"\n");
  EXPECT_EQ(status, 1);
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0], "FAIL line 5: expect @Recorder count == 4: got 3");
  EXPECT_EQ(err[1], "FAIL line 7: expect active Canvas false: got true");
}

TEST_F(ScriptTest, CommandThatCannotBeCarriedOutStopsTheRun) {
  int status = Run("call @Recorder Bump\ncall @Recorder Vanish\ncall @Recorder Bump\n");
  EXPECT_EQ(status, 2);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0], "ERROR line 2: Recorder has no operation Vanish");
  // The first Bump had already run when Vanish stopped the script, and the third line was not
  // reached. Operation names are therefore looked up at run time and not on loading.
  EXPECT_EQ(engine.FindObjectOfType<Recorder>()->count, 1);
  err.clear();
  EXPECT_EQ(Run("click Canvas/Nowhere"), 2);
  EXPECT_EQ(err[0], "ERROR line 1: click Canvas/Nowhere refused: no object Canvas/Nowhere");
  err.clear();
  EXPECT_EQ(Run("click Canvas/Menu"), 2);
  EXPECT_EQ(err[0], "ERROR line 1: click Canvas/Menu refused: it is not a control");
  err.clear();
  EXPECT_EQ(Run("screenshot shot.png"), 2);
  EXPECT_EQ(err[0], "ERROR line 1: screenshot: no renderer");
  err.clear();
  EXPECT_EQ(Run("autopilot on"), 2);
  EXPECT_EQ(err[0], "ERROR line 1: no autopilot yet");
}

TEST_F(ScriptTest, WaitAdvancesGameTimeFrameByFrame) {
  EXPECT_EQ(Run("wait 1\n"), 0);
  EXPECT_EQ(Time::frameCount(), 60);
  Time::SetTimeScale(0.2f);
  EXPECT_EQ(Run("wait 1\nframes 3\n"), 0);
  // At a scale of 0.2 one second of game time takes five times as many frames, 60 / 0.2 = 300,
  // while "frames 3" counts frames whatever the scale.
  EXPECT_EQ(Time::frameCount(), 60 + 300 + 3);
}

TEST_F(ScriptTest, StaticsPrefsAndPrint) {
  int status = Run(
      "set static Selection level 4\n"
      "expect static Selection level == 4\n"
      "set pref Level 3\n"
      "expect pref Level 3\n"
      "print pref Level\n"
      "set pref Level absent\n"
      "expect pref Level absent\n"
      "print pref Level\n"
      "set @Recorder label \"new name\"\n"
      "print @Recorder label\n"
      "set @Recorder other 5\n");
  EXPECT_EQ(g_staticLevel, 4);
  EXPECT_EQ(status, 2);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], R"({"pref":"Level","value":3})");
  EXPECT_EQ(out[1], R"({"pref":"Level","value":null})");
  EXPECT_EQ(out[2], R"({"label":"new name","target":"@Recorder"})");
  // The field holds a reference to an object, so the last command ends the run with status 2; the
  // three lines printed before it stay.
  EXPECT_EQ(err.back(), "ERROR line 11: field other is not a plain value");
}

}  // namespace
