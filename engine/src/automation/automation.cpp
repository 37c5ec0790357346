#include "engine/automation/automation.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "automation/value_json.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/pointer_control.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"

using nlohmann::json;

namespace engine {

bool SplitCommandLine(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          word.push_back(line[i++]);
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word.push_back(c);
        }
      }
      if (!closed) {
        error = "unterminated quoted string";
        return false;
      }
      // Remember that it was quoted: strings in expectations are compared as strings.
      word = "\x01" + word;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return true;
}

namespace {

bool IsQuoted(const std::string& w) { return !w.empty() && w[0] == '\x01'; }
std::string Unquote(const std::string& w) { return IsQuoted(w) ? w.substr(1) : w; }

bool ParseNumber(const std::string& w, double& out) {
  std::string s = Unquote(w);
  if (IsQuoted(w) || s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

bool ParseInt(const std::string& w, long long& out) {
  std::string s = Unquote(w);
  if (IsQuoted(w) || s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

/// A literal from a script: a quoted word is a string; otherwise JSON (numbers, true, false,
/// null, arrays), and a bare word that is not JSON is a string.
json ParseLiteral(const std::string& w) {
  if (IsQuoted(w)) return json(Unquote(w));
  json j = json::parse(w, nullptr, false);
  if (j.is_discarded()) return json(w);
  return j;
}

Value JsonToValue(const json& j) {
  switch (j.type()) {
    case json::value_t::boolean: return Value(j.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return Value(j.get<int64_t>());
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

bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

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
  if (w == "left") return 0;
  if (w == "right") return 1;
  if (w == "middle") return 2;
  return -1;
}

const std::vector<std::string> kOps = {"==", "!=", "<", "<=", ">", ">="};
bool IsOp(const std::string& w) { return std::find(kOps.begin(), kOps.end(), w) != kOps.end(); }

// What a TARGET names: an object, and possibly one of its components.
struct Target {
  SceneObject* object = nullptr;
  Component* component = nullptr;
};

std::string ResolveTarget(Engine& engine, const std::string& text, Target& out) {
  std::string t = Unquote(text);
  if (t.empty()) return "empty target";
  if (t[0] == '@') {
    std::string rest = t.substr(1);
    size_t dot = rest.find('.');
    std::string type = rest.substr(0, dot);
    if (!Registry::Find(type)) return "unknown component type " + type;
    Component* c = engine.FindComponentByTypeName(type);
    if (!c) return "no active " + type + " in the loaded scenes";
    out = {&c->object(), c};
    while (dot != std::string::npos) {
      size_t next = rest.find('.', dot + 1);
      std::string field = rest.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
      const TypeInfo* info = out.component ? Registry::Of(*out.component) : nullptr;
      const FieldInfo* f = info ? info->field(field) : nullptr;
      if (!f) return (info ? info->name : std::string("object")) + " has no field " + field;
      Value v = f->get(*out.component);
      auto* h = v.get<Handle<Object>>();
      Object* o = h ? h->get() : nullptr;
      if (!o) return t.substr(0, dot + 2 + field.size()) + " is empty";
      if (auto* cc = dynamic_cast<Component*>(o)) out = {&cc->object(), cc};
      else if (auto* so = dynamic_cast<SceneObject*>(o)) out = {so, nullptr};
      dot = next;
    }
    return "";
  }
  SceneObject* o = engine.FindByPath(t);
  if (!o) return "no object " + t;
  out = {o, nullptr};
  return "";
}

// Reads FIELD of a target: the component's field, or on an object its own properties or the
// first component that has the field.
std::string ReadField(const Target& t, const std::string& field, json& out) {
  if (t.component) {
    const TypeInfo* info = Registry::Of(*t.component);
    const FieldInfo* f = info ? info->field(field) : nullptr;
    if (!f) return t.component->typeName() + " has no field " + field;
    out = ValueToJson(f->get(*t.component));
    return "";
  }
  SceneObject& o = *t.object;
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
  return o.path() + " has no field " + field;
}

std::string WriteField(const Target& t, const std::string& field, const std::string& literal) {
  auto write = [&](Component& c, const FieldInfo& f) -> std::string {
    if (!f.plain) return "field " + field + " is not a plain value";
    std::string err;
    if (!f.set(c, JsonToValue(ParseLiteral(literal)), err)) return field + ": " + err;
    return "";
  };
  if (t.component) {
    const TypeInfo* info = Registry::Of(*t.component);
    const FieldInfo* f = info ? info->field(field) : nullptr;
    if (!f) return t.component->typeName() + " has no field " + field;
    return write(*t.component, *f);
  }
  for (auto& c : t.object->components()) {
    if (c->destroyed()) continue;
    const TypeInfo* info = Registry::Of(*c);
    if (const FieldInfo* f = info ? info->field(field) : nullptr) return write(*c, *f);
  }
  return t.object->path() + " has no field " + field;
}

}  // namespace

AutomationRunner::AutomationRunner(Engine& engine) : engine_(engine) {
  out_ = [](const std::string& s) { std::cout << s << std::endl; };
  err_ = [](const std::string& s) { std::cerr << s << std::endl; };
}

void AutomationRunner::SetOutput(std::function<void(const std::string&)> out,
                                 std::function<void(const std::string&)> errors) {
  out_ = std::move(out);
  err_ = std::move(errors);
}

bool AutomationRunner::LoadText(const std::string& text, std::string& error) {
  std::istringstream in(text);
  return Load(in, error);
}

namespace {
// Checks the shape of a command; "" when it is well formed.
std::string CheckSyntax(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  size_t n = w.size();
  double d;
  long long i;
  auto count = [&](size_t lo, size_t hi, const char* usage) -> std::string {
    if (n < lo || n > hi) return std::string("usage: ") + usage;
    return "";
  };
  if (c == "wait") {
    if (auto e = count(2, 2, "wait SECONDS"); !e.empty()) return e;
    if (!ParseNumber(w[1], d) || d < 0) return "wait needs a number of seconds >= 0, got " + Unquote(w[1]);
    return "";
  }
  if (c == "frames") {
    if (auto e = count(2, 2, "frames N"); !e.empty()) return e;
    if (!ParseInt(w[1], i) || i < 0) return "frames needs a whole number >= 0, got " + Unquote(w[1]);
    return "";
  }
  if (c == "load") {
    if (auto e = count(2, 2, "load N"); !e.empty()) return e;
    if (!ParseInt(w[1], i)) return "load needs a build index, got " + Unquote(w[1]);
    return "";
  }
  if (c == "click" || c == "press" || c == "release") return count(2, 2, "click|press|release TARGET");
  if (c == "call") {
    if (auto e = count(3, 4, "call TARGET METHOD [INT]"); !e.empty()) return e;
    if (n == 4 && !ParseInt(w[3], i)) return "call takes an integer argument, got " + Unquote(w[3]);
    return "";
  }
  if (c == "key") {
    if (auto e = count(3, 3, "key down|up NAME"); !e.empty()) return e;
    if (w[1] != "down" && w[1] != "up") return "usage: key down|up NAME";
    if (!IsKnownKeyName(Unquote(w[2]))) return "unknown key " + Unquote(w[2]);
    return "";
  }
  if (c == "axis") {
    if (auto e = count(3, 3, "axis NAME VALUE"); !e.empty()) return e;
    if (!ParseNumber(w[2], d)) return "axis needs a number, got " + Unquote(w[2]);
    return "";
  }
  if (c == "tilt") {
    if (auto e = count(4, 4, "tilt X Y Z"); !e.empty()) return e;
    for (size_t k = 1; k < 4; ++k)
      if (!ParseNumber(w[k], d)) return "tilt needs three numbers, got " + Unquote(w[k]);
    return "";
  }
  if (c == "pointer") {
    if (auto e = count(3, 3, "pointer X Y"); !e.empty()) return e;
    for (size_t k = 1; k < 3; ++k)
      if (!ParseNumber(w[k], d)) return "pointer needs two numbers (canvas pixels from the top left), got " + Unquote(w[k]);
    return "";
  }
  if (c == "mouse") {
    if (auto e = count(3, 3, "mouse down|up left|right|middle"); !e.empty()) return e;
    if (w[1] != "down" && w[1] != "up") return "usage: mouse down|up left|right|middle";
    if (MouseButtonFromWord(w[2]) < 0) return "unknown mouse button " + Unquote(w[2]) + " (use left, right or middle)";
    return "";
  }
  if (c == "set") {
    if (n >= 2 && w[1] == "pref") {
      if (auto e = count(4, 4, "set pref KEY VALUE|absent"); !e.empty()) return e;
      if (w[3] != "absent" && !ParseInt(w[3], i)) return "a preference is a whole number or absent, got " + Unquote(w[3]);
      return "";
    }
    if (n >= 2 && w[1] == "static") return count(5, 5, "set static CLASS FIELD VALUE");
    return count(4, 4, "set TARGET FIELD VALUE");
  }
  if (c == "autopilot") {
    if (auto e = count(2, 2, "autopilot on|off"); !e.empty()) return e;
    if (w[1] != "on" && w[1] != "off") return "usage: autopilot on|off";
    return "";
  }
  if (c == "screenshot") return count(2, 2, "screenshot FILE");
  if (c == "print") {
    if (n >= 2 && w[1] == "pref") return count(3, 3, "print pref KEY");
    if (n >= 2 && w[1] == "static") return count(3, 4, "print static CLASS [FIELD]");
    return count(2, 3, "print TARGET [FIELD]");
  }
  if (c == "expect") {
    if (n < 2) return "usage: expect ...";
    const std::string& k = w[1];
    if (k == "text") return count(4, 4, "expect text TARGET \"TEXT\"");
    if (k == "active") {
      if (auto e = count(4, 4, "expect active TARGET true|false"); !e.empty()) return e;
      if (w[3] != "true" && w[3] != "false") return "usage: expect active TARGET true|false";
      return "";
    }
    if (k == "pref") {
      if (auto e = count(4, 4, "expect pref KEY VALUE|absent"); !e.empty()) return e;
      if (w[3] != "absent" && !ParseInt(w[3], i)) return "a preference is a whole number or absent, got " + Unquote(w[3]);
      return "";
    }
    if (k == "scene") {
      if (auto e = count(3, 3, "expect scene N"); !e.empty()) return e;
      if (!ParseInt(w[2], i)) return "expect scene needs a build index";
      return "";
    }
    if (k == "static") {
      if (auto e = count(6, 6, "expect static CLASS FIELD OP VALUE"); !e.empty()) return e;
      if (!IsOp(w[4])) return "unknown comparison " + w[4] + " (use == != < <= > >=)";
      return "";
    }
    if (auto e = count(5, 5, "expect TARGET FIELD OP VALUE"); !e.empty()) return e;
    if (!IsOp(w[3])) return "unknown comparison " + w[3] + " (use == != < <= > >=)";
    return "";
  }
  if (c == "quit") return count(1, 1, "quit");
  return "unknown command " + c;
}
}  // namespace

bool AutomationRunner::Load(std::istream& in, std::string& error) {
  commands_.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Command c;
    c.line = number;
    c.text = line.substr(first);
    std::string why;
    if (!SplitCommandLine(c.text, c.words, why) || (why = CheckSyntax(c.words), !why.empty())) {
      error = "ERROR line " + std::to_string(number) + ": " + why;
      return false;
    }
    commands_.push_back(std::move(c));
  }
  return true;
}

bool AutomationRunner::Frame() {
  if (quit_) return false;
  engine_.RunFrame();
  ++framesRun_;
  if (engine_.quitRequested() || (frameLimit_ > 0 && framesRun_ >= frameLimit_)) {
    quit_ = true;
    return false;
  }
  return true;
}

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
  const auto& w = cmd.words;
  const std::string& c = w[0];
  auto fail = [&](const json& got) {
    ++failures_;
    err_("FAIL line " + std::to_string(cmd.line) + ": " + cmd.text + ": got " + got.dump());
  };

  if (c == "wait") {
    double seconds = 0;
    ParseNumber(w[1], seconds);
    double until = Time::timeAsDouble() + seconds;
    while (Time::timeAsDouble() < until - 1e-9) {
      if (Time::timeScale() <= 0) return "time is stopped (time scale 0); use frames";
      if (!Frame()) return "";
    }
    return "";
  }
  if (c == "frames") {
    long long n = 0;
    ParseInt(w[1], n);
    for (long long k = 0; k < n; ++k)
      if (!Frame()) break;
    return "";
  }
  if (c == "load") {
    long long n = 0;
    ParseInt(w[1], n);
    if (n < 0 || size_t(n) >= engine_.buildScenes().size()) return "no scene with build index " + std::to_string(n);
    engine_.LoadScene(int(n));
    Frame();
    if (engine_.activeScene().buildIndex != int(n)) return "scene " + std::to_string(n) + " did not load: " + engine_.lastLoadError();
    return "";
  }
  if (c == "click" || c == "press" || c == "release") {
    Target t;
    if (auto e = ResolveTarget(engine_, w[1], t); !e.empty()) return c + " " + Unquote(w[1]) + " refused: " + e;
    PointerControl* control = t.component ? dynamic_cast<PointerControl*>(t.component) : nullptr;
    if (!control)
      for (auto& comp : t.object->components())
        if (!comp->destroyed() && (control = dynamic_cast<PointerControl*>(comp.get()))) break;
    if (!control) return c + " " + Unquote(w[1]) + " refused: it is not a control";
    if (c != "release") {
      std::string reason = control->RefusalReason();
      if (!reason.empty()) return c + " " + Unquote(w[1]) + " refused: " + reason;
    }
    if (c == "click") control->ScriptClick();
    else if (c == "press") control->ScriptPress();
    else control->ScriptRelease();
    return "";
  }
  if (c == "call") {
    Target t;
    if (auto e = ResolveTarget(engine_, w[1], t); !e.empty()) return e;
    std::optional<int> arg;
    if (w.size() == 4) {
      long long a = 0;
      ParseInt(w[3], a);
      arg = int(std::clamp<long long>(a, INT32_MIN, INT32_MAX));
    }
    std::string method = Unquote(w[2]);
    Component* target = t.component;
    if (!target)
      for (auto& comp : t.object->components()) {
        const TypeInfo* info = comp->destroyed() ? nullptr : Registry::Of(*comp);
        if (info && info->operation(method)) {
          target = comp.get();
          break;
        }
      }
    if (!target) return Unquote(w[1]) + " has no operation " + method;
    std::string err;
    if (!engine_.CallOperation(*target, method, arg, &err)) return err;
    return "";
  }
  if (c == "key") {
    Input::NoteDevice("keyboard");
    Input::InjectKey(Unquote(w[2]), w[1] == "down");
    return "";
  }
  if (c == "axis") {
    double v = 0;
    ParseNumber(w[2], v);
    Input::SetAxisOverride(Unquote(w[1]), float(v));
    return "";
  }
  if (c == "tilt") {
    double x = 0, y = 0, z = 0;
    ParseNumber(w[1], x), ParseNumber(w[2], y), ParseNumber(w[3], z);
    Input::SetAcceleration(Vec3(float(x), float(y), float(z)));
    return "";
  }
  if (c == "pointer") {
    double x = 0, y = 0;
    ParseNumber(w[1], x), ParseNumber(w[2], y);
    PointerSpace space = pointerSpace_ ? pointerSpace_() : PointerSpace{};
    // The movement shows in "Mouse X"/"Mouse Y" during the next frame, as a real mouse's would.
    Input::InjectMouseMove(Vec2(float(x) * space.scale, space.windowPixels.y - float(y) * space.scale));
    return "";
  }
  if (c == "mouse") {
    Input::InjectMouseButton(MouseButtonFromWord(w[2]), w[1] == "down");
    return "";
  }
  if (c == "set") {
    if (w[1] == "pref") {
      long long v = 0;
      if (w[3] == "absent") PrefStore::Shared().DeleteKey(Unquote(w[2]));
      else if (ParseInt(w[3], v)) PrefStore::Shared().SetInt(Unquote(w[2]), int(std::clamp<long long>(v, INT32_MIN, INT32_MAX)));
      return "";
    }
    if (w[1] == "static") {
      const StaticInfo* s = Registry::FindStatic(Unquote(w[2]));
      if (!s) return "no static class " + Unquote(w[2]);
      const StaticInfo::Field* f = s->field(Unquote(w[3]));
      if (!f) return s->name + " has no static field " + Unquote(w[3]);
      if (!f->set) return s->name + "." + f->name + " is read-only";
      std::string err;
      if (!f->set(JsonToValue(ParseLiteral(w[4])), err)) return f->name + ": " + err;
      return "";
    }
    Target t;
    if (auto e = ResolveTarget(engine_, w[1], t); !e.empty()) return e;
    return WriteField(t, Unquote(w[2]), w[3]);
  }
  if (c == "autopilot") {
    if (!autopilot_) return "no autopilot yet";
    return autopilot_(w[1] == "on");
  }
  if (c == "screenshot") {
    std::string err;
    if (!engine_.RequestScreenshot(Unquote(w[1]), err)) return "screenshot: " + err;
    Frame();
    return "";
  }
  if (c == "print") {
    if (w[1] == "pref") {
      std::string key = Unquote(w[2]);
      json j = {{"pref", key}, {"value", PrefStore::Shared().HasKey(key) ? json(PrefStore::Shared().GetInt(key)) : json()}};
      out_(j.dump());
      return "";
    }
    if (w[1] == "static") {
      const StaticInfo* s = Registry::FindStatic(Unquote(w[2]));
      if (!s) return "no static class " + Unquote(w[2]);
      json j = {{"static", s->name}};
      if (w.size() == 4) {
        const StaticInfo::Field* f = s->field(Unquote(w[3]));
        if (!f) return s->name + " has no static field " + Unquote(w[3]);
        j[f->name] = ValueToJson(f->get());
      } else {
        for (const auto& f : s->fields) j[f.name] = ValueToJson(f.get());
      }
      out_(j.dump());
      return "";
    }
    Target t;
    if (auto e = ResolveTarget(engine_, w[1], t); !e.empty()) return e;
    json j = {{"target", Unquote(w[1])}};
    if (w.size() == 3) {
      json v;
      if (auto e = ReadField(t, Unquote(w[2]), v); !e.empty()) return e;
      j[Unquote(w[2])] = v;
    } else if (t.component) {
      j["type"] = t.component->typeName();
      const TypeInfo* info = Registry::Of(*t.component);
      if (info)
        for (const auto& f : info->fields) j[f.name] = ValueToJson(f.get(*t.component));
    } else {
      j["name"] = t.object->name;
      j["active"] = t.object->activeInHierarchy();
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
    out_(j.dump());
    return "";
  }
  if (c == "expect") {
    const std::string& kind = w[1];
    if (kind == "scene") {
      long long n = 0;
      ParseInt(w[2], n);
      if (engine_.activeScene().buildIndex != n) fail(engine_.activeScene().buildIndex);
      return "";
    }
    if (kind == "pref") {
      std::string key = Unquote(w[2]);
      bool has = PrefStore::Shared().HasKey(key);
      json got = has ? json(PrefStore::Shared().GetInt(key)) : json("absent");
      long long v = 0;
      bool ok = w[3] == "absent" ? !has : (has && ParseInt(w[3], v) && PrefStore::Shared().GetInt(key) == v);
      if (!ok) fail(got);
      return "";
    }
    if (kind == "active") {
      Target t;
      if (auto e = ResolveTarget(engine_, w[2], t); !e.empty()) return e;
      bool active = t.component ? t.component->isActiveAndEnabled() : t.object->activeInHierarchy();
      if (active != (w[3] == "true")) fail(active);
      return "";
    }
    if (kind == "text") {
      Target t;
      if (auto e = ResolveTarget(engine_, w[2], t); !e.empty()) return e;
      json text;
      if (auto e = ReadField(t, "text", text); !e.empty()) return Unquote(w[2]) + " shows no text";
      if (!text.is_string() || text.get<std::string>() != Unquote(w[3])) fail(text);
      return "";
    }
    json got;
    std::string op;
    json want;
    if (kind == "static") {
      const StaticInfo* s = Registry::FindStatic(Unquote(w[2]));
      if (!s) return "no static class " + Unquote(w[2]);
      const StaticInfo::Field* f = s->field(Unquote(w[3]));
      if (!f) return s->name + " has no static field " + Unquote(w[3]);
      got = ValueToJson(f->get());
      op = w[4];
      want = ParseLiteral(w[5]);
    } else {
      Target t;
      if (auto e = ResolveTarget(engine_, w[1], t); !e.empty()) return e;
      if (auto e = ReadField(t, Unquote(w[2]), got); !e.empty()) return e;
      op = w[3];
      want = ParseLiteral(w[4]);
    }
    bool ok;
    if (op == "==" || op == "!=") {
      ok = JsonEqual(got, want) == (op == "==");
    } else {
      if (!got.is_number() || !want.is_number()) return "cannot order " + got.dump() + " and " + want.dump();
      double a = got.get<double>(), b = want.get<double>();
      ok = op == "<" ? a < b : op == "<=" ? a <= b || NearlyEqual(a, b) : op == ">" ? a > b : a >= b || NearlyEqual(a, b);
    }
    if (!ok) fail(got);
    return "";
  }
  if (c == "quit") {
    quit_ = true;
    return "";
  }
  return "unknown command " + c;
}

}  // namespace engine
