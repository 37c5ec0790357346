/*
 * Runs line-based scripts against the engine. Text is split into words, each command line is
 * matched to a row of a table that holds its word counts, check and action, and the parsed
 * commands are stored. Loading does all checks that need no running engine; running then executes
 * the commands in order. Actions return an empty string on success or a reason that ends the run,
 * while a failed expectation is only counted and reported. Every action that lets time pass goes
 * through Frame, which keeps the quit flag and the frame limit.
 */
#include "engine/automation/automation.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "automation/value_json.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/pointer_control.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"

using nlohmann::json;

namespace engine {

namespace {
// The whitespace of script lines: what the splitter and the blank-line test both skip.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

// A quote opens a string only at the start of a word: a"b stays one bare word, while "a"b gives
// two words, a quoted and b bare. An empty pair of quotes gives an empty quoted word, but a bare
// word always has at least one character. On failure the words before the open quote remain in the
// list.
bool SplitCommandLine(const std::string& line, std::vector<ScriptWord>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    ScriptWord word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          word.text.push_back(line[i++]);
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word.text.push_back(c);
        }
      }
      if (!closed) {
        error = "unterminated quoted string";
        return false;
      }
      // The flag keeps "5" a string where a bare 5 is a number, and keeps a quoted word from
      // selecting a command form or starting a comment.
      word.quoted = true;
    } else {
      while (i < line.size() && !IsBlank(line[i])) word.text.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return true;
}

namespace {

using Words = std::vector<ScriptWord>;

// The whole word has to be a number: 5x fails because parsing stops before the end, and inf or nan
// fail the finite test. A failed call may still have written to out, so callers use the value only
// after success or where a check has already passed the word.
bool ParseNumber(const ScriptWord& w, double& out) {
  if (w.quoted || w.text.empty()) return false;
  const char* b = w.text.data();
  const char* e = b + w.text.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

// Decimal only, with an optional minus but no plus. A value beyond long long fails like any other
// bad word and leaves out unchanged.
bool ParseInt(const ScriptWord& w, long long& out) {
  if (w.quoted || w.text.empty()) return false;
  auto [p, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), out);
  return ec == std::errc() && p == w.text.data() + w.text.size();
}

/// A literal from a script: a quoted word is a string; otherwise JSON (numbers, true, false,
/// null, arrays), and a bare word that is not JSON is a string.
json ParseLiteral(const ScriptWord& w) {
  if (w.quoted) return json(w.text);
  // Only plain values: a deep array in a script line is refused rather than recursed into.
  int depth = 0;
  // The count never goes down, so it limits opening brackets in the whole word and not just the
  // nesting: [[1],[2]] counts three. With the 33rd bracket the word becomes a plain string, which
  // bounds how deep JsonToValue can recurse.
  for (char c : w.text)
    if ((c == '[' || c == '{') && ++depth > 32) return json(w.text);
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // turns into a string. So hello is text, while true and 1.5 keep their JSON types.
  json j = json::parse(w.text, nullptr, false);
  if (j.is_discarded()) return json(w.text);
  return j;
}

// Null and JSON objects have no counterpart here and become an empty Value.
Value JsonToValue(const json& j) {
  switch (j.type()) {
    case json::value_t::boolean: return Value(j.get<bool>());
    case json::value_t::number_integer: return Value(j.get<int64_t>());
    // The parser stores whole numbers without a minus sign as unsigned, so an ordinary 5 takes
    // this path. Values above INT64_MAX are held at that limit, since the cast would otherwise
    // turn them negative.
    case json::value_t::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      return Value(int64_t(u > uint64_t(INT64_MAX) ? INT64_MAX : u));
    }
    case json::value_t::number_float: return Value(j.get<double>());
    case json::value_t::string: return Value(j.get<std::string>());
    case json::value_t::array: {
      ValueArray a;
      for (auto& x : j) a.push_back(JsonToValue(x));
      return Value(std::move(a));
    }
    default: return {};
  }
}

