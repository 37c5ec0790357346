/*
 * Places UI rectangles on scaled canvases, turns mouse, touch and scripted input into control
 * events, and builds the list of quads to draw. Each frame OnFrameBegin gathers the pointers, asks
 * HitTest for the topmost control and drives it through press, drag and release; OnLateUpdate
 * later picks the tint from the resulting state. BuildDrawList walks the same canvases in the same
 * order as HitTest, so what is drawn last is hit first. Both rest on AreaOf, which works in canvas
 * units, and on the canvas scale that converts those to pixels. Callbacks may destroy the control
 * that fires them, so handles guard the code that follows.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "ui/font.h"

namespace engine {

// ---- canvas and rectangles ----

namespace {
// Screen size in pixels, shared by all canvases. SetScreenSize keeps both sides at 1 or more, so
// the logarithms in scaleFactor stay finite.
Vec2 g_screen{1280, 720};

template <class G>
void ReflectGraphic(TypeBuilder<G>& t) {
  t.field("color", &G::color).field("blocksPointer", &G::blocksPointer);
}

template <class S>
void ReflectSelectable(TypeBuilder<S>& t) {
  t.field("interactable", &S::interactable)
      .field("normalColor", &S::normalColor)
      .field("hoverColor", &S::hoverColor)
      .field("pressedColor", &S::pressedColor)
      .field("disabledColor", &S::disabledColor);
}
}  // namespace

void Canvas::SetScreenSize(int w, int h) { g_screen = {float(std::max(1, w)), float(std::max(1, h))}; }
Vec2 Canvas::screenSize() { return g_screen; }

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortOrder", &Canvas::sortOrder);
}

float Canvas::scaleFactor() const {
  // At least 1 per axis, which rules out a division by zero below.
  Vec2 ref = glm::max(referenceResolution, Vec2(1));
  float m = Clamp01(matchWidthOrHeight);
  // Blend in log space so that halving and doubling balance out.
  float lw = std::log2(g_screen.x / ref.x), lh = std::log2(g_screen.y / ref.y);
  // With a match of 0.5, a screen twice as wide and half as high as the reference gives lw = 1 and
  // lh = -1, which blend to 0 and a scale of 1.
  return std::exp2(Lerp(lw, lh, m));
}

// The screen measured in canvas units: a 3840x2160 screen at scale 2 is 1920x1080 units.
Vec2 Canvas::size() const { return g_screen / scaleFactor(); }

void UiRect::Reflect(TypeBuilder<UiRect>& t) {
  t.field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("pivot", &UiRect::pivot)
      .field("anchoredPosition", &UiRect::anchoredPosition)
      .field("size", &UiRect::size);
}

Canvas* UiRect::canvas() const { return object().GetComponentInParent<Canvas>(); }

static UiArea AreaOf(const SceneObject& o, int depth) {
  // The nearest canvas ends the climb, and its area starts at the origin whatever its own UiRect
  // says.
  if (Canvas* c = o.GetComponent<Canvas>()) return {Vec2(0), c->size()};
  UiArea parent{Vec2(0), Canvas::screenSize()};
  // Bounds the recursion: past 256 levels the screen size stands in for the parent's area.
  if (depth < 256) {
    if (SceneObject* p = o.parentObject()) parent = AreaOf(*p, depth + 1);
  }
  UiRect* r = o.GetComponent<UiRect>();
  // An object without a UiRect is transparent to layout, so its children are placed against the
  // area above it.
  if (!r) return parent;
  Vec2 ps = parent.size();
  Vec2 a0 = parent.min + r->anchorMin * ps, a1 = parent.min + r->anchorMax * ps;
  // The size is added to the span between the anchors. In a parent 200 wide, anchors 0 and 1 with
  // size -20 give 180; with pivot 0.5 and no offset the pivot sits at 100, so the area runs from
  // 10 to 190.
  Vec2 sz = (a1 - a0) + r->size;
  Vec2 pivotPos = a0 + (a1 - a0) * r->pivot + r->anchoredPosition;
  UiArea out;
  out.min = pivotPos - sz * r->pivot;
  out.max = out.min + sz;
  return out;
}

UiArea UiRect::area() const { return AreaOf(object(), 0); }

UiArea UiRect::screenArea() const {
  Canvas* c = canvas();
  // Without a canvas above, one unit counts as one pixel.
  float s = c ? c->scaleFactor() : 1.0f;
  UiArea a = area();
  return {a.min * s, a.max * s};
}

void Image::Reflect(TypeBuilder<Image>& t) {
  ReflectGraphic(t);
  t.field("texture", &Image::texture).field("cornerRadius", &Image::cornerRadius).field("border", &Image::border);
}

void Text::Reflect(TypeBuilder<Text>& t) {
  ReflectGraphic(t);
  t.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("bold", &Text::bold)
      .field("align", &Text::align)
      .field("verticalAlign", &Text::verticalAlign)
      .field("shadow", &Text::shadow)
      .field("outline", &Text::outline)
      .field("effectColor", &Text::effectColor)
      .field("effectDistance", &Text::effectDistance);
}

void Text::SetFontFiles(std::string regular, std::string bold) {
  FontAtlas::SetFontFiles(std::move(regular), std::move(bold));
}

// ---- selectable ----

std::string Selectable::RefusalReason() const {
  // An empty result means the control accepts input; other results double as log text for the
  // script calls. The destroyed check stands first so that object() is reached only on a live
  // component.
  if (destroyed() || !object().activeInHierarchy()) return "hidden";
  Canvas* c = object().GetComponentInParent<Canvas>();
  if (!c || !c->isActiveAndEnabled()) return "hidden";
  if (!enabled() || !interactable) return "not interactable";
  return "";
}

void Selectable::PointerDown(int pointer, Vec2) { pressedBy_ = pointer; }
void Selectable::PointerDrag(int, Vec2) {}
void Selectable::PointerUp(int pointer, Vec2, bool) {
  // Only the pointer that pressed can let go, so lifting a second finger does not end the first
  // one's hold.
  if (pressedBy_ == pointer) pressedBy_ = kNone;
}
void Selectable::PointerHover(int pointer, bool over) {
  if (over) hoveredBy_ = pointer;
  else if (hoveredBy_ == pointer) hoveredBy_ = kNone;
}
void Selectable::PointerCancel() { pressedBy_ = kNone; }

void Selectable::OnDisable() {
  // Disabling a held control ends the hold through PointerCancel, so a hold button also reports
  // its release.
  if (held()) PointerCancel();
  hoveredBy_ = kNone;
}

void Selectable::OnLateUpdate() {
  // A control can be hidden or made non-interactable while it is held. The hold is then cancelled,
  // which never counts as a click.
  if (held() && !RefusalReason().empty()) PointerCancel();
  // Disabled wins over pressed, and pressed over hovered.
  Color c = !interactable ? disabledColor : held() ? pressedColor : hovered() ? hoverColor : normalColor;
  if (UiGraphic* g = GetComponent<UiGraphic>()) g->tint = c;
}

// ---- button ----

void Button::Reflect(TypeBuilder<Button>& t) {
  ReflectSelectable(t);
  t.field("onClick", &Button::onClick).operation("Click", &Button::Click);
}

int Button::AddListener(std::function<void()> fn) {
  // Ids count upwards and are not handed out again after a removal, so an old id cannot remove a
  // newer listener.
  listeners_.emplace_back(nextId_, std::move(fn));
  return nextId_++;
}
void Button::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Button::Click() {
  // Counted before any callback runs, because the button may no longer exist afterwards.
  ++clicks_;
  Handle<Button> self(this);
  // Copies: a listener may add or remove listeners, or destroy this button.
  auto bindings = onClick;
  auto listeners = listeners_;
  for (const Binding& b : bindings)
    if (Engine::HasCurrent()) Engine::Current().Invoke(b);
  // The handle is tested again before each listener, so the rest are skipped once one destroys the
  // button. A listener removed during this click still runs, since the copy holds it.
  for (auto& [id, fn] : listeners)
    if (self && fn) fn();
}

void Button::PointerUp(int pointer, Vec2 pos, bool inside) {
  // Read before the base call, which clears pressedBy_.
  bool was = pressedBy_ == pointer;
  Selectable::PointerUp(pointer, pos, inside);
  // The check is repeated at release: a button that was disabled or hidden during the press does
  // not click.
  if (was && inside && RefusalReason().empty()) Click();
}

void Button::ScriptClick() {
  if (std::string why = RefusalReason(); !why.empty()) return Log::Line("click " + object().path() + ": " + why);
  // Goes through the same press and release as a real pointer, so the state changes and checks are
  // shared.
  PointerDown(kScriptPointer, Vec2(0));
  PointerUp(kScriptPointer, Vec2(0), true);
}
void Button::ScriptPress() {
  if (RefusalReason().empty()) PointerDown(kScriptPointer, Vec2(0));
}
// Does nothing unless the script pointer holds the button, because PointerUp compares ids.
void Button::ScriptRelease() { PointerUp(kScriptPointer, Vec2(0), true); }

// ---- slider ----

void Slider::Reflect(TypeBuilder<Slider>& t) {
  ReflectSelectable(t);
  t.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .property<float>(
          "value", [](const Slider& s) { return s.value(); },
          [](Slider& s, float v) {
            // Scene data may list the value before the range: keep it raw until enabled.
            if (!s.ready_) s.value_ = v;
            else s.SetValue(v);
          })
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("onValueChanged", &Slider::onValueChanged)
      .readonly<float>("normalizedValue", [](const Slider& s) { return s.normalizedValue(); });
}

float Slider::Constrain(float v) const {
  // The range may be given in reverse. Infinities and NaN become the lower bound before the clamp,
  // which could not deal with NaN.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::OnEnable() {
  // From here on the reflected value goes through SetValue. Whatever was loaded raw is brought
  // into range now, without telling listeners.
  ready_ = true;
  value_ = Constrain(value_);
  UpdateVisuals();
}

// The counterpart of SetValue that runs no bindings or listeners.
void Slider::SetValueSilently(float v) {
  value_ = Constrain(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  float nv = Constrain(v);
  // Compared after constraining: with whole numbers, moving from 3.6 to 4.2 stays at 4 and
  // notifies nobody. It also ends the loop when a listener writes the same value back.
  if (nv == value_) return;
  value_ = nv;
  UpdateVisuals();
  Handle<Slider> self(this);
  auto bindings = onValueChanged;
  auto listeners = listeners_;
  // Each binding is taken by value because its argument is overwritten with the rounded slider
  // value.
  for (Binding b : bindings) {
    // The limits keep the conversion inside the range of a 32-bit int, since converting a larger
    // float is undefined.
    b.arg = int(std::clamp(std::round(nv), -2.0e9f, 2.0e9f));
    if (Engine::HasCurrent()) Engine::Current().Invoke(b);
  }
  for (auto& [id, fn] : listeners)
    if (self && fn) fn(nv);
}

float Slider::normalizedValue() const {
  float span = maxValue - minValue;
  // The span keeps its sign, so reversed ranges work: from 10 to 0, the value 7.5 gives -2.5 / -10
  // = 0.25. An empty range reads as 0 instead of dividing by zero.
  return std::abs(span) < 1e-9f ? 0.0f : Clamp01((value_ - minValue) / span);
}

int Slider::AddListener(std::function<void(float)> fn) {
  listeners_.emplace_back(nextId_, std::move(fn));
  return nextId_++;
}
void Slider::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  // Only anchors move; areas are derived from them whenever they are asked for, so no layout pass
  // has to follow. The fill stretches to the value, while both handle anchors meet at it.
  if (UiRect* f = fillRect.get()) f->anchorMax.x = n;
  if (UiRect* h = handleRect.get()) h->anchorMin.x = h->anchorMax.x = n;
}

void Slider::SetFromPointer(Vec2 canvasPos) {
  UiArea a;
  // The fill's anchor is a fraction of its parent, so the pointer is measured against that same
  // parent and the fill ends under the pointer. Without a fill the slider's own area serves.
  if (UiRect* f = fillRect.get(); f && f->object().parentObject()) a = AreaOf(*f->object().parentObject(), 0);
  else a = AreaOf(object(), 0);
  float w = a.size().x;
  // A track without width has no position to read, so the value stays as it is.
  if (w <= 0) return;
  // On a track from 100 to 300, a pointer at 150 gives 0.25, which is 2.5 in a range of 0 to 10.
  // Positions beyond the ends stick to the ends.
  float n = Clamp01((canvasPos.x - a.min.x) / w);
  SetValue(Lerp(minValue, maxValue, n));
}

void Slider::PointerDown(int pointer, Vec2 pos) {
  Selectable::PointerDown(pointer, pos);
  // The value jumps to the pointer on the press itself, before any drag.
  SetFromPointer(pos);
}
void Slider::PointerDrag(int pointer, Vec2 pos) {
  if (pressedBy_ == pointer) SetFromPointer(pos);
}
void Slider::ScriptClick() {
  if (std::string why = RefusalReason(); !why.empty()) return Log::Line("click " + object().path() + ": " + why);
  UiArea a = AreaOf(object(), 0);
  // The press lands on the centre of the slider's own area and sets the value there just as a
  // finger would, callbacks included.
  PointerDown(kScriptPointer, a.center());
  PointerUp(kScriptPointer, a.center(), true);
}
void Slider::ScriptPress() {
  if (RefusalReason().empty()) PointerDown(kScriptPointer, AreaOf(object(), 0).center());
}
void Slider::ScriptRelease() { PointerUp(kScriptPointer, Vec2(0), true); }

// ---- hold button ----

void HoldButton::Reflect(TypeBuilder<HoldButton>& t) {
  ReflectSelectable(t);
  t.field("onPress", &HoldButton::onPress)
      .field("onRelease", &HoldButton::onRelease)
      .readonly<bool>("pressed", [](const HoldButton& h) { return h.pressed(); });
}

void HoldButton::SetPressed(bool p) {
  // Makes presses and releases alternate strictly, however often a cancel or release arrives.
  if (p == pressed_) return;
  // Stored before the callbacks, so one that reads the state or releases the button again sees the
  // new value.
  pressed_ = p;
  Handle<HoldButton> self(this);
  auto bindings = p ? onPress : onRelease;
  for (const Binding& b : bindings)
    if (Engine::HasCurrent()) Engine::Current().Invoke(b);
  // A binding may have destroyed the button, and onChanged is a member, so the handle is tested
  // first.
  if (self && onChanged) onChanged(p);
}

void HoldButton::PointerDown(int pointer, Vec2 pos) {
  if (held()) return;  // one finger per control
  Selectable::PointerDown(pointer, pos);
  SetPressed(true);
}
void HoldButton::PointerUp(int pointer, Vec2 pos, bool inside) {
  if (pressedBy_ != pointer) return;
  Selectable::PointerUp(pointer, pos, inside);
  // Unlike a click, the release is sent wherever the pointer ends up; inside plays no part.
  SetPressed(false);
}
void HoldButton::PointerCancel() {
  Selectable::PointerCancel();
  // A cancelled hold still sends onRelease, so whatever onPress started gets its matching end.
  SetPressed(false);
}
void HoldButton::ScriptClick() {
  // If the press is refused, the release that follows has no effect unless the script pointer was
  // already holding the button.
  ScriptPress();
  ScriptRelease();
}
void HoldButton::ScriptPress() {
  if (std::string why = RefusalReason(); !why.empty()) return Log::Line("press " + object().path() + ": " + why);
  PointerDown(kScriptPointer, Vec2(0));
}
void HoldButton::ScriptRelease() { PointerUp(kScriptPointer, Vec2(0), true); }

// ---- the pointer path ----

namespace {

// A canvas nested in another is reached while walking the outer one. Listing it as a root too
// would draw and test its contents twice.
bool IsCanvasRoot(const Canvas* c) {
  const SceneObject* p = c->object().parentObject();
  return !(p && p->GetComponentInParent<Canvas>());
}

std::vector<Canvas*> RootCanvases() {
  std::vector<Canvas*> out;
  if (!Engine::HasCurrent()) return out;
  for (Canvas* c : Engine::Current().FindObjectsOfType<Canvas>())
    if (IsCanvasRoot(c)) out.push_back(c);
  // Low sortOrder comes first and is therefore drawn underneath. The stable sort leaves canvases
  // of equal order as they were found.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

// Depth first in hierarchy order: the order things are drawn. Below an object active in the
// hierarchy a child is active exactly when its own flag is set, so only the root walks its parents.
template <class F>
void WalkActive(const SceneObject& o, F& fn) {
  fn(o);
  // The child count is read once, so the callback must not add or remove children during the walk.
  for (size_t i = 0, n = o.childCount(); i < n; ++i) {
    const SceneObject& c = *o.child(i);
    if (!c.destroyed() && c.activeSelf()) WalkActive(c, fn);
  }
}
template <class F>
void Walk(const SceneObject& o, F&& fn) {
  if (o.activeInHierarchy()) WalkActive(o, fn);
}

// Which pointer-relevant types a component is, found once per dynamic type: the hit test asks
// for them on every control every frame, and a failed cast to each costs a walk of the class tree.
struct UiKinds {
  bool rect, selectable, graphic;
};
const UiKinds& KindsOf(const Component& c) {
  static std::unordered_map<const std::type_info*, UiKinds> kinds;
  // The map's elements do not move when it grows, so the returned reference stays valid after
  // later insertions.
  auto [it, fresh] = kinds.try_emplace(&typeid(c));
  if (fresh)
    it->second = {dynamic_cast<const UiRect*>(&c) != nullptr, dynamic_cast<const Selectable*>(&c) != nullptr,
                  dynamic_cast<const UiGraphic*>(&c) != nullptr};
  return it->second;
}

}  // namespace

Selectable* UiSystem::HitTest(Vec2 screenPos) {
  const SceneObject* top = nullptr;
  for (Canvas* c : RootCanvases()) {
    float s = c->scaleFactor();
    // The areas are in canvas units, so the pointer is converted once per canvas rather than each
    // area being scaled.
    Vec2 p = screenPos / s;
    Walk(c->object(), [&](const SceneObject& o) {
      // The first live one of each type decides, as GetComponent would pick them.
      const Component *rect = nullptr, *sel = nullptr, *graphic = nullptr;
      for (const auto& comp : o.components()) {
        if (comp->destroyed()) continue;
        const UiKinds& k = KindsOf(*comp);
        if (k.rect && !rect) rect = comp.get();
        if (k.selectable && !sel) sel = comp.get();
        if (k.graphic && !graphic) graphic = comp.get();
      }
      // Without a rectangle the object itself cannot be hit, but the walk still goes on to its
      // children.
      if (!rect) return;
      bool target = sel && sel->enabled();
      // A blocking graphic is a target even with no control on it, so a panel shields what lies
      // behind. The static_cast relies on KindsOf having confirmed the type.
      if (graphic && graphic->enabled() && static_cast<const UiGraphic*>(graphic)->blocksPointer) target = true;
      // Later objects are drawn over earlier ones, so the last match overwrites the rest. The area
      // comes last in the test because it climbs the parents.
      if (target && AreaOf(o, 0).Contains(p)) top = &o;
    });
  }
  if (!top) return nullptr;
  // Text and icons inside a control hand the pointer to the control.
  for (const SceneObject* o = top; o; o = o->parentObject())
    if (auto* sel = o->GetComponent<Selectable>(); sel && sel->enabled()) return sel;
  return nullptr;
}

// Forgets holds and hovers without sending events to the controls.
void UiSystem::OnSceneUnload() { pointers_.clear(); }

void UiSystem::OnFrameBegin() {
  struct Raw {
    int id;
    Vec2 pos;
    bool down;     // held at the end of the frame's events
    bool pressed;  // went down during them (also when it went up again before the frame)
  };
  std::vector<Raw> raw;
  // The mouse always takes part under id -1, the id skipped among the touches below.
  raw.push_back({-1, Input::mousePosition(), Input::GetMouseButton(0), Input::GetMouseButtonDown(0)});
  for (const Touch& t : Input::touches())
    if (t.id != -1)  // -1 is the mouse
      raw.push_back({t.id, t.position, t.phase != Touch::Phase::Ended, t.phase == Touch::Phase::Began || t.tapped});
  // Pointers not marked again during this frame are treated as vanished at the end.
  for (auto& st : pointers_) st.seen = false;
  for (const Raw& r : raw) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const PointerState& s) { return s.id == r.id; });
    if (it == pointers_.end()) {
      pointers_.push_back({r.id, r.pos, {}, {}, false});
      it = pointers_.end() - 1;
    }
    // Taken after the possible push_back, which may move the elements.
    PointerState& st = *it;
    st.seen = true;
    st.position = r.pos;
    // A mouse that has never moved nor pressed (a touch screen, a scripted run) points at
    // nothing: no hit test for it.
    bool absent = r.id == -1 && !Input::mousePresent() && !r.down && !r.pressed && !st.pressed.get();
    Selectable* hit = absent ? nullptr : HitTest(r.pos);
    auto canvasPos = [&](Selectable* s) {
      Canvas* c = s->object().GetComponentInParent<Canvas>();
      return r.pos / (c ? c->scaleFactor() : 1.0f);
    };
    // Only the mouse hovers. Leaving the old control is reported before entering the new one.
    if (r.id == -1 && st.hovered.get() != hit) {
      if (Selectable* old = st.hovered.get()) old->PointerHover(r.id, false);
      if (hit) hit->PointerHover(r.id, true);
      st.hovered = hit;
    }
    // A press and its release may both arrive before one frame (a quick click or tap): the
    // press is still seen, followed at once by its release. A new press while an old one is held
    // (released and pressed again within the frame) lets go of the old one first.
    bool tapped = r.pressed && !r.down;
    // A pointer that is down now but was not last frame counts as a press even if no press event
    // was reported.
    bool newPress = r.pressed || (r.down && !st.down);
    if (Selectable* pressed = st.pressed.get(); pressed && (!r.down || r.pressed)) {
      // The release goes to the control that was pressed, wherever the pointer is now; the last
      // argument tells it whether the pointer is still over it.
      pressed->PointerUp(r.id, canvasPos(pressed), hit == pressed);
      st.pressed.reset();
    }
    Selectable* pressed = st.pressed.get();
    if (!pressed && newPress && (r.down || tapped)) {
      // A refusing control swallows the press instead of passing it to what lies behind. Since
      // st.down is set below, sliding onto another control while held does not press that one
      // either.
      if (hit && hit->RefusalReason().empty()) {
        hit->PointerDown(r.id, canvasPos(hit));
        if (tapped) hit->PointerUp(r.id, canvasPos(hit), true);
        else st.pressed = hit;
      }
    } else if (r.down && pressed) {
      // Drags follow the pressed control even when the pointer has left it, so a slider keeps
      // tracking outside its bounds.
      pressed->PointerDrag(r.id, canvasPos(pressed));
    }
    st.down = r.down;
  }
  // Fingers that vanished without an "ended" phase let go outside.
  for (auto& st : pointers_)
    if (!st.seen && st.id != -1) {
      // Reported as outside, so a button lets go without a click.
      if (Selectable* p = st.pressed.get()) p->PointerUp(st.id, st.position, false);
      st.pressed.reset();
      st.down = false;
    }
  std::erase_if(pointers_, [](const PointerState& s) { return !s.seen && s.id != -1; });
}

UiArea Text::inkArea() const {
  auto* r = GetComponent<UiRect>();
  FontAtlas* font = text.empty() || !r ? nullptr : FontAtlas::Get(bold);
  // Empty text, no rectangle or an unavailable font all give an empty area.
  if (!font) return {};
  Canvas* c = r->canvas();
  float s = c ? c->scaleFactor() : 1.0f;
  UiArea a = r->screenArea();
  Vec2 lo = a.min, hi = a.max;
  // Font size is in canvas units: 24 at scale 1.5 asks for 36 pixels.
  int px = int(std::round(std::clamp(fontSize * s, 1.0f, 512.0f)));
  TextLayout L = font->Layout(text, px);
  if (L.glyphs.empty()) return {};
  // The same placement as the draw list below.
  float total = L.lineHeight * float(L.lineWidths.size());
  // The first line's baseline, with y pointing up. For a box from 0 to 100 and two lines of 20
  // with ascender 15, centring gives 50 + 20 - 15 = 55, and the second line falls at 35.
  float baseline = verticalAlign == TextVAlign::Top      ? hi.y - L.ascender
                   : verticalAlign == TextVAlign::Bottom ? lo.y + total - L.ascender
                                                         : (lo.y + hi.y) * 0.5f + total * 0.5f - L.ascender;
  // Starts inside out, so the first glyph sets both corners.
  UiArea ink{Vec2(1e30f), Vec2(-1e30f)};
  for (const PlacedGlyph& pg : L.glyphs) {
    float w = L.lineWidths[size_t(pg.line)];
    float x = align == TextAlign::Left ? lo.x : align == TextAlign::Right ? hi.x - w : (lo.x + hi.x - w) * 0.5f;
    // Whole-pixel origins keep the glyph texels aligned with screen pixels.
    Vec2 origin(std::round(x), std::round(baseline - L.lineHeight * float(pg.line)));
    ink.min = glm::min(ink.min, origin + pg.min);
    ink.max = glm::max(ink.max, origin + pg.max);
  }
  return ink;
}

// Appends to the list without clearing it. Quad order is paint order, so later entries cover
// earlier ones.
void UiSystem::BuildDrawList(std::vector<UiQuad>& out) {
  for (Canvas* c : RootCanvases()) {
    float s = c->scaleFactor();
    Walk(c->object(), [&](const SceneObject& o) {
      for (const auto& comp : o.components()) {
        auto* g = dynamic_cast<UiGraphic*>(comp.get());
        if (!g || !g->isActiveAndEnabled()) continue;
        UiArea a = AreaOf(o, 0);
        Vec2 lo = a.min * s, hi = a.max * s;
        if (auto* img = dynamic_cast<Image*>(g)) {
          const Vec4 b = glm::max(img->border, Vec4(0));
          // A border splits the image into nine cells so that its corners keep their size while
          // the middle stretches. This needs a texture with real dimensions, as the border is
          // divided by them.
          if (img->texture && img->texture->width() > 0 && img->texture->height() > 0 && b != Vec4(0)) {
            if (img->drawColor().a <= 0) continue;
            Vec2 ts(float(img->texture->width()), float(img->texture->height()));
            // Corners shrink together when the rectangle is smaller than two borders.
            Vec2 want(b.x + b.z, b.y + b.w), have = (hi - lo) / s;
            // Borders of 20 and 20 in a width of 30 give 30 / 40 = 0.75, so each becomes 15 and
            // the middle column vanishes. One factor serves both axes, which keeps the corners in
            // proportion.
            float fit = std::min({1.0f, want.x > 0 ? have.x / want.x : 1.0f, want.y > 0 ? have.y / want.y : 1.0f});
            float xs[4] = {lo.x, lo.x + b.x * s * fit, hi.x - b.z * s * fit, hi.x};
            float ys[4] = {lo.y, lo.y + b.y * s * fit, hi.y - b.w * s * fit, hi.y};
            // Texture cuts ignore fit, so a shrunken corner still shows its whole part of the
            // image. A border of 16 in a 64-texel texture cuts at 0.25 and 0.75.
            float us[4] = {0, b.x / ts.x, 1 - b.z / ts.x, 1};
            float vs[4] = {0, b.y / ts.y, 1 - b.w / ts.y, 1};
            for (int j = 0; j < 3; ++j)
              for (int i = 0; i < 3; ++i) {
                // Drops cells that have collapsed to nothing.
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                UiQuad q;
                q.min = {xs[i], ys[j]}, q.max = {xs[i + 1], ys[j + 1]};
                q.uvMin = {us[i], vs[j]}, q.uvMax = {us[i + 1], vs[j + 1]};
                q.color = img->drawColor();
                q.texture = img->texture;
                out.push_back(std::move(q));
              }
            continue;
          }
          UiQuad q;
          q.min = lo, q.max = hi;
          q.color = img->drawColor();
          q.texture = img->texture;
          // A radius beyond half the shorter side would make the corners overlap: a 100x40
          // rectangle stops at 20.
          q.radius = std::min(img->cornerRadius * s, std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f);
          if (q.color.a > 0) out.push_back(std::move(q));
        } else if (auto* txt = dynamic_cast<Text*>(g)) {
          if (txt->text.empty()) continue;
          FontAtlas* font = FontAtlas::Get(txt->bold);
          if (!font) continue;
          int px = int(std::round(std::clamp(txt->fontSize * s, 1.0f, 512.0f)));
          TextLayout L = font->Layout(txt->text, px);
          float total = L.lineHeight * float(L.lineWidths.size());
          float baseline = txt->verticalAlign == TextVAlign::Top ? hi.y - L.ascender
                           : txt->verticalAlign == TextVAlign::Bottom
                               ? lo.y + total - L.ascender
                               : (lo.y + hi.y) * 0.5f + total * 0.5f - L.ascender;
          auto emit = [&](const TextLayout& layout, Vec2 offset, Color color) {
            for (const PlacedGlyph& pg : layout.glyphs) {
              // Widths come from the plain layout even when outline glyphs are emitted, so both
              // passes share the same origins.
              float w = L.lineWidths[size_t(pg.line)];
              float x = txt->align == TextAlign::Left    ? lo.x
                        : txt->align == TextAlign::Right ? hi.x - w
                                                         : (lo.x + hi.x - w) * 0.5f;
              Vec2 origin(std::round(x), std::round(baseline - L.lineHeight * float(pg.line)));
              UiQuad q;
              q.min = origin + pg.min + offset, q.max = origin + pg.max + offset;
              q.uvMin = pg.uvMin, q.uvMax = pg.uvMax;
              q.color = color;
              q.texture = font->texture();
              q.coverage = true;
              out.push_back(std::move(q));
            }
          };
          // At least one pixel, so the effect survives small scales: 2 units at 0.2 would
          // otherwise round to 0.
          float d = std::max(1.0f, std::round(txt->effectDistance * s));
          Color ec = txt->effectColor;
          // The effect fades along with the text.
          ec.a *= txt->drawColor().a;
          // The outline is one quad per glyph from the atlas's outline glyphs, not eight copies.
          if (txt->outline) emit(font->Layout(txt->text, px, int(d)), Vec2(0), ec);
          else if (txt->shadow) emit(L, Vec2(d, -d), ec);
          // Emitted last so that the text covers its outline or shadow.
          emit(L, Vec2(0), txt->drawColor());
        }
      }
    });
  }
}

void RegisterUiTypes() {
  // Repeated calls are harmless: the types are added to the registry only once.
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Add<Canvas>("Canvas");
  Registry::Add<UiRect>("UiRect");
  Registry::Add<Image>("Image");
  Registry::Add<Text>("Text");
  Registry::Add<Button>("Button");
  Registry::Add<Slider>("Slider");
  Registry::Add<HoldButton>("HoldButton");
}

}  // namespace engine
