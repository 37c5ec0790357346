#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/pointer_control.h"
#include "engine/core/value.h"
#include "engine/render/texture.h"

namespace engine {

template <class T>
class TypeBuilder;

/// A rectangle in canvas units, origin at the bottom left.
struct UiArea {
  Vec2 min{0}, max{0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

/// Root of a UI tree. Scales the reference resolution to the screen: the factor is blended
/// (in log space) between matching the width (0) and the height (1).
class Canvas : public Component {
 public:
  static void Reflect(TypeBuilder<Canvas>& t);
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;  // higher draws on top

  float scaleFactor() const;
  /// Canvas size in canvas units.
  Vec2 size() const;

  /// Screen size in pixels, written by the display (or a test).
  static void SetScreenSize(int w, int h);
  static Vec2 screenSize();
};

/// Placement of a UI element inside its parent's rectangle.
class UiRect : public Component {
 public:
  static void Reflect(TypeBuilder<UiRect>& t);
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0};  // canvas units from the anchor to the pivot
  Vec2 size{100, 100};       // canvas units added to the anchors' span

  /// The rectangle in canvas units (a canvas object's own rect is the whole canvas).
  UiArea area() const;
  /// The rectangle in screen pixels.
  UiArea screenArea() const;
  Canvas* canvas() const;
};

/// Something drawn: a colour times a tint that selectable controls set.
class UiGraphic : public Component {
 public:
  Color color = Color::White();
  bool blocksPointer = true;  // blocks pointers to what lies below
  Color tint = Color::White();
  Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

class Image : public UiGraphic {
 public:
  static void Reflect(TypeBuilder<Image>& t);
  std::shared_ptr<Texture2D> texture;  // null: plain colour
  float cornerRadius = 0;              // canvas units; rounded panels
  /// Nine-slice borders in texture pixels (left, bottom, right, top): the corners keep their size,
  /// edges and middle stretch. Zero: the texture stretches whole.
  Vec4 border{0};
};

enum class TextAlign { Left = 0, Center = 1, Right = 2 };
enum class TextVAlign { Top = 0, Middle = 1, Bottom = 2 };

class Text : public UiGraphic {
 public:
  static void Reflect(TypeBuilder<Text>& t);
  Text() { blocksPointer = false; }
  std::string text;
  float fontSize = 28;  // canvas units
  bool bold = false;
  TextAlign align = TextAlign::Left;
  TextVAlign verticalAlign = TextVAlign::Middle;
  bool shadow = false;
  bool outline = false;
  Color effectColor{0, 0, 0, 0.8f};
  float effectDistance = 2;  // canvas units

  /// Default font files; found in the standard system font folder unless set.
  static void SetFontFiles(std::string regular, std::string bold);
  /// The screen pixels the glyphs cover (text may run past its rectangle); empty (min == max)
  /// for no text or no font. Layout tests compare these.
  UiArea inkArea() const;
};

/// Common pointer behaviour: interactable flag and colour tints of a target graphic.
class Selectable : public Component, public PointerControl {
 public:
  bool interactable = true;
  Color normalColor = Color::White();
  Color hoverColor{0.92f, 0.92f, 0.92f, 1};
  Color pressedColor{0.72f, 0.72f, 0.72f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

  std::string RefusalReason() const override;
  bool hovered() const { return hoveredBy_ != kNone; }
  bool held() const { return pressedBy_ != kNone; }

  // Pointer path (UiSystem).
  virtual void PointerDown(int pointer, Vec2 canvasPos);
  virtual void PointerDrag(int pointer, Vec2 canvasPos);
  virtual void PointerUp(int pointer, Vec2 canvasPos, bool inside);
  void PointerHover(int pointer, bool over);
  /// The pointer was lost (control hidden or disabled while held).
  virtual void PointerCancel();

  static constexpr int kNone = -1000000;
  static constexpr int kScriptPointer = -2;  // the automation runner's pointer

 protected:
  void OnLateUpdate() override;
  void OnDisable() override;
  int pressedBy_ = kNone;
  int hoveredBy_ = kNone;
};

class Button : public Selectable {
 public:
  static void Reflect(TypeBuilder<Button>& t);
  std::vector<Binding> onClick;
  int AddListener(std::function<void()> fn);
  void RemoveListener(int id);
  /// Runs the bindings and listeners (what a completed click does).
  void Click();
  int clickCount() const { return clicks_; }