// JSON text that never throws: bytes that are not UTF-8 print as U+FFFD.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The tolerance is one millionth of the larger magnitude, but not less than one millionth. Near
// zero that is 0.000001; for 2000 against 2000.001 it is about 0.002, so those two count as equal.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Integer and floating values compare by size, so 1 equals 1.0, also inside arrays. Other types
// have to match exactly: the string "5" does not equal the number 5.
bool JsonEqual(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return NearlyEqual(a.get<double>(), b.get<double>());
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!JsonEqual(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

// Mouse buttons by the words scripts use for them.
int MouseButtonFromWord(const std::string& w) {
  // The -1 for an unknown word is what MouseWords tests, so Mouse passes on only 0, 1 or 2.
  if (w == "left") return 0;
  if (w == "right") return 1;
  if (w == "middle") return 2;
  return -1;
}

// Compare treats whatever is not one of the first five operators as >=, so a new entry here also
// needs its own branch there.
const std::vector<std::string> kOps = {"==", "!=", "<", "<=", ">", ">="};
bool IsOp(const std::string& w) { return std::find(kOps.begin(), kOps.end(), w) != kOps.end(); }

// What a TARGET names: an object, and possibly one of its components.
struct Target {
  // After a successful resolve, object is set; component stays null when the target names a whole
  // object. Both are plain pointers into the scene, resolved afresh by each command and not kept
  // across frames.
  SceneObject* object = nullptr;
  Component* component = nullptr;
};

// Returns an empty string on success and the reason otherwise. A plain target is an object path.
// One starting with @ names a component type, optionally followed by fields that hold handles to
// other objects. When a later step of such a chain fails, out may already hold an earlier one, so
// callers have to drop it on error.
std::string ResolveTarget(Engine& engine, const std::string& t, Target& out) {
  if (t.empty()) return "empty target";
  if (t[0] == '@') {
    std::string rest = t.substr(1);
    size_t dot = rest.find('.');
    std::string type = rest.substr(0, dot);
    if (!Registry::Find(type)) return "unknown component type " + Excerpt(type);
    Component* c = engine.FindComponentByTypeName(type);
    if (!c) return "no active " + type + " in the loaded scenes";
    out = {&c->object(), c};
    // Each round follows one field. For @Car.body.wheel, rest is Car.body.wheel: dot is 3 and next
    // is 8, so the field is the 4 characters of body; then dot is 8, next is npos, and the field
    // is wheel. With no dot after the type the loop does not run.
    while (dot != std::string::npos) {
      size_t next = rest.find('.', dot + 1);
      std::string field = rest.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
      // Once a step has led to a SceneObject there is no component to read from, so a further
      // field ends with "object has no field".
      const TypeInfo* info = out.component ? Registry::Of(*out.component) : nullptr;
      const FieldInfo* f = info ? info->field(field) : nullptr;
      if (!f) return (info ? info->name : std::string("object")) + " has no field " + Excerpt(field);
      Value v = f->get(*out.component);
      auto* h = v.get<Handle<Object>>();
      Object* o = h ? h->get() : nullptr;
      // The message quotes the path up to the failing field. Since dot counts within rest, the 2
      // adds the leading @ and the dot itself: for @Car.body that is 3 + 2 + 4 = 9 characters. A
      // field that holds no object handle ends here too.
      if (!o) return Excerpt(t.substr(0, dot + 2 + field.size())) + " is empty";
      if (auto* cc = dynamic_cast<Component*>(o)) out = {&cc->object(), cc};
      else if (auto* so = dynamic_cast<SceneObject*>(o)) out = {so, nullptr};
      dot = next;
    }
    return "";
  }
  SceneObject* o = engine.FindByPath(t);
  if (!o) return "no object " + Excerpt(t);
  out = {o, nullptr};
  return "";
}

// Reads FIELD of a target: the component's field, or on an object its own properties or the
// first component that has the field.
std::string ReadField(const Target& t, const std::string& field, json& out) {
  // A target that names a component is read from that component alone, without falling back to its
  // neighbours.
  if (t.component) {
    const TypeInfo* info = Registry::Of(*t.component);
    const FieldInfo* f = info ? info->field(field) : nullptr;
    if (!f) return t.component->typeName() + " has no field " + Excerpt(field);
    out = ValueToJson(f->get(*t.component));
    return "";
  }
  SceneObject& o = *t.object;
  // The comma expression stores the value first and then returns the empty string that means
  // success. These built-in names win over a component field of the same name.
  if (field == "name") return out = o.name, "";
  if (field == "tag") return out = o.tag(), "";
  if (field == "layer") return out = o.layer(), "";
  if (field == "activeSelf") return out = o.activeSelf(), "";
  if (field == "activeInHierarchy" || field == "active") return out = o.activeInHierarchy(), "";
  for (auto& c : o.components()) {
    if (c->destroyed()) continue;
    const TypeInfo* info = Registry::Of(*c);
    if (const FieldInfo* f = info ? info->field(field) : nullptr) {
      out = ValueToJson(f->get(*c));
      return "";
    }
  }
  return o.path() + " has no field " + Excerpt(field);
}

// On an object target this looks only at component fields, so name, tag and the other properties
// ReadField offers cannot be set through here. As in reading, the first live component with the
// field is the one used.
std::string WriteField(const Target& t, const std::string& field, const ScriptWord& literal) {
  auto write = [&](Component& c, const FieldInfo& f) -> std::string {
    if (!f.plain) return "field " + Excerpt(field) + " is not a plain value";
    std::string err;
    // The setter decides whether the literal fits the field and gives its reason through err,
    // which is put after the field name.
    if (!f.set(c, JsonToValue(ParseLiteral(literal)), err)) return Excerpt(field) + ": " + err;
    return "";
  };
  if (t.component) {
    const TypeInfo* info = Registry::Of(*t.component);
    const FieldInfo* f = info ? info->field(field) : nullptr;
    if (!f) return t.component->typeName() + " has no field " + Excerpt(field);
    return write(*t.component, *f);
  }
  for (auto& c : t.object->components()) {
    if (c->destroyed()) continue;
    const TypeInfo* info = Registry::Of(*c);
    if (const FieldInfo* f = info ? info->field(field) : nullptr) return write(*c, *f);
  }
  return t.object->path() + " has no field " + Excerpt(field);
}

}  // namespace

// Printed results and error reports go to separate streams, so the JSON lines can be read on their
// own. Each line is flushed at once and is not lost in a buffer if the program dies later.
AutomationRunner::AutomationRunner(Engine& engine) : engine_(engine) {
  out_ = [](const std::string& s) { std::cout << s << std::endl; };
  err_ = [](const std::string& s) { std::cerr << s << std::endl; };
}

// Both functions are replaced together and are called without a test, so neither may be empty.
void AutomationRunner::SetOutput(std::function<void(const std::string&)> out,
                                 std::function<void(const std::string&)> errors) {
  out_ = std::move(out);
  err_ = std::move(errors);
}

bool AutomationRunner::LoadText(const std::string& text, std::string& error) {
  std::istringstream in(text);
  return Load(in, error);
}

// ---- the commands ----------------------------------------------------------------------------

struct ScriptCommands {
  using Run = std::string (*)(AutomationRunner&, const AutomationRunner::Command&);
  using Check = std::string (*)(const Words&);
  // One form of a command. The word counts include the command word and any form word, so "print
  // pref KEY" has 3. The check sees only the words and runs while loading; the action also gets
  // the runner.
  struct Spec {
    const char* name;  // first word
    const char* form;  // second word that selects this form, or nullptr
    size_t minWords, maxWords;
    const char* usage;
    const char* help;
    Check check;  // beyond the word count; nullptr when the count is all
    Run run;
  };
  static const std::vector<Spec>& Table();
  static const Spec* Find(const Words& w);

  // Checks.
  static std::string Seconds(const Words& w) {
    // CheckSyntax tests the word count before it calls a check, which is why this and the other
    // checks index the words directly.
    double d;
    if (!ParseNumber(w[1], d) || d < 0) return "wait needs a number of seconds >= 0, got " + Excerpt(w[1].text);
    if (d > AutomationRunner::kMaxWaitSeconds)
      return "wait takes at most " + std::to_string(int(AutomationRunner::kMaxWaitSeconds)) + " seconds, got " +
             Excerpt(w[1].text);
    return "";
  }
  // Three kinds of bad input get two messages: abc and -3 are not whole numbers >= 0, while a run
  // of digits above the limit, even one too long for a long long, is reported as too many. The
  // tests are ordered so that n is read only after ParseInt has set it.
  static std::string FrameCount(const Words& w) {
    long long n;
    // Digits beyond a long long still are a whole number: refuse them as too many, not as words.
    bool digits = !w[1].quoted && !w[1].text.empty() && w[1].text.find_first_not_of("0123456789") == std::string::npos;
    if ((!ParseInt(w[1], n) && !digits) || (!digits && n < 0))
      return "frames needs a whole number >= 0, got " + Excerpt(w[1].text);
    if (digits && (!ParseInt(w[1], n) || n > AutomationRunner::kMaxFrames))
      return "frames takes at most " + std::to_string(AutomationRunner::kMaxFrames) + ", got " + Excerpt(w[1].text);
    return "";
  }
  // Only the form is checked here. Whether the index exists depends on the engine's scene list, so
  // Load tests the range when the command runs.
  static std::string BuildIndex(const Words& w) {
    long long n;
    if (!ParseInt(w[1], n)) return "load needs a build index, got " + Excerpt(w[1].text);
    return "";
  }
  // The fourth word is optional. Integers wider than an int pass this check and are clamped in
  // Call.
  static std::string CallArg(const Words& w) {
    long long n;
    if (w.size() == 4 && !ParseInt(w[3], n)) return "call takes an integer argument, got " + Excerpt(w[3].text);
    return "";
  }
  // Checking the key name at load time lets Key inject it without a test of its own.
  static std::string KeyWords(const Words& w) {
    if (w[1] != "down" && w[1] != "up") return "usage: key down|up NAME";
    if (!IsKnownKeyName(w[2].text)) return "unknown key " + Excerpt(w[2].text);
    return "";
  }
  static std::string AxisValue(const Words& w) {
    double d;
    if (!ParseNumber(w[2], d)) return "axis needs a number, got " + Excerpt(w[2].text);
    return "";
  }
  static std::string ThreeNumbers(const Words& w) {
    double d;
    for (size_t k = 1; k < 4; ++k)
      if (!ParseNumber(w[k], d)) return "tilt needs three numbers, got " + Excerpt(w[k].text);
    return "";
  }
  static std::string TwoNumbers(const Words& w) {
    double d;
    for (size_t k = 1; k < 3; ++k)
      if (!ParseNumber(w[k], d))
        return "pointer needs two numbers (canvas pixels from the top left), got " + Excerpt(w[k].text);
    return "";
  }
  static std::string MouseWords(const Words& w) {
    if (w[1] != "down" && w[1] != "up") return "usage: mouse down|up left|right|middle";
    if (MouseButtonFromWord(w[2].text) < 0)
      return "unknown mouse button " + Excerpt(w[2].text) + " (use left, right or middle)";
    return "";
  }
  // Serves both "set pref" and "expect pref", which have the value at the same position.
  static std::string PrefValue(const Words& w) {
    long long n;
    if (w[3] != "absent" && !ParseInt(w[3], n))
      return "a preference is a whole number or absent, got " + Excerpt(w[3].text);
    return "";
  }
  static std::string OnOff(const Words& w) { return w[1] == "on" || w[1] == "off" ? "" : "usage: autopilot on|off"; }
  static std::string TrueFalse(const Words& w) {
    return w[3] == "true" || w[3] == "false" ? "" : "usage: expect active TARGET true|false";
  }
  static std::string SceneIndex(const Words& w) {
    long long n;
    return ParseInt(w[2], n) ? "" : "expect scene needs a build index";
  }
  // The operator sits one word later in the static form, because of the extra word "static";
  // TargetOp and StaticOp differ only in that position.
  static std::string OpAt(const Words& w, size_t k) {
    return IsOp(w[k].text) ? "" : "unknown comparison " + Excerpt(w[k].text) + " (use == != < <= > >=)";
  }
  static std::string TargetOp(const Words& w) { return OpAt(w, 3); }
  static std::string StaticOp(const Words& w) { return OpAt(w, 4); }

  // Actions.
  static std::string Wait(AutomationRunner& r, const AutomationRunner::Command& c) {
    double seconds = 0;
    ParseNumber(c.words[1], seconds);
    // The end is set in game time, so the number of frames depends on how far each one advances
    // it. "wait 0" runs no frame at all.
    double until = Time::timeAsDouble() + seconds;
    // The small margin absorbs rounding in the summed frame times. Without it, a total that lands
    // a hair below the target would cost one more frame.
    while (Time::timeAsDouble() < until - 1e-9) {
      // At time scale 0 game time stands still and the loop would not end. The test is made before
      // every frame because a frame may itself stop time.
      if (Time::timeScale() <= 0) return "time is stopped (time scale 0); use frames";
      // A false result means the run is over, by request or by the frame limit. That is not an
      // error, so the reason stays empty and Run stops at its next look at the quit flag.
      if (!r.Frame()) return "";
    }
    return "";
  }
  static std::string Frames(AutomationRunner& r, const AutomationRunner::Command& c) {
    long long n = 0;
    ParseInt(c.words[1], n);
    for (long long k = 0; k < n; ++k)
      if (!r.Frame()) break;
    return "";
  }
  static std::string Load(AutomationRunner& r, const AutomationRunner::Command& c) {
    long long n = 0;
    ParseInt(c.words[1], n);
    // The negative test has to come first: cast to size_t, -1 would become a huge number. Passing
    // both tests also means the index refers to an entry of the scene list.
    if (n < 0 || size_t(n) >= r.engine_.buildScenes().size()) return "no scene with build index " + std::to_string(n);
    r.engine_.LoadScene(int(n));
    // The load is judged after one frame, by comparing the active scene's index with the one asked
    // for.
    r.Frame();
    if (r.engine_.activeScene().buildIndex != int(n))
      return "scene " + std::to_string(n) + " did not load: " + r.engine_.lastLoadError();
    return "";
  }
  // Shared by click, press and release; the command word picks the action at the end.
  static std::string Pointer(AutomationRunner& r, const AutomationRunner::Command& c) {
    const Words& w = c.words;
    const std::string& verb = w[0].text;
    std::string what = verb + " " + Excerpt(w[1].text);
    Target t;
    if (auto e = ResolveTarget(r.engine_, w[1].text, t); !e.empty()) return what + " refused: " + e;
    PointerControl* control = t.component ? dynamic_cast<PointerControl*>(t.component) : nullptr;
    // The search covers the target's whole object, so a target may also name a component that sits
    // beside the control. The first live control found is used.
    if (!control)
      for (auto& comp : t.object->components())
        if (!comp->destroyed() && (control = dynamic_cast<PointerControl*>(comp.get()))) break;
    if (!control) return what + " refused: it is not a control";
    // A release is passed on even if the control would refuse a press by now, so one that became
    // unavailable while held can still be let go.
    if (verb != "release") {
      std::string reason = control->RefusalReason();
      if (!reason.empty()) return what + " refused: " + reason;
    }
    if (verb == "click") control->ScriptClick();
    else if (verb == "press") control->ScriptPress();
    else control->ScriptRelease();
    return "";
  }
  static std::string Call(AutomationRunner& r, const AutomationRunner::Command& c) {
    const Words& w = c.words;
    Target t;
    if (auto e = ResolveTarget(r.engine_, w[1].text, t); !e.empty()) return e;
    // Left empty when no INT was given, which keeps "no argument" apart from an argument of 0.
    std::optional<int> arg;
    if (w.size() == 4) {
      long long a = 0;
      ParseInt(w[3], a);
      // Held within the range of int: 3000000000 arrives as 2147483647.
      arg = int(std::clamp<long long>(a, INT32_MIN, INT32_MAX));
    }
    const std::string& method = w[2].text;
    Component* target = t.component;
    // Only an object target needs the search, and the first live component that registers the
    // operation gets the call. A component named directly goes straight to CallOperation, which
    // reports a failure through err.
    if (!target)
      for (auto& comp : t.object->components()) {
        const TypeInfo* info = comp->destroyed() ? nullptr : Registry::Of(*comp);
        if (info && info->operation(method)) {
          target = comp.get();
          break;
        }
      }
    if (!target) return Excerpt(w[1].text) + " has no operation " + Excerpt(method);
    std::string err;
    if (!r.engine_.CallOperation(*target, method, arg, &err)) return Excerpt(err, 200);
    return "";
  }
  static std::string Key(AutomationRunner&, const AutomationRunner::Command& c) {
    Input::NoteDevice("keyboard");
    Input::InjectKey(c.words[2].text, c.words[1] == "down");
    return "";
  }
  static std::string Axis(AutomationRunner&, const AutomationRunner::Command& c) {
    double v = 0;
    ParseNumber(c.words[2], v);
    // A double can be far larger than a float can hold, and such a conversion is undefined. The
    // limit of 1e30 stays well inside float's range of about 3.4e38; Tilt uses the same one.
    Input::SetAxisOverride(c.words[1].text, float(std::clamp(v, -1e30, 1e30)));
    return "";
  }
  static std::string Tilt(AutomationRunner&, const AutomationRunner::Command& c) {
    double v[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) ParseNumber(c.words[size_t(k) + 1], v[k]), v[k] = std::clamp(v[k], -1e30, 1e30);
    Input::SetAcceleration(Vec3(float(v[0]), float(v[1]), float(v[2])));
    return "";
  }
  static std::string MovePointer(AutomationRunner& r, const AutomationRunner::Command& c) {
    double x = 0, y = 0;
    ParseNumber(c.words[1], x), ParseNumber(c.words[2], y);
    x = std::clamp(x, -1e7, 1e7), y = std::clamp(y, -1e7, 1e7);
    // Without a callback the default PointerSpace applies. Script coordinates run down from the
    // top left, while the injected ones run up from the bottom, so y is scaled and then subtracted
    // from the window height. With scale 1.5 and a height of 1080, "pointer 100 200" becomes (150,
    // 780).
    AutomationRunner::PointerSpace space = r.pointerSpace_ ? r.pointerSpace_() : AutomationRunner::PointerSpace{};
    // The movement shows in "Mouse X"/"Mouse Y" during the next frame, as a real mouse's would.
    Input::InjectMouseMove(Vec2(float(x) * space.scale, space.windowPixels.y - float(y) * space.scale));
    return "";
  }
  static std::string Mouse(AutomationRunner&, const AutomationRunner::Command& c) {
    Input::InjectMouseButton(MouseButtonFromWord(c.words[2].text), c.words[1] == "down");
    return "";
  }
  static std::string SetPref(AutomationRunner& r, const AutomationRunner::Command& c) {
    const Words& w = c.words;
    long long v = 0;
    // Deleting the key differs from storing 0: afterwards PrintPref shows null and "expect pref
    // KEY absent" holds. Numbers outside the range of int are stored as the nearest limit.
    if (w[3] == "absent") r.engine_.prefs().DeleteKey(w[2].text);
    else if (ParseInt(w[3], v))
      r.engine_.prefs().SetInt(w[2].text, int(std::clamp<long long>(v, INT32_MIN, INT32_MAX)));
    return "";
  }
  // The class name is at index at, with the field name right after it. Both s and f are set only
  // when the result is empty; callers leave them uninitialised and so have to return on an error
  // before using them.
  static std::string StaticField(const Words& w, size_t at, const StaticInfo*& s, const StaticInfo::Field*& f) {
    s = Registry::FindStatic(w[at].text);
    if (!s) return "no static class " + Excerpt(w[at].text);
    f = s->field(w[at + 1].text);
    if (!f) return s->name + " has no static field " + Excerpt(w[at + 1].text);
    return "";
  }
  static std::string SetStatic(AutomationRunner&, const AutomationRunner::Command& c) {
    const StaticInfo* s;
    const StaticInfo::Field* f;
    if (auto e = StaticField(c.words, 2, s, f); !e.empty()) return e;
    // A static field without a setter is how the registry marks it as read-only.
    if (!f->set) return s->name + "." + f->name + " is read-only";
    std::string err;
    if (!f->set(JsonToValue(ParseLiteral(c.words[4])), err)) return f->name + ": " + err;
    return "";
  }
  static std::string SetField(AutomationRunner& r, const AutomationRunner::Command& c) {
    Target t;
    if (auto e = ResolveTarget(r.engine_, c.words[1].text, t); !e.empty()) return e;
    return WriteField(t, c.words[2].text, c.words[3]);
  }
  static std::string Autopilot(AutomationRunner& r, const AutomationRunner::Command& c) {
    // The autopilot is a callback set from elsewhere. Whatever text it returns becomes the result
    // of this command, so a non-empty one ends the run.
    if (!r.autopilot_) return "no autopilot yet";
    return r.autopilot_(c.words[1] == "on");
  }
  static std::string Screenshot(AutomationRunner& r, const AutomationRunner::Command& c) {
    const std::string& path = c.words[1].text;
    std::string err;
    if (!r.engine_.RequestScreenshot(path, err)) return "screenshot: " + err;
    // Find out now, not after the frame, whether the file can be written at all.
    std::error_code ec;
    // The overload with an error code does not throw; a missing file simply counts as not
    // existing. Directories, pipes and devices are turned away before the open below, which could
    // block on a pipe.
    auto st = std::filesystem::status(path, ec);
    bool existed = std::filesystem::exists(st);
    if (existed && !std::filesystem::is_regular_file(st))
      return "screenshot: " + Excerpt(path, 200) + " is not a regular file";
    // Append mode tests write access without harming a file that is already there, but it creates
    // one that is missing. The next line removes that empty file again, so the test leaves nothing
    // behind if no frame gets written.
    if (!std::ofstream(path, std::ios::app)) return "screenshot: cannot write " + Excerpt(path, 200);
    if (!existed) std::remove(path.c_str());
    r.Frame();
    return "";
  }
  static std::string PrintPref(AutomationRunner& r, const AutomationRunner::Command& c) {
    const std::string& key = c.words[2].text;
    // A missing key prints as null, which a stored 0 cannot be mistaken for.
    json j = {{"pref", key}, {"value", r.engine_.prefs().HasKey(key) ? json(r.engine_.prefs().GetInt(key)) : json()}};
    r.out_(Dump(j));
    return "";
  }
  static std::string PrintStatic(AutomationRunner& r, const AutomationRunner::Command& c) {
    const Words& w = c.words;
    const StaticInfo* s = Registry::FindStatic(w[2].text);
    if (!s) return "no static class " + Excerpt(w[2].text);
    json j = {{"static", s->name}};
    if (w.size() == 4) {
      const StaticInfo::Field* f = s->field(w[3].text);
      if (!f) return s->name + " has no static field " + Excerpt(w[3].text);
      j[f->name] = ValueToJson(f->get());
    } else {
      for (const auto& f : s->fields) j[f.name] = ValueToJson(f.get());
    }
    r.out_(Dump(j));
    return "";
  }
  // Prints one of three shapes: a single field, all registered fields of a component, or an object
  // with its live components. The json type keeps its keys sorted, so the order in the output is
  // not the order of assignment here.
  static std::string Print(AutomationRunner& r, const AutomationRunner::Command& c) {
    const Words& w = c.words;
    Target t;
    if (auto e = ResolveTarget(r.engine_, w[1].text, t); !e.empty()) return e;
    json j = {{"target", w[1].text}};
    if (w.size() == 3) {
      json v;
      if (auto e = ReadField(t, w[2].text, v); !e.empty()) return e;
      j[w[2].text] = v;
    } else if (t.component) {
      j["type"] = t.component->typeName();
      if (const TypeInfo* info = Registry::Of(*t.component))
        for (const auto& f : info->fields) j[f.name] = ValueToJson(f.get(*t.component));
    } else {
      j["name"] = t.object->name;
      j["active"] = t.object->activeInHierarchy();
      // Keyed by type name: a later component of the same type takes the place of the earlier
      // entry. Components without type information are passed over.
      json comps = json::object();
      for (auto& comp : t.object->components()) {
        const TypeInfo* info = comp->destroyed() ? nullptr : Registry::Of(*comp);
        if (!info) continue;
        json fields = json::object();
        for (const auto& f : info->fields) fields[f.name] = ValueToJson(f.get(*comp));
        comps[info->name] = fields;
      }
      j["components"] = comps;
    }
    r.out_(Dump(j));
    return "";
  }
  // Counts and reports a failed expectation without stopping. Callers still return an empty string
  // afterwards, so the script goes on and Run gives 1 at its end unless an error comes first.
  static void Fail(AutomationRunner& r, const AutomationRunner::Command& c, const json& got) {
    ++r.failures_;
    r.err_("FAIL line " + std::to_string(c.line) + ": " + Excerpt(c.text, 200) + ": got " + Excerpt(Dump(got), 200));
  }
  static std::string ExpectScene(AutomationRunner& r, const AutomationRunner::Command& c) {
    long long n = 0;
    ParseInt(c.words[2], n);
    if (r.engine_.activeScene().buildIndex != n) Fail(r, c, r.engine_.activeScene().buildIndex);
    return "";
  }
  static std::string ExpectPref(AutomationRunner& r, const AutomationRunner::Command& c) {
    const Words& w = c.words;
    const std::string& key = w[2].text;
    bool has = r.engine_.prefs().HasKey(key);
    json got = has ? json(r.engine_.prefs().GetInt(key)) : json("absent");
    long long v = 0;
    // With "absent" the key must not exist. Otherwise it must exist and equal the number, which is
    // compared at full width and without the clamp of SetPref.
    bool ok = w[3] == "absent" ? !has : (has && ParseInt(w[3], v) && r.engine_.prefs().GetInt(key) == v);
    if (!ok) Fail(r, c, got);
    return "";
  }
  static std::string ExpectActive(AutomationRunner& r, const AutomationRunner::Command& c) {
    Target t;
    // A target that cannot be resolved is an error that ends the run, even when the script expects
    // false. For a component the answer also depends on its being enabled.
    if (auto e = ResolveTarget(r.engine_, c.words[2].text, t); !e.empty()) return e;
    bool active = t.component ? t.component->isActiveAndEnabled() : t.object->activeInHierarchy();
    if (active != (c.words[3] == "true")) Fail(r, c, active);
    return "";
  }
  static std::string ExpectText(AutomationRunner& r, const AutomationRunner::Command& c) {
    Target t;
    if (auto e = ResolveTarget(r.engine_, c.words[2].text, t); !e.empty()) return e;
    json text;
    if (auto e = ReadField(t, "text", text); !e.empty()) return Excerpt(c.words[2].text) + " shows no text";
    // The wanted word is compared as raw text and not as a literal, so an unquoted 5 matches a
    // widget that shows "5".
    if (!text.is_string() || text.get<std::string>() != c.words[3].text) Fail(r, c, text);
    return "";
  }
  static std::string Compare(AutomationRunner& r, const AutomationRunner::Command& c, const json& got,
                             const std::string& op, const json& want) {
    bool ok;
    if (op == "==" || op == "!=") {
      // The right side is true for == and false for !=, so one comparison serves both operators.
      ok = JsonEqual(got, want) == (op == "==");
    } else {
      // Ordering strings, booleans or arrays is an error in the script and ends the run, unlike a
      // comparison that merely turns out false.
      if (!got.is_number() || !want.is_number())
        return "cannot order " + Excerpt(Dump(got), 80) + " and " + Excerpt(Dump(want), 80);
      double a = got.get<double>(), b = want.get<double>();
      // The inclusive operators share the tolerance of ==, the strict ones do not. A value of
      // 1.0000005 against 1 therefore satisfies ==, <= and > together.
      ok = op == "<"    ? a < b
           : op == "<=" ? a <= b || NearlyEqual(a, b)
           : op == ">"  ? a > b
                        : a >= b || NearlyEqual(a, b);
    }
    if (!ok) Fail(r, c, got);
    return "";
  }
  static std::string ExpectStatic(AutomationRunner& r, const AutomationRunner::Command& c) {
    const StaticInfo* s;
    const StaticInfo::Field* f;
    if (auto e = StaticField(c.words, 2, s, f); !e.empty()) return e;
    return Compare(r, c, ValueToJson(f->get()), c.words[4].text, ParseLiteral(c.words[5]));
  }
  static std::string Expect(AutomationRunner& r, const AutomationRunner::Command& c) {
    Target t;
    json got;
    if (auto e = ResolveTarget(r.engine_, c.words[1].text, t); !e.empty()) return e;
    if (auto e = ReadField(t, c.words[2].text, got); !e.empty()) return e;
    return Compare(r, c, got, c.words[3].text, ParseLiteral(c.words[4]));
  }
  static std::string Quit(AutomationRunner& r, const AutomationRunner::Command&) {
    // Run sees the flag before its next command, so the lines after this are skipped, and
    // expectations that failed earlier still decide the result.
    r.quit_ = true;
    return "";
  }
};

// Actions index their words directly, so the minimum count of a row has to cover the highest index
// its functions read without a size test: "expect static" reads index 5 and needs 6. Optional
// words, as in "call" and "print", are tested for by size in the function.
const std::vector<ScriptCommands::Spec>& ScriptCommands::Table() {
  using S = ScriptCommands;
  // One row per form, in the order of the help text. A form with a second word ("pref") is tried
  // before the plain form of the same command.
  static const std::vector<Spec> table = {
      {"wait", nullptr, 2, 2, "wait SECONDS", "advance that much game time (up to 3600), frame by frame", S::Seconds,
       S::Wait},
      {"frames", nullptr, 2, 2, "frames N", "advance N frames (up to 216000)", S::FrameCount, S::Frames},
      {"load", nullptr, 2, 2, "load N", "load the scene with build index N; it starts on the next frame", S::BuildIndex,
       S::Load},
      {"quit", nullptr, 1, 1, "quit", "end the run here", nullptr, S::Quit},
      {"click", nullptr, 2, 2, "click TARGET", "click a button; refused if missing, hidden or not interactable",
       nullptr, S::Pointer},
      {"press", nullptr, 2, 2, "press TARGET", "pointer down on a held control (pedal, nitro)", nullptr, S::Pointer},
      {"release", nullptr, 2, 2, "release TARGET", "pointer up on a held control", nullptr, S::Pointer},
      {"call", nullptr, 3, 4, "call TARGET METHOD [INT]", "run a component's registered operation", S::CallArg,
       S::Call},
      {"key", nullptr, 3, 3, "key down|up NAME", "press or let go of a keyboard key", S::KeyWords, S::Key},
      {"axis", nullptr, 3, 3, "axis NAME VALUE", "hold a named input axis at VALUE until changed", S::AxisValue,
       S::Axis},
      {"tilt", nullptr, 4, 4, "tilt X Y Z", "set the accelerometer", S::ThreeNumbers, S::Tilt},
      {"pointer", nullptr, 3, 3, "pointer X Y", "move the mouse pointer to canvas pixels from the top left",
       S::TwoNumbers, S::MovePointer},
      {"mouse", nullptr, 3, 3, "mouse down|up left|right|middle", "press or let go of a mouse button", S::MouseWords,
       S::Mouse},
      {"set", "pref", 4, 4, "set pref KEY VALUE|absent", "store a preference, or remove it", S::PrefValue, S::SetPref},
      {"set", "static", 5, 5, "set static CLASS FIELD VALUE", "set a registered static field", nullptr, S::SetStatic},
      {"set", nullptr, 4, 4, "set TARGET FIELD VALUE", "set a registered field of plain type", nullptr, S::SetField},
      {"autopilot", nullptr, 2, 2, "autopilot on|off",
       "drive the spawned vehicle by its landscape's route (gameplay scene)", S::OnOff, S::Autopilot},
      {"screenshot", nullptr, 2, 2, "screenshot FILE", "write the next rendered frame as PNG", nullptr, S::Screenshot},
      {"print", "pref", 3, 3, "print pref KEY", "one JSON line: {\"pref\":KEY,\"value\":N or null}", nullptr,
       S::PrintPref},
      {"print", "static", 3, 4, "print static CLASS [FIELD]", "one JSON line with the static fields (or one)", nullptr,
       S::PrintStatic},
      {"print", nullptr, 2, 3, "print TARGET [FIELD]", "one JSON line with the registered fields (or one)", nullptr,
       S::Print},
      {"expect", "text", 4, 4, "expect text TARGET \"TEXT\"", "the text of a text widget", nullptr, S::ExpectText},
      {"expect", "active", 4, 4, "expect active TARGET true|false", "whether the object (or component) is active",
       S::TrueFalse, S::ExpectActive},
      {"expect", "pref", 4, 4, "expect pref KEY VALUE|absent", "a stored preference", S::PrefValue, S::ExpectPref},
      {"expect", "scene", 3, 3, "expect scene N", "the active scene's build index", S::SceneIndex, S::ExpectScene},
      {"expect", "static", 6, 6, "expect static CLASS FIELD OP VALUE",
       "compare a static field; OP is == != < <= > >=", S::StaticOp, S::ExpectStatic},
      {"expect", nullptr, 5, 5, "expect TARGET FIELD OP VALUE", "compare a field; strings in double quotes",
       S::TargetOp, S::Expect},
  };
  return table;
}

// The list may not be empty. A matching form word wins at once, even with a wrong word count, so
// "set pref X" gets the usage line of "set pref". Quoting the second word avoids the form: print
// "pref" looks for an object of that name.
const ScriptCommands::Spec* ScriptCommands::Find(const Words& w) {
  const Spec* plain = nullptr;
  for (const Spec& s : Table()) {
    if (w[0] != s.name) continue;
    if (!s.form) plain = plain ? plain : &s;
    else if (w.size() >= 2 && !w[1].quoted && w[1] == s.form) return &s;
  }
  return plain;
}

std::string AutomationRunner::HelpText() {
  std::string out;
  for (const auto& s : ScriptCommands::Table()) {
    std::string usage = s.usage;
    // Pads the usage to 36 columns: "quit" gets 32 spaces. A usage of 36 or more characters gets
    // one space, which also keeps the unsigned subtraction from wrapping.
    out += usage + std::string(usage.size() < 36 ? 36 - usage.size() : 1, ' ') + s.help + "\n";
  }
  return out;
}

namespace {
// The shape of a command: "" when it is well formed.
std::string CheckSyntax(const Words& w) {
  const ScriptCommands::Spec* s = ScriptCommands::Find(w);
  if (!s) return "unknown command " + Excerpt(w[0].text);
  // The count has to be tested before the check runs, since checks read words without looking at
  // the size.
  if (w.size() < s->minWords || w.size() > s->maxWords) return std::string("usage: ") + s->usage;
  return s->check ? s->check(w) : "";
}
}  // namespace

// Replaces the stored commands and stops at the first bad line, so a typo at the end of a script
// shows up before any command has acted. After a failure the commands before that line are still
// stored.
bool AutomationRunner::Load(std::istream& in, std::string& error) {
  commands_.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the reported number matches the line in the script's
    // text.
    ++number;
    Command c;
    c.line = number;
    std::string why;
    if (!SplitCommandLine(line, c.words, why)) {
      error = "ERROR line " + std::to_string(number) + ": " + why;
      return false;
    }
    // Blank lines (whatever their whitespace, Windows line ends included) and comments.
    if (c.words.empty() || (!c.words[0].quoted && c.words[0].text[0] == '#')) continue;
    size_t first = 0, last = line.size();
    while (first < last && IsBlank(line[first])) ++first;
    while (last > first && IsBlank(line[last - 1])) --last;
    // The line is kept as written, with its quotes, for the message that Fail prints.
    c.text = line.substr(first, last - first);
    if (why = CheckSyntax(c.words); !why.empty()) {
      error = "ERROR line " + std::to_string(number) + ": " + why;
      return false;
    }
    commands_.push_back(std::move(c));
  }
  // The loop also ends on a read error, which would otherwise look like a shorter script. Reaching
  // the end of the input does not set this state.
  if (in.bad()) {
    error = "ERROR: the script could not be read";
    return false;
  }
  return true;
}

