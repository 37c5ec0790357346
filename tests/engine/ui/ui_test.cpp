/*
 * Drives UI controls with injected mouse and touch input in a headless engine and checks which
 * callbacks run, how often and in what order. Input is injected first and takes effect in the
 * RunFrame that follows, so a press and its release are usually given a frame each. Callbacks are
 * watched in two ways: bindings that reach ClickRecorder by name, and plain listeners. The last
 * two tests need no frame; they read canvas scale and rectangle layout straight from the
 * components.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"

using namespace engine;

namespace {

// Records the operations that bindings call.
class ClickRecorder : public Component {
 public:
  // These strings are what Bind puts into a binding's method, so a rename here has to be made in
  // the tests too.
  static void Reflect(TypeBuilder<ClickRecorder>& t) {
    t.operation("Hit", &ClickRecorder::Hit).operation("Value", &ClickRecorder::Value);
  }
  int hits = 0;
  std::vector<int> values;
  void Hit() { ++hits; }
  void Value(int v) { values.push_back(v); }
};

// Sets up a 1280x720 headless display with one canvas, where canvas units equal screen pixels, and
// a recorder outside the canvas for bindings to call.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test but the registry outlives them, so a static initialiser registers
    // the type once per process.
    static bool registered = [] {
      Registry::Add<ClickRecorder>("ClickRecorder");
      return true;
    }();
    (void)registered;
    std::string err;
    DisplayOptions o;
    o.mode = DisplayMode::Headless;
    o.width = 1280, o.height = 720;
    ASSERT_TRUE(AddDisplaySystems(engine, o, err)) << err;
    canvasObj = engine.CreateObject("Canvas");
    canvas = canvasObj->AddComponent<Canvas>();
    recorder = engine.CreateObject("Recorder")->AddComponent<ClickRecorder>();
  }

  // A control with a rectangle centred at `center` (canvas units) of `size`.
  template <class T>
  T* Control(const char* name, Vec2 center, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject(name, &(parent ? parent : canvasObj)->transform());
    auto* r = o->AddComponent<UiRect>();
    // Anchoring to the bottom left corner makes anchoredPosition count from there, the same origin
    // the injected pointer positions use.
    r->anchorMin = r->anchorMax = Vec2(0);
    r->anchoredPosition = center;
    r->size = size;
    // The image is what shows a button's state, as its tint, and an image alone is enough to stop
    // the pointer, as the panel test shows.
    o->AddComponent<Image>();
    return o->AddComponent<T>();
  }

  // Without arg the method receives the event's own value, as the slider test relies on; with arg
  // it receives that fixed number.
  Binding Bind(const char* method, std::optional<int> arg = {}) {
    Binding b;
    b.target = &recorder->object();
    b.component = "ClickRecorder";
    b.method = method;
    b.arg = arg;
    return b;
  }

  // Press and release fall into separate frames, so the control goes through its held state before
  // the click.
  void MouseClick(Vec2 screen) {
    Input::InjectMouseMove(screen);
    Input::InjectMouseButton(0, true);
    engine.RunFrame();
    Input::InjectMouseButton(0, false);
    engine.RunFrame();
  }

  Engine engine;
  SceneObject* canvasObj = nullptr;
  Canvas* canvas = nullptr;
  ClickRecorder* recorder = nullptr;
};

TEST_F(UiTest, ClickReachesBindingOnlyWhileInteractableAndVisible) {
  auto* b = Control<Button>("Play", {200, 100}, {100, 50});
  b->onClick.push_back(Bind("Hit"));
  int listener = 0;
  b->AddListener([&] { ++listener; });
  engine.RunFrame();

  MouseClick({200, 100});
  EXPECT_EQ(recorder->hits, 1);
  EXPECT_EQ(listener, 1);

  MouseClick({400, 400});  // outside the button
  EXPECT_EQ(recorder->hits, 1);

  // From here on the hit count must stay at 1 while the button is refused for three reasons in
  // turn: not interactable, its object inactive, its canvas disabled.
  b->interactable = false;
  EXPECT_EQ(b->RefusalReason(), "not interactable");
  MouseClick({200, 100});
  EXPECT_EQ(recorder->hits, 1);

  b->interactable = true;
  b->object().SetActive(false);
  EXPECT_EQ(b->RefusalReason(), "hidden");
  MouseClick({200, 100});
  EXPECT_EQ(recorder->hits, 1);

  b->object().SetActive(true);
  // The button's own object is active again; the disabled canvas alone hides it.
  canvas->SetEnabled(false);
  EXPECT_EQ(b->RefusalReason(), "hidden");
  MouseClick({200, 100});
  EXPECT_EQ(recorder->hits, 1);

  canvas->SetEnabled(true);
  EXPECT_EQ(b->RefusalReason(), "");
  // Clicks through code instead of the pointer. Going from 1 to exactly 2 also shows that the
  // refused clicks were dropped and not kept for later.
  b->ScriptClick();
  EXPECT_EQ(recorder->hits, 2);
}

TEST_F(UiTest, PressThenReleaseOutsideDoesNotClickAndDimmedTintShows) {
  auto* b = Control<Button>("Play", {200, 100}, {100, 50});
  b->onClick.push_back(Bind("Hit"));
  engine.RunFrame();
  Input::InjectMouseMove({200, 100});
  Input::InjectMouseButton(0, true);
  engine.RunFrame();
  EXPECT_TRUE(b->held());
  EXPECT_EQ(b->GetComponent<Image>()->tint, b->pressedColor);
  // The pointer leaves and lets go within the same frame, so the place of the release decides: the
  // press on the button does not count as a click.
  Input::InjectMouseMove({600, 600});
  Input::InjectMouseButton(0, false);
  engine.RunFrame();
  EXPECT_EQ(recorder->hits, 0);
  b->interactable = false;
  // The tint follows interactable when a frame runs, not at the assignment.
  engine.RunFrame();
  EXPECT_EQ(b->GetComponent<Image>()->tint, b->disabledColor);
}

TEST_F(UiTest, TopMostControlWinsAndPanelsBlock) {
  // Below spans x 150 to 250 and Above 170 to 270, so 210 hits both and 160 hits just the lower
  // one.
  auto* below = Control<Button>("Below", {200, 100}, {100, 50});
  auto* above = Control<Button>("Above", {220, 100}, {100, 50});
  below->onClick.push_back(Bind("Hit"));
  int aboveClicks = 0;
  above->AddListener([&] { ++aboveClicks; });
  engine.RunFrame();
  MouseClick({210, 100});  // overlap: the later sibling is drawn on top
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(recorder->hits, 0);
  MouseClick({160, 100});  // only the lower one
  EXPECT_EQ(recorder->hits, 1);

  // A plain panel drawn over the buttons swallows the pointer.
  SceneObject* panel = engine.CreateObject("Panel", &canvasObj->transform());
  auto* r = panel->AddComponent<UiRect>();
  r->anchorMin = r->anchorMax = Vec2(0);
  r->anchoredPosition = {200, 100};
  r->size = {400, 200};
  panel->AddComponent<Image>();
  // The panel covers x 0 to 400 and y 0 to 200 and was created last, so it lies on top of the spot
  // that reached the lower button a moment ago.
  MouseClick({160, 100});
  EXPECT_EQ(recorder->hits, 1);
}

TEST_F(UiTest, SliderListenersRunOnChangeOnly) {
  auto* s = Control<Slider>("Volume", {640, 360}, {200, 20});
  s->minValue = 0, s->maxValue = 10, s->wholeNumbers = true;
  s->onValueChanged.push_back(Bind("Value"));
  std::vector<float> seen;
  s->AddListener([&](float v) { seen.push_back(v); });
  engine.RunFrame();

  s->SetValue(4);
  s->SetValue(4);     // unchanged
  s->SetValue(4.2f);  // rounds to 4: unchanged
  s->SetValue(99);    // clamps to 10
  s->SetValue(10);
  // Moves the value without telling listeners or bindings, so 2 must be missing from both lists
  // below. It also makes the later press at the right end a real change, from 2 to 10.
  s->SetValueSilently(2);
  EXPECT_EQ(seen, (std::vector<float>{4, 10}));
  EXPECT_EQ(recorder->values, (std::vector<int>{4, 10}));
  EXPECT_FLOAT_EQ(s->value(), 2);

  // Dragging: the slider spans x 540..740 on a 1280x720 screen (scale 1).
  Input::InjectMouseMove({740, 360});
  Input::InjectMouseButton(0, true);
  engine.RunFrame();
  // 590 is a quarter of the way along the track: (590 - 540) / 200 * 10 = 2.5, which whole numbers
  // turn into 3.
  Input::InjectMouseMove({590, 360});
  engine.RunFrame();
  Input::InjectMouseMove({590, 360});
  engine.RunFrame();  // same spot: no new value
  Input::InjectMouseButton(0, false);
  engine.RunFrame();
  EXPECT_EQ(seen, (std::vector<float>{4, 10, 10, 3}));  // 2 -> 10 on press, 10 -> 3 (2.5 rounds up) on drag
}

TEST_F(UiTest, TwoTouchesHoldTwoControls) {
  auto* gas = Control<HoldButton>("Gas", {1100, 100}, {120, 120});
  auto* brake = Control<HoldButton>("Brake", {180, 100}, {120, 120});
  // Four different arguments let one list show both which control fired and in what order.
  gas->onPress.push_back(Bind("Value", 1));
  gas->onRelease.push_back(Bind("Value", 2));
  brake->onPress.push_back(Bind("Value", 3));
  brake->onRelease.push_back(Bind("Value", 4));
  engine.RunFrame();

  Input::SetTouches({{1, {1100, 100}, Touch::Phase::Began}, {2, {180, 100}, Touch::Phase::Began}});
  engine.RunFrame();
  EXPECT_TRUE(gas->pressed());
  EXPECT_TRUE(brake->pressed());

  // One finger lifts while the other rests. Releasing the first control must not disturb the
  // second, which belongs to another touch id.
  Input::SetTouches({{1, {1100, 100}, Touch::Phase::Ended}, {2, {180, 100}, Touch::Phase::Stationary}});
  engine.RunFrame();
  EXPECT_FALSE(gas->pressed());
  EXPECT_TRUE(brake->pressed());

  // Hiding a held control lets go of it.
  brake->object().SetActive(false);
  // The second finger was never reported as lifted. The release comes from the control being
  // hidden, and it still runs the onRelease binding, the 4 at the end of the list.
  engine.RunFrame();
  EXPECT_FALSE(brake->pressed());
  EXPECT_EQ(recorder->values, (std::vector<int>{1, 3, 2, 4}));
}

TEST(CanvasScale, FitsPhonesAndTablets) {
  Engine engine;
  Canvas* c = engine.CreateObject("Canvas")->AddComponent<Canvas>();
  // A match of 0 follows the width and 1 the height, against a reference of 1280x720: 2400 / 1280
  // = 1.875 and 1080 / 720 = 1.5. Between them the two ratios are blended as a geometric mean:
  // 640x1440 gives 0.5 and 2, whose blend at 0.5 is 1, where a plain average would give 1.25.
  struct Row {
    int w, h;
    float match, scale;
  } rows[] = {
      {1280, 720, 0.5f, 1.0f},    {2560, 1440, 0.5f, 2.0f}, {2400, 1080, 1.0f, 1.5f},
      {2400, 1080, 0.0f, 1.875f}, {1024, 768, 0.0f, 0.8f},  {640, 1440, 0.5f, 1.0f},
  };
  for (const Row& r : rows) {
    Canvas::SetScreenSize(r.w, r.h);
    c->matchWidthOrHeight = r.match;
    EXPECT_NEAR(c->scaleFactor(), r.scale, 1e-4f) << r.w << "x" << r.h << " match " << r.match;
    // Canvas units times scale must give back the screen's width, whatever the match.
    EXPECT_NEAR(c->size().x * c->scaleFactor(), float(r.w), 1e-2f);
  }
  // The screen size is static and would carry over into the next test.
  Canvas::SetScreenSize(1280, 720);
}

TEST(UiRectLayout, AnchorsPivotAndStretch) {
  Engine engine;
  Canvas::SetScreenSize(1280, 720);
  SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<Canvas>();
  SceneObject* panel = engine.CreateObject("Panel", &root->transform());
  auto* p = panel->AddComponent<UiRect>();
  // Anchor and pivot are both the top right corner, so that corner lands at (1280 - 20, 720 - 10)
  // = (1260, 710), and the size of 300 by 200 extends left and down to (960, 510).
  p->anchorMin = p->anchorMax = {1, 1};
  p->pivot = {1, 1};
  p->anchoredPosition = {-20, -10};
  p->size = {300, 200};
  SceneObject* child = engine.CreateObject("Fill", &panel->transform());
  auto* c = child->AddComponent<UiRect>();
  c->anchorMin = {0, 0};
  c->anchorMax = {1, 1};
  // With stretched anchors the size is added to the parent's: 300 - 20 by 200 - 20. Centred, that
  // leaves a margin of 10 on each side, from (970, 520) to (1250, 700).
  c->size = {-20, -20};
  UiArea a = p->area();
  EXPECT_EQ(a.min, Vec2(960, 510));
  EXPECT_EQ(a.max, Vec2(1260, 710));
  UiArea b = c->area();
  EXPECT_EQ(b.min, Vec2(970, 520));
  EXPECT_EQ(b.max, Vec2(1250, 700));
}

}  // namespace