  void PointerUp(int pointer, Vec2 canvasPos, bool inside) override;
  void ScriptClick() override;
  void ScriptPress() override;
  void ScriptRelease() override;

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextId_ = 1, clicks_ = 0;
};

class Slider : public Selectable {
 public:
  static void Reflect(TypeBuilder<Slider>& t);
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  Handle<UiRect> fillRect;
  Handle<UiRect> handleRect;
  std::vector<Binding> onValueChanged;  // operations called with int(value)

  float value() const { return value_; }
  /// Clamps (and rounds with wholeNumbers); listeners run only when the value changes.
  void SetValue(float v);
  /// Sets without notifying anyone.
  void SetValueSilently(float v);
  float normalizedValue() const;
  int AddListener(std::function<void(float)> fn);
  void RemoveListener(int id);

  void PointerDown(int pointer, Vec2 canvasPos) override;
  void PointerDrag(int pointer, Vec2 canvasPos) override;
  void ScriptClick() override;
  void ScriptPress() override;
  void ScriptRelease() override;

 protected:
  void OnEnable() override;

 private:
  void SetFromPointer(Vec2 canvasPos);
  void UpdateVisuals();
  float Constrain(float v) const;
  float value_ = 0;
  bool ready_ = false;  // enabled once: the range is known
  std::vector<std::pair<int, std::function<void(float)>>> listeners_;
  int nextId_ = 1;
};

/// A control held down (pedals, nitro): bindings on press and on release.
class HoldButton : public Selectable {
 public:
  static void Reflect(TypeBuilder<HoldButton>& t);
  std::vector<Binding> onPress;
  std::vector<Binding> onRelease;
  bool pressed() const { return pressed_; }
  std::function<void(bool)> onChanged;  // C++ listener: true on press, false on release

  void PointerDown(int pointer, Vec2 canvasPos) override;
  void PointerUp(int pointer, Vec2 canvasPos, bool inside) override;
  void PointerCancel() override;
  void ScriptClick() override;
  void ScriptPress() override;
  void ScriptRelease() override;

 private:
  void SetPressed(bool p);
  bool pressed_ = false;
};

/// One quad of the UI draw list, in screen pixels (origin bottom left).
struct UiQuad {
  Vec2 min, max;
  Vec2 uvMin{0, 0}, uvMax{1, 1};
  Color color;
  std::shared_ptr<Texture2D> texture;  // null: solid
  float radius = 0;                    // pixels, rounded corners
  bool coverage = false;               // texture is an R8 glyph coverage atlas
};

/// Pointer handling for every canvas: mouse and touches through one path, top-most first.
class UiSystem : public EngineSystem {
 public:
  void OnFrameBegin() override;
  void OnSceneUnload() override;
  /// The control under a screen point (null when none or blocked by a graphic).
  static Selectable* HitTest(Vec2 screenPos);
  /// The whole UI as quads, canvases by sort order, elements in hierarchy order.
  static void BuildDrawList(std::vector<UiQuad>& out);

 private:
  struct PointerState {
    int id;
    Vec2 position;
    Handle<Selectable> pressed;
    Handle<Selectable> hovered;
    bool seen;
    bool down = false;
  };
  std::vector<PointerState> pointers_;
};

/// Registers Canvas, UiRect, Image, Text, Button, Slider and HoldButton.
void RegisterUiTypes();

}  // namespace engine