// Returns whether the run may go on. After the first false, further calls run no frame.
bool AutomationRunner::Frame() {
  if (quit_) return false;
  engine_.RunFrame();
  ++framesRun_;
  // A limit of 0 or less means none. The frame that reaches the limit is still run in full: with a
  // limit of 3, the calls return true, true and false.
  if (engine_.quitRequested() || (frameLimit_ > 0 && framesRun_ >= frameLimit_)) {
    quit_ = true;
    return false;
  }
  return true;
}

// Returns 2 when a command could not be carried out, 1 when expectations failed, and 0 otherwise.
// The quit flag, the frame count and the failure count are not reset here or in Load, so they
// carry over to a later run on the same runner.
int AutomationRunner::Run() {
  for (const Command& c : commands_) {
    if (quit_) break;
    std::string why = Execute(c);
    if (!why.empty()) {
      err_("ERROR line " + std::to_string(c.line) + ": " + why);
      return 2;
    }
  }
  return failures_ > 0 ? 1 : 0;
}

std::string AutomationRunner::Execute(const Command& cmd) {
  if (cmd.words.empty()) return "";
  // The result is null for an unknown command, but CheckSyntax reports that case before the
  // pointer is used.
  const ScriptCommands::Spec* s = ScriptCommands::Find(cmd.words);
  // Commands made in code skip Load's check: check them here, so no action reads a missing word.
  if (std::string why = CheckSyntax(cmd.words); !why.empty()) return why;
  return s->run(*this, cmd);
}

}  // namespace engine
