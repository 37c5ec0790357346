/*
 * Turns JSON text into descriptions of object trees, builds live objects from them, and loads
 * scenes either at once or on a worker thread. Parsing and preparing need no live objects, so a
 * worker can do both. Building creates objects and components first and sets their fields second,
 * so a reference may point forward in the tree; activation comes last. Templates and copies of
 * live objects take the same build path as scenes. CommitScene replaces the current scene only
 * after the new one was built without an error.
 */
#include "core/scene_load.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/lifecycle.h"
#include "engine/core/asset.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/parallel.h"
#include "engine/core/startup_trace.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

using nlohmann::json;

namespace engine {

// ---- parsing -------------------------------------------------------------------------------------

namespace {

constexpr int kFormatVersion = 1;
// Deeper files are refused before parsing, so no recursion below can run out of stack, and the
// pointers kept per object stay short (loading cost grows with the file, not its depth squared).
constexpr int kMaxNesting = 128;
// Templates that place templates, that place templates...
constexpr size_t kMaxTemplateDepth = 16;

// Thrown by Parser::Fail to leave any depth of the recursion at once. ParseObjectTree catches it
// and turns it into one message of file, pointer and reason.
struct ParseError {
  std::string pointer;
  std::string what;
};

// Holds the state of one file's parse. Problems that make the file unusable go through Fail and
// end the parse; unknown keys and unknown fields go through Warn and are skipped, so such a file
// still loads.
struct Parser {
  std::string file;
  // Objects and components share this one set, so an object and a component of the same file
  // cannot both use id 7.
  std::set<int> ids;
  // References are only collected during the parse, because the id may be declared further down.
  // ParseObjectTree compares the list with ids once everything has been read.
  std::vector<std::pair<int, std::string>> refs;  // id, pointer of the use

  [[noreturn]] void Fail(const std::string& pointer, const std::string& what) { throw ParseError{pointer, what}; }
  void Warn(const std::string& pointer, const std::string& what) { Log::Line(file + ": " + pointer + ": " + what); }

  // Turns a JSON value into a Value, recursing through arrays and objects. The shape of an object
  // decides what it becomes: {"ref": 3} is a reference and {"asset": "..."} an asset path only
  // while that is the sole key, and an object with a "method" key is taken as a binding. Anything
  // else stays a plain object, so {"ref": 3, "x": 1} is not a reference and its id is not checked.
  Value Convert(const json& j, const std::string& ptr) {
    switch (j.type()) {
      case json::value_t::null: return {};
      case json::value_t::boolean: return Value(j.get<bool>());
      case json::value_t::number_integer: return Value(j.get<int64_t>());
      case json::value_t::number_unsigned: {
        uint64_t u = j.get<uint64_t>();
        // Value is given a signed number, so larger unsigned ones are clamped instead of wrapping:
        // 18446744073709551615 becomes 9223372036854775807, not -1.
        return Value(int64_t(u > uint64_t(INT64_MAX) ? INT64_MAX : u));
      }
      case json::value_t::number_float: return Value(j.get<double>());
      case json::value_t::string: return Value(j.get<std::string>());
      case json::value_t::array: {
        ValueArray a;
        for (size_t i = 0; i < j.size(); ++i) a.push_back(Convert(j[i], ptr + "/" + std::to_string(i)));
        return Value(std::move(a));
      }
      case json::value_t::object: {
        if (j.size() == 1 && j.contains("ref")) {
          if (!j["ref"].is_number_integer()) Fail(ptr + "/ref", "expected an id number");
          int id = Int(j["ref"], ptr + "/ref");
          refs.push_back({id, ptr});
          return Value(LocalRef{id});
        }
        if (j.size() == 1 && j.contains("asset")) {
          if (!j["asset"].is_string()) Fail(ptr + "/asset", "expected an asset path");
          if (!Assets::InsideRoot(j["asset"].get<std::string>()))
            Fail(ptr + "/asset",
                 "\"" + Excerpt(j["asset"].get<std::string>()) + "\" is not a path inside the assets folder");
          return Value(AssetPath{j["asset"].get<std::string>()});
        }
        if (j.contains("method")) {
          Binding b;
          if (!j.contains("target") || !j["target"].is_number_integer())
            Fail(ptr + "/target", "a binding needs a target id");
          if (!j.contains("component") || !j["component"].is_string())
            Fail(ptr + "/component", "a binding needs a component type");
          if (!j["method"].is_string()) Fail(ptr + "/method", "expected an operation name");
          b.targetRef = LocalRef{Int(j["target"], ptr + "/target")};
          refs.push_back({b.targetRef.id, ptr + "/target"});
          b.component = j["component"].get<std::string>();
          b.method = j["method"].get<std::string>();
          if (j.contains("arg")) {
            if (!j["arg"].is_number_integer()) Fail(ptr + "/arg", "expected an integer argument");
            b.arg = Int(j["arg"], ptr + "/arg");
          }
          // The component type and its operation are looked up during the parse, so a misspelt
          // name is refused with its pointer before any object is built.
          const TypeInfo* t = Registry::Find(b.component);
          if (!t) Fail(ptr + "/component", "unknown component type \"" + Excerpt(b.component) + "\"");
          if (!t->operation(b.method))
            Fail(ptr + "/method", b.component + " has no operation \"" + Excerpt(b.method) + "\"");
          return Value(std::move(b));
        }
        ValueObject o;
        for (auto& [k, v] : j.items()) o.emplace_back(k, Convert(v, ptr + "/" + PointerToken(k)));
        return Value(std::move(o));
      }
      default: Fail(ptr, "unsupported value");
    }
  }

  // Leaves out untouched when there is no id. Zero is refused because BuildObject reads an id of 0
  // as "none" and would not register it.
  void AddId(const json& j, const std::string& ptr, int& out) {
    if (!j.contains("id")) return;
    if (!j["id"].is_number_integer()) Fail(ptr + "/id", "expected an id number");
    out = Int(j["id"], ptr + "/id");
    if (out == 0) Fail(ptr + "/id", "id 0 is reserved");
    if (!ids.insert(out).second) Fail(ptr + "/id", "id " + std::to_string(out) + " is used twice");
  }

  // A JSON number as a float; refused when no float holds it.
  float Float(const json& j, const std::string& ptr) {
    double d = j.get<double>();
    // The bound lies a little below the largest float, about 3.4e38, so the cast cannot overflow.
    // Written as a negated range, the test would also refuse a NaN, which fails both comparisons.
    if (!(d >= -3.0e38 && d <= 3.0e38)) Fail(ptr, "number out of range");
    return float(d);
  }

  // A JSON integer as an int; refused outside the int range.
  int Int(const json& j, const std::string& ptr) {
    // Must come before the signed read below: 18446744073709551615 read as int64_t is -1, which
    // would pass the range check as a valid int.
    if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT32_MAX)) Fail(ptr, "number out of range");
    int64_t v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) Fail(ptr, "number out of range");
    return int(v);
  }

  Vec3 ReadVec3(const json& j, const std::string& ptr) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
      Fail(ptr, "expected [x, y, z]");
    return {Float(j[0], ptr + "/0"), Float(j[1], ptr + "/1"), Float(j[2], ptr + "/2")};
  }

  // Three numbers are Euler angles in degrees, four are a quaternion. Any other shape is refused,
  // so the result is usable as a rotation without further checks by the caller.
  Quat ReadRotation(const json& j, const std::string& ptr) {
    if (j.is_array() && j.size() == 3) return EulerDegrees(ReadVec3(j, ptr));
    if (j.is_array() && j.size() == 4 && j[0].is_number() && j[1].is_number() && j[2].is_number() && j[3].is_number()) {
      // The file stores x, y, z, w but the constructor takes w first, hence index 3 in front.
      Quat q(Float(j[3], ptr + "/3"), Float(j[0], ptr + "/0"), Float(j[1], ptr + "/1"), Float(j[2], ptr + "/2"));
      float len = glm::length(q);
      // Guards the division that normalizes the quaternion. [0, 0, 0, 2] has length 2 and becomes
      // w = 1, while [0, 0, 0, 0] is refused. Components so large that their length overflows to
      // infinity fail the upper bound.
      if (!(len > 1e-6f && len < 1e30f)) Fail(ptr, "a rotation quaternion needs a length above 0");
      return q / len;
    }
    Fail(ptr, "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
  }

  // Fills c from one entry of a "components" array. The type is resolved first because the fields
  // are looked up in it. objectName serves the warnings only.
  void ParseComponent(const json& j, const std::string& ptr, ComponentDesc& c, const std::string& objectName) {
    if (!j.is_object()) Fail(ptr, "expected a component object");
    if (!j.contains("type") || !j["type"].is_string()) Fail(ptr + "/type", "a component needs a type");
    std::string type = j["type"].get<std::string>();
    c.type = Registry::Find(type);
    if (!c.type) Fail(ptr + "/type", "unknown component type \"" + Excerpt(type) + "\"");
    // Kept so that a problem found later, while the object is being built, can still name the
    // place in the file.
    c.pointer = ptr;
    AddId(j, ptr, c.id);
    if (j.contains("enabled")) {
      if (!j["enabled"].is_boolean()) Fail(ptr + "/enabled", "expected true or false");
      c.enabled = j["enabled"].get<bool>();
      // Records that the file gave a value. ApplyOverrides needs this to tell "enabled": true from
      // a missing key, which has to leave the template's setting alone.
      c.hasEnabled = true;
    }
    for (auto& [key, v] : j.items())
      if (key != "type" && key != "id" && key != "enabled" && key != "fields")
        Warn(ptr, "object \"" + Excerpt(objectName) + "\": unknown key \"" + Excerpt(key) + "\"");
    if (!j.contains("fields")) return;
    if (!j["fields"].is_object()) Fail(ptr + "/fields", "expected an object of field values");
    for (auto& [key, v] : j["fields"].items()) {
      std::string fptr = ptr + "/fields/" + PointerToken(key);
      const FieldInfo* f = c.type->field(key);
      if (!f) {
        Warn(fptr, "object \"" + Excerpt(objectName) + "\": " + type + " has no field \"" + Excerpt(key) + "\"");
        continue;
      }
      // The FieldInfo pointer is stored with the converted value, so preparing and setting the
      // field later need no second lookup by name.
      c.fields.push_back({f, Convert(v, fptr), fptr});
    }
  }

  // Reads one object and, by recursion, its children. The order matters in two places: the
  // template is loaded before the overrides, which are only allowed with one, and the name is read
  // before the components, whose warnings quote it.
  void ParseObject(const json& j, const std::string& ptr, ObjectDesc& o) {
    if (!j.is_object()) Fail(ptr, "expected an object");
    o.pointer = ptr;
    AddId(j, ptr, o.id);
    static const std::set<std::string> known = {"id",       "name",  "tag",        "layer",    "active",   "position",
                                                "rotation", "scale", "components", "children", "template", "overrides"};
    for (auto& [key, v] : j.items())
      if (!known.count(key)) Warn(ptr, "unknown key \"" + Excerpt(key) + "\"");
    if (j.contains("template")) {
      if (!j["template"].is_string()) Fail(ptr + "/template", "expected a template path");
      std::string path = j["template"].get<std::string>(), error;
      if (!Assets::InsideRoot(path))
        Fail(ptr + "/template", "\"" + Excerpt(path) + "\" is not a path inside the assets folder");
      // Loading a template parses its file through the loader set in RegisterTemplateLoader, which
      // may come back here for templates placed inside it. A failure there becomes a failure of
      // this file, at this pointer.
      auto t = std::dynamic_pointer_cast<Template>(Assets::TryLoadAs(typeid(Template), path, error));
      if (!t) Fail(ptr + "/template", error);
      o.templ = t;
    }
    if (j.contains("name")) {
      if (!j["name"].is_string()) Fail(ptr + "/name", "expected a string");
      o.name = j["name"].get<std::string>();
      o.hasName = true;
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) Fail(ptr + "/tag", "expected a string");
      o.tag = j["tag"].get<std::string>();
      o.hasTag = true;
    }
    if (j.contains("layer")) {
      const json& l = j["layer"];
      if (l.is_string()) {
        // A negative result means the name is unknown. Numbers skip the lookup but have to be in
        // 0..31.
        o.layer = Layers::NameToLayer(l.get<std::string>());
        if (o.layer < 0) Fail(ptr + "/layer", "unknown layer \"" + Excerpt(l.get<std::string>()) + "\"");
      } else if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31) {
        o.layer = int(l.get<int64_t>());
      } else {
        Fail(ptr + "/layer", "expected a layer name or a number 0..31");
      }
      o.hasLayer = true;
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) Fail(ptr + "/active", "expected true or false");
      o.active = j["active"].get<bool>();
      o.hasActive = true;
    }
    // Each value given in the file also sets its has flag. For a template instance or an override
    // only flagged values are written, so a key left out keeps what the template says.
    if (j.contains("position")) o.position = ReadVec3(j["position"], ptr + "/position"), o.hasPosition = true;
    if (j.contains("rotation")) o.rotation = ReadRotation(j["rotation"], ptr + "/rotation"), o.hasRotation = true;
    if (j.contains("scale")) o.scale = ReadVec3(j["scale"], ptr + "/scale"), o.hasScale = true;
    if (j.contains("components")) {
      if (!j["components"].is_array()) Fail(ptr + "/components", "expected an array");
      for (size_t i = 0; i < j["components"].size(); ++i) {
        o.components.emplace_back();
        ParseComponent(j["components"][i], ptr + "/components/" + std::to_string(i), o.components.back(), o.name);
      }
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) Fail(ptr + "/children", "expected an array");
      for (size_t i = 0; i < j["children"].size(); ++i) {
        // The element is added first and filled in place. The reference from back() stays valid
        // during the call, since the recursion appends to the child's own vectors and not to this
        // one.
        o.children.emplace_back();
        ParseObject(j["children"][i], ptr + "/children/" + std::to_string(i), o.children.back());
      }
    }
    if (j.contains("overrides")) {
      if (!o.templ) Fail(ptr + "/overrides", "only a template instance has overrides");
      if (!j["overrides"].is_array()) Fail(ptr + "/overrides", "expected an array");
      for (size_t i = 0; i < j["overrides"].size(); ++i)
        ParseOverride(j["overrides"][i], ptr + "/overrides/" + std::to_string(i), o);
    }
  }

  // An override reads like an object without children, ids or a template of its own, plus the
  // path of the template's object it changes.
  void ParseOverride(const json& j, const std::string& ptr, ObjectDesc& instance) {
    if (!j.is_object()) Fail(ptr, "expected an override object");
    std::string path;
    if (j.contains("path")) {
      if (!j["path"].is_string()) Fail(ptr + "/path", "expected an object path such as \"Body\" or \"WheelFL/Model\"");
      path = j["path"].get<std::string>();
    }
    for (const char* key : {"id", "children", "template", "overrides"})
      if (j.contains(key)) Fail(ptr + "/" + key, std::string("an override cannot have \"") + key + "\"");
    // Ids are refused here because ParseObject would accept them and add them to the file's ids,
    // while ApplyOverrides changes existing components and registers no id for them.
    if (j.contains("components") && j["components"].is_array())
      for (size_t i = 0; i < j["components"].size(); ++i)
        if (j["components"][i].is_object() && j["components"][i].contains("id"))
          Fail(ptr + "/components/" + std::to_string(i) + "/id", "an override cannot give ids");
    json rest = j;
    // Taken out of the copy because ParseObject does not know "path" and would warn about it.
    rest.erase("path");
    instance.overrides.emplace_back();
    instance.overrides.back().path = path;
    ParseObject(rest, ptr, instance.overrides.back());
  }
};

std::string LineColumn(const std::string& text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Paths of the templates being parsed on this thread, outermost first. The template loader uses it
// to detect cycles and to limit the depth; it is per thread so that loads on different threads do
// not see each other's chains.
thread_local std::vector<std::string> t_templateStack;

// The byte where brackets first nest deeper than `limit` (strings skipped), or npos.
size_t TooDeep(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted by mistake.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, the text [[[ returns 2, the index of the third bracket; two levels
      // alone pass.
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

}  // namespace

// Returns false with error set when the text is nested too deeply, is not valid JSON, or breaks a
// rule of the format. out may be partly filled by then, so callers use it only after a true
// result.
bool ParseObjectTree(const std::string& file, const std::string& text, ObjectTreeDesc& out, std::string& error) {
  if (size_t at = TooDeep(text, kMaxNesting); at != std::string::npos) {
    error = file + ": " + LineColumn(text, at) + ": nested deeper than " + std::to_string(kMaxNesting) + " levels";
    return false;
  }
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // Keep the reader's own explanation, drop the library's prefix.
    if (size_t p = what.find(": "); p != std::string::npos) what = what.substr(p + 2);
    // The library counts bytes from 1 and LineColumn from 0, hence the minus one. The test for 0
    // keeps the unsigned subtraction from wrapping to a huge position.
    error = file + ": " + LineColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + Excerpt(what, 160);
    return false;
  } catch (const json::exception& e) {
    // A number too large for any type (1e309) and the like.
    std::string what = e.what();
    if (size_t p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    error = file + ": " + Excerpt(what, 160);
    return false;
  }
  Parser p{file, {}, {}};
  out.file = file;
  try {
    if (!j.is_object()) p.Fail("", "expected an object with \"format\" and \"objects\"");
    if (j.contains("format")) {
      if (!j["format"].is_number_integer()) p.Fail("/format", "expected a version number");
      int v = j["format"].get<int>();
      // Only newer formats are refused. A file without "format", or with a lower number, is read
      // by the same rules.
      if (v > kFormatVersion)
        p.Fail("/format", "format " + std::to_string(v) + " is newer than this game reads (" +
                              std::to_string(kFormatVersion) + ")");
    }
    if (!j.contains("objects") || !j["objects"].is_array()) p.Fail("/objects", "expected an array of objects");
    for (size_t i = 0; i < j["objects"].size(); ++i) {
      out.roots.emplace_back();
      p.ParseObject(j["objects"][i], "/objects/" + std::to_string(i), out.roots.back());
    }
    // Other top-level keys are kept as named sections, which CommitScene offers to the engine's
    // systems. Their references are recorded too, so this has to run before the check of refs
    // below.
    for (auto& [key, v] : j.items())
      if (key != "format" && key != "objects") out.sections.emplace_back(key, p.Convert(v, "/" + PointerToken(key)));
    for (auto& [id, ptr] : p.refs)
      if (!p.ids.count(id)) p.Fail(ptr, "no object or component has id " + std::to_string(id));
  } catch (const ParseError& e) {
    error = file + ": " + (e.pointer.empty() ? "/" : e.pointer) + ": " + e.what;
    return false;
  } catch (const json::exception& e) {
    error = file + ": " + Excerpt(e.what(), 160);
    return false;
  }
  return true;
}

namespace {
// Collects the work instead of doing it, so that the total is known for progress and the items can
// be shared between threads. The pointers lead into the description, which must not change while
// they are in use.
void CountPrepare(const ObjectDesc& o, std::vector<std::pair<const FieldInfo*, const Value*>>& items) {
  for (const auto& c : o.components)
    for (const auto& f : c.fields)
      if (f.field->prepare) items.push_back({f.field, &f.value});
  for (const auto& ch : o.children) CountPrepare(ch, items);
}
}  // namespace

int PrepareThreads() { return WorkerThreads(); }

// Calls prepare for the collected fields, on several threads when both the thread count and the
// number of items exceed one. progress is called on the calling thread only. Setting stop ends the
// work between two items, never inside one, and the final progress call is made even then.
void PrepareObjectTree(const ObjectTreeDesc& desc, const std::function<void(size_t, size_t)>& progress, int threads,
                       const std::atomic<bool>* stop) {
  std::vector<std::pair<const FieldInfo*, const Value*>> items;
  for (const auto& r : desc.roots) CountPrepare(r, items);
  auto stopped = [&] { return stop && stop->load(); };
  if (threads > 1 && items.size() > 1) {
    // A long load (a song) no longer holds up the short ones queued behind it.
    std::atomic<size_t> next{0}, done{0};
    auto work = [&](bool report) {
      // fetch_add gives each index to exactly one thread, and a thread that finishes early simply
      // takes the next. Once next has passed the end, every further draw fails the size test and
      // ends that thread's loop.
      for (size_t i; !stopped() && (i = next.fetch_add(1)) < items.size();) {
        items[i].first->prepare(*items[i].second);
        size_t d = done.fetch_add(1) + 1;
        if (report && progress) progress(d, items.size());
      }
    };
    std::vector<std::thread> helpers;
    // The calling thread works as well, so one helper fewer is started, and never more threads
    // than items: with 8 threads and 3 items there are 2 helpers plus the caller.
    for (size_t t = 1; t < std::min(size_t(threads), items.size()); ++t) helpers.emplace_back(work, false);
    work(true);
    for (auto& t : helpers) t.join();
    // The last item may have been finished by a helper, which does not report, so the full count
    // is reported once more here.
    if (progress) progress(items.size(), items.size());
    return;
  }
  for (size_t i = 0; i < items.size() && !stopped(); ++i) {
    if (progress) progress(i, items.size());
    items[i].first->prepare(*items[i].second);
  }
  if (progress) progress(items.size(), items.size());
}

void RegisterTemplateLoader() {
  Assets::RegisterLoader(typeid(Template), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    if (t_templateStack.size() >= kMaxTemplateDepth) {
      error = path + ": templates nested deeper than " + std::to_string(kMaxTemplateDepth) + " levels";
      return nullptr;
    }
    // If a places b and b places a, the stack holds a and b when a is asked for again, and the
    // load is refused instead of recursing until the depth limit.
    for (const auto& p : t_templateStack)
      if (p == path) {
        error = path + ": the template contains itself";
        return nullptr;
      }
    std::string text;
    if (!Assets::ReadText(path, text, error)) return nullptr;
    auto desc = std::make_shared<ObjectTreeDesc>();
    t_templateStack.push_back(path);
    bool ok = ParseObjectTree(path, text, *desc, error);
    t_templateStack.pop_back();
    if (!ok) return nullptr;
    // BuildObject uses only roots[0] of a template, so further roots would be lost without a
    // message, and an empty list would have no root to build.
    if (desc->roots.size() != 1) {
      error = path + ": /objects: a template holds exactly one root object";
      return nullptr;
    }
    PrepareObjectTree(*desc, {});
    auto t = std::make_shared<Template>();
    t->tree = desc;
    return t;
  });
}

// Reads, parses and prepares a scene without creating any object, so it can run on a worker. step
// marks the points where a lockstep load may pause: before reading, before parsing and before each
// piece of preparation. out is assigned only on success.
bool ReadSceneDesc(const std::string& path, std::shared_ptr<ObjectTreeDesc>& out, std::string& error,
                   const std::function<void(float)>& progress, const std::function<void()>& step, int threads,
                   const std::atomic<bool>* stop) {
  std::string text;
  if (step) step();
  auto desc = std::make_shared<ObjectTreeDesc>();
  {
    startup::Phase phase("read and parse " + path);
    if (!Assets::ReadText(path, text, error)) return false;
    if (progress) progress(0.1f);
    if (step) step();
    if (!ParseObjectTree(path, text, *desc, error)) return false;
  }
  startup::Phase phase("prepare the assets of " + path);
  if (progress) progress(0.3f);
  // The preparation is split into at most eight pieces, one per frame in lockstep mode.
  PrepareObjectTree(
      *desc,
      [&](size_t done, size_t total) {
        // Maps preparation to the range 0.3 to 0.9: 5 of 20 items give 0.45. With nothing to
        // prepare the fraction counts as 1, which also avoids dividing by zero.
        if (progress) progress(0.3f + 0.6f * (total ? float(done) / float(total) : 1.0f));
        // Rounds up so that no ninth piece is left over: 20 items give pieces of 3, and step runs
        // at 0, 3, 6, 9, 12, 15 and 18, which makes seven pieces, the last holding two items.
        size_t piece = std::max<size_t>(1, (total + 7) / 8);
        if (step && done < total && done % piece == 0) step();
      },
      threads, stop);
  // PrepareObjectTree returns normally after a stop, so the flag has to be read again here;
  // otherwise a half-prepared description would pass as complete.
  if (stop && stop->load()) {
    error = path + ": the load was dropped";
    return false;
  }
  out = desc;
  return true;
}

// ---- building objects from descriptions ------------------------------------------------------------

struct BuildContext {
  std::string file;
  // Local ids of one file only. Each placed template gets its own context, so equal ids in a scene
  // and in a template do not clash.
  std::map<int, Object*> ids;
  // Fields waiting for ApplyFields. The pointers lead into the description, which therefore has to
  // outlive the context's last ApplyFields call.
  std::vector<std::pair<Component*, const FieldDesc*>> fields;
  std::vector<SceneObject*> created;  // pre-order
  std::vector<std::string> errors;
  Scene* scene = nullptr;
};

namespace {
// Replaces local ids by handles to the objects built for them, going through arrays element by
// element. It must run after the whole tree exists, or ids of later objects would not be found; an
// unknown reference becomes an empty value.
Value Resolve(const Value& v, const BuildContext& ctx) {
  if (auto* r = v.get<LocalRef>()) {
    auto it = ctx.ids.find(r->id);
    return it == ctx.ids.end() ? Value() : Value(Handle<Object>(it->second));
  }
  if (auto* b = v.get<Binding>()) {
    Binding out = *b;
    auto it = ctx.ids.find(b->targetRef.id);
    if (it != ctx.ids.end()) out.target = Handle<Object>(it->second);
    return Value(std::move(out));
  }
  if (v.isArray()) {
    ValueArray a;
    for (const auto& item : v.asArray()) a.push_back(Resolve(item, ctx));
    return Value(std::move(a));
  }
  return v;
}

// Sets the queued fields in queue order, so a later entry for the same field wins. A value that is
// refused adds an error and the rest continue; the caller decides whether errors are fatal.
void ApplyFields(BuildContext& ctx) {
  for (auto& [c, f] : ctx.fields) {
    std::string err;
    if (!f->field->set(*c, Resolve(f->value, ctx), err))
      ctx.errors.push_back(ctx.file + ": " + f->pointer + ": " + err);
  }
  ctx.fields.clear();
}
}  // namespace

namespace {
void SetProperties(const ObjectDesc& d, SceneObject& obj) {
  if (d.hasName) obj.name = d.name;
  if (d.hasTag) obj.SetTag(d.tag);
  if (d.hasLayer) obj.SetLayer(d.layer);
  // The current tag and layer are passed back in, so only the active state changes.
  if (d.hasActive) LifecycleDispatch::SetTagLayerActive(obj, obj.tag(), obj.layer(), d.active);
  if (d.hasPosition) obj.transform().SetLocalPosition(d.position);
  if (d.hasRotation) obj.transform().SetLocalRotation(d.rotation);
  if (d.hasScale) obj.transform().SetLocalScale(d.scale);
}

// Runs after the template's own fields were queued, so the instance's values are set last.
void ApplyOverrides(const ObjectDesc& d, SceneObject& root, BuildContext& ctx) {
  for (const ObjectDesc& o : d.overrides) {
    Transform* t = o.path.empty() ? &root.transform() : root.transform().Find(o.path);
    if (!t) {
      ctx.errors.push_back(ctx.file + ": " + o.pointer + "/path: " + d.templ->path + " has no object \"" + o.path +
                           "\"");
      continue;
    }
    SceneObject& target = t->object();
    SetProperties(o, target);
    for (const auto& cd : o.components) {
      Component* c = nullptr;
      for (auto& owned : LifecycleDispatch::Components(target)) {
        Component& candidate = *owned;
        // Compares the exact type, so a component of a derived type does not match. When several
        // live components have the type, the override reaches the first one only.
        if (!candidate.destroyed() && std::type_index(typeid(candidate)) == cd.type->type) {
          c = &candidate;
          break;
        }
      }
      if (!c) {
        ctx.errors.push_back(ctx.file + ": " + cd.pointer + "/type: \"" + target.name + "\" in " + d.templ->path +
                             " has no " + cd.type->name);
        continue;
      }
      if (cd.hasEnabled) LifecycleDispatch::SetEnabledRaw(*c, cd.enabled);
      for (const auto& f : cd.fields) ctx.fields.push_back({c, &f});
    }
  }
}
}  // namespace

// Creates an object with its components and children but only queues field values in ctx. A
// template instance first builds the template's root in a context of its own, then applies what
// the instance changes or adds. Nothing is activated here; callers do that through ctx.created.
SceneObject* Engine::BuildObject(const ObjectDesc& d, Transform* parent, BuildContext& ctx) {
  SceneObject* obj = nullptr;
  if (d.templ) {
    BuildContext sub;
    sub.file = d.templ->path;
    sub.scene = ctx.scene;
    obj = BuildObject(d.templ->tree->roots[0], parent, sub);
    // The template's own values are set now, while overrides wait in ctx until the caller applies
    // them. That order makes the instance win, also with nested templates, where the outermost
    // values are set last.
    ApplyFields(sub);
    for (auto& e : sub.errors) ctx.errors.push_back(e);
    // Objects from the template must reach the outer list too, since Activate and Discard handle
    // only what is listed there. Errors are handed up for the same reason.
    for (SceneObject* o : sub.created) ctx.created.push_back(o);
    SetProperties(d, *obj);
    ApplyOverrides(d, *obj, ctx);
    // An instance may add components to the template's root and children below it.
    for (const auto& cd : d.components) {
      Component* c = cd.type->create(*obj);
      LifecycleDispatch::SetEnabledRaw(*c, cd.enabled);
      if (cd.id) ctx.ids[cd.id] = c;
      for (const auto& f : cd.fields) ctx.fields.push_back({c, &f});
    }
    for (const auto& child : d.children) BuildObject(child, &obj->transform(), ctx);
  } else {
    obj = NewObject(d.name, true);
    LifecycleDispatch::SetTagLayerActive(*obj, d.tag, d.layer, d.active);
    obj->transform().SetLocalPosition(d.position);
    obj->transform().SetLocalRotation(d.rotation);
    obj->transform().SetLocalScale(d.scale);
    if (parent) obj->transform().SetParent(parent, false);
    ctx.created.push_back(obj);
    for (const auto& cd : d.components) {
      Component* c = cd.type->create(*obj);
      LifecycleDispatch::SetEnabledRaw(*c, cd.enabled);
      if (cd.id) ctx.ids[cd.id] = c;
      for (const auto& f : cd.fields) ctx.fields.push_back({c, &f});
    }
    for (const auto& child : d.children) BuildObject(child, &obj->transform(), ctx);
  }
  if (d.templ && parent) obj->transform().SetParent(parent, false);
  // Ids may be registered this late, after the children, because fields are resolved only once the
  // whole tree is built.
  if (d.id) ctx.ids[d.id] = obj;
  if (ctx.scene) LifecycleDispatch::SceneOf(*obj) = ctx.scene;
  return obj;
}

// Works in two passes: all objects are registered before the first component callback runs, so a
// callback does not meet a half-registered tree. created is in pre-order, so parents come before
// their children.
void Engine::Activate(const std::vector<SceneObject*>& created) {
  std::vector<Handle<SceneObject>> objs;
  for (SceneObject* o : created) {
    LifecycleDispatch::Inert(*o) = false;
    for (auto& c : LifecycleDispatch::Components(*o)) impl_->Register(*c);
    // Handles instead of pointers, because a callback run in the second pass may destroy objects
    // that are still waiting in the list.
    objs.emplace_back(o);
  }
  for (auto& h : objs) {
    SceneObject* o = h.get();
    if (!o || !o->activeInHierarchy()) continue;
    std::vector<Handle<Component>> comps;
    // The component list is copied first, since a create callback may add components and so change
    // the container being walked.
    for (auto& c : LifecycleDispatch::Components(*o)) comps.emplace_back(c.get());
    for (auto& ch : comps) {
      if (Component* c = ch.get()) impl_->RunCreate(*c);
      // Looks the component up again, because RunCreate just above may have destroyed it.
      if (Component* c = ch.get()) impl_->RunEnable(*c);
    }
  }
}

// Undoes a build whose objects never went through Activate. CommitScene calls it when a scene had
// errors.
void Engine::Discard(const std::vector<SceneObject*>& created) {
  for (SceneObject* o : created) {
    for (auto& c : LifecycleDispatch::Components(*o)) LifecycleDispatch::Release(*c);
    LifecycleDispatch::Release(*o);
  }
  impl_->objectsRemoved = true;
  Compact();
}

// position and rotation replace the root's own values from the template. Unlike a scene load,
// errors in fields are only logged and the object is still returned; an empty template gives null.
SceneObject* Engine::Instantiate(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent) {
  if (!tmpl.tree || tmpl.tree->roots.empty()) {
    Log::Line("Instantiate: empty template " + tmpl.path);
    return nullptr;
  }
  BuildContext ctx;
  ctx.file = tmpl.path;
  ctx.scene = parent ? parent->object().scene() : scene_.get();
  SceneObject* root = BuildObject(tmpl.tree->roots[0], parent, ctx);
  ApplyFields(ctx);
  for (auto& e : ctx.errors) Log::Line(e);
  // Placed before Activate, so that create and enable callbacks already find the object where the
  // caller wants it.
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  Activate(ctx.created);
  return root;
}

SceneObject* Engine::Instantiate(const Template& tmpl, Transform* parent) {
  if (!tmpl.tree || tmpl.tree->roots.empty()) return Instantiate(tmpl, Vec3(0), Quat(1, 0, 0, 0), parent);
  const ObjectDesc& r = tmpl.tree->roots[0];
  // The template's root values are relative to the parent, while the overload called below takes
  // world values, so they are converted first.
  Vec3 p = parent ? parent->TransformPoint(r.position) : r.position;
  Quat q = parent ? parent->rotation() * r.rotation : r.rotation;
  return Instantiate(tmpl, p, q, parent);
}

namespace {
// Describes a live object tree so it can be rebuilt: references into the tree become local ids.
void Describe(const SceneObject& o, ObjectDesc& d, std::map<const Object*, int>& ids, int& next) {
  d.name = o.name;
  d.tag = o.tag();
  d.layer = o.layer();
  d.active = o.activeSelf();
  d.position = o.transform().localPosition();
  d.rotation = o.transform().localRotation();
  d.scale = o.transform().localScale();
  d.id = ids[&o] = next++;
  for (auto& c : o.components()) {
    if (c->destroyed() || dynamic_cast<const Transform*>(c.get())) continue;
    ComponentDesc cd;
    cd.type = Registry::Of(*c);
    if (!cd.type) {
      Log::Line("Instantiate: " + o.path() + " has a component that is not registered; it is not copied");
      continue;
    }
    cd.enabled = c->enabled();
    cd.id = ids[c.get()] = next++;
    d.components.push_back(std::move(cd));
  }
  for (Transform* ch : o.transform().children()) {
    d.children.emplace_back();
    Describe(ch->object(), d.children.back(), ids, next);
  }
}

Value Localize(const Value& v, const std::map<const Object*, int>& ids) {
  if (auto* h = v.get<Handle<Object>>()) {
    auto it = ids.find(h->get());
    // A handle to something outside the copied tree is kept, so the copy refers to the same object
    // as the original.
    return it == ids.end() ? v : Value(LocalRef{it->second});
  }
  if (auto* b = v.get<Binding>()) {
    Binding out = *b;
    auto it = ids.find(b->target.get());
    if (it != ids.end()) out.targetRef = LocalRef{it->second}, out.target.reset();
    return Value(out);
  }
  if (v.isArray()) {
    ValueArray a;
    for (const auto& item : v.asArray()) a.push_back(Localize(item, ids));
    return Value(std::move(a));
  }
  return v;
}

void DescribeFields(const SceneObject& o, ObjectDesc& d, const std::map<const Object*, int>& ids) {
  size_t k = 0;
  for (auto& c : o.components()) {
    // Has to skip exactly the components that Describe skipped. k counts the described ones, and a
    // difference would put values on the wrong component.
    if (c->destroyed() || dynamic_cast<const Transform*>(c.get()) || !Registry::Of(*c)) continue;
    ComponentDesc& cd = d.components[k++];
    for (const auto& f : cd.type->fields) cd.fields.push_back({&f, Localize(f.get(*c), ids), "/" + f.name});
  }
  for (size_t i = 0; i < d.children.size(); ++i)
    DescribeFields(o.transform().children()[i]->object(), d.children[i], ids);
}
}  // namespace

SceneObject* Engine::Instantiate(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent) {
  if (original.destroyed()) {
    Log::Line("Instantiate: the original was destroyed");
    return nullptr;
  }
  // This description lives until the function returns, which covers ApplyFields; the queued fields
  // point into it.
  ObjectDesc d;
  std::map<const Object*, int> ids;
  int next = 1;
  Describe(original, d, ids, next);
  DescribeFields(original, d, ids);
  BuildContext ctx;
  ctx.file = "copy of " + original.path();
  ctx.scene = parent ? parent->object().scene() : scene_.get();
  SceneObject* root = BuildObject(d, parent, ctx);
  ApplyFields(ctx);
  for (auto& e : ctx.errors) Log::Line(e);
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  Activate(ctx.created);
  return root;
}

// ---- scenes --------------------------------------------------------------------------------------

bool Engine::LoadBuildList(std::string& error) {
  std::string text;
  if (!Assets::ReadText("build.json", text, error)) return false;
  // Parses without exceptions: bad JSON gives a discarded value, caught by the next test.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.contains("scenes") || !j["scenes"].is_array()) {
    error = "build.json: expected {\"scenes\": [\"scenes/splash.json\", ...]}";
    return false;
  }
  std::vector<std::string> paths;
  for (auto& s : j["scenes"]) {
    if (!s.is_string()) {
      error = "build.json: /scenes: expected scene paths";
      return false;
    }
    paths.push_back(s.get<std::string>());
  }
  // Replaced only after every entry was checked, so an error leaves the previous list in place.
  buildScenes_ = std::move(paths);
  return true;
}

// Only records the request in pendingLoad; the scene is not loaded inside this call.
bool Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildScenes_.size()) {
    Log::Line("No scene with build index " + std::to_string(buildIndex));
    return false;
  }
  // The later request wins: a load still being prepared is dropped.
  if (impl_->asyncLoad) {
    Log::Line("Scene load of build index " + std::to_string(impl_->asyncLoad->buildIndex()) + " replaced by " +
              std::to_string(buildIndex));
    impl_->asyncLoad->Cancel();
    impl_->asyncLoad.reset();
  }
  impl_->pendingLoad = buildIndex;
  return true;
}

// Returns null for an index outside the build list. The returned operation is shared with the
// engine, so a caller may keep it after a later request has replaced and cancelled it.
std::shared_ptr<SceneLoadOperation> Engine::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildScenes_.size()) {
    Log::Line("No scene with build index " + std::to_string(buildIndex));
    return nullptr;
  }
  // Asking again for the scene on its way changes nothing; asking for another one replaces it (the
  // later request wins), and so does it a synchronous load asked for earlier in the frame.
  if (impl_->asyncLoad && impl_->asyncLoad->buildIndex() == buildIndex) return impl_->asyncLoad;
  if (impl_->asyncLoad) {
    Log::Line("Scene load of build index " + std::to_string(impl_->asyncLoad->buildIndex()) + " replaced by " +
              std::to_string(buildIndex));
    impl_->asyncLoad->Cancel();
  }
  impl_->pendingLoad = -1;
  impl_->asyncLoad = std::make_shared<AsyncSceneLoad>(buildIndex, buildScenes_[buildIndex],
                                                      options_.fixedFrameTime > 0);
  return impl_->asyncLoad;
}

bool Engine::LoadSceneNow(int buildIndex, std::string* error) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildScenes_.size()) {
    std::string msg = "No scene with build index " + std::to_string(buildIndex);
    Log::Line(msg);
    if (error) *error = msg;
    return false;
  }
  // The move empties the slot, so a prefetched load is used at most once. One for another scene is
  // cancelled, and the requested file is read here instead.
  if (auto op = std::move(impl_->prefetch)) {
    if (op->buildIndex() == buildIndex) return op->CommitNow(*this, error);
    op->Cancel();
  }
  return LoadSceneFile(buildScenes_[buildIndex], buildIndex, error);
}

void Engine::PrefetchScene(int buildIndex) {
  if (impl_->prefetch) impl_->prefetch->Cancel(), impl_->prefetch.reset();
  if (buildIndex < 0 || size_t(buildIndex) >= buildScenes_.size()) return;  // LoadSceneNow reports it
  // Free-running even with a fixed frame time: no frame runs until the scene is built, so the
  // result cannot depend on how fast the worker was.
  impl_->prefetch = std::make_shared<AsyncSceneLoad>(buildIndex, buildScenes_[buildIndex], false);
}

// Reads and builds in one call. A failed read leaves the current scene untouched and the message
// in lastLoadError_.
bool Engine::LoadSceneFile(const std::string& path, int buildIndex, std::string* error) {
  std::shared_ptr<ObjectTreeDesc> desc;
  std::string err;
  if (!ReadSceneDesc(path, desc, err, {}, {}, PrepareThreads())) {
    lastLoadError_ = err;
    Log::Line("Scene load failed: " + err);
    if (error) *error = err;
    return false;
  }
  desc->file = path;
  return CommitScene(desc, buildIndex, error);
}

// Builds the new scene next to the current one, and only after a build without errors unloads the
// old one, swaps, hands out the sections and activates. Returning false means the old scene is
// still in place.
bool Engine::CommitScene(std::shared_ptr<const ObjectTreeDesc> desc, int buildIndex, std::string* error) {
  auto next = std::make_unique<Scene>();
  next->buildIndex = buildIndex;
  next->path = desc->file;
  next->name = desc->file;
  // "scenes/splash.json" becomes "splash.json" here and "splash" on the next line. The directory
  // goes first, so a dot in a folder name cannot cut the name short.
  if (size_t slash = next->name.rfind('/'); slash != std::string::npos) next->name = next->name.substr(slash + 1);
  if (size_t dot = next->name.rfind('.'); dot != std::string::npos) next->name = next->name.substr(0, dot);
  next->id_ = impl_->nextSceneId++;

  BuildContext ctx;
  ctx.file = desc->file;
  ctx.scene = next.get();
  {
    startup::Phase phase("build the objects of " + desc->file);
    for (const auto& r : desc->roots) BuildObject(r, nullptr, ctx);
    ApplyFields(ctx);
  }
  if (!ctx.errors.empty()) {
    // The new scene is thrown away before anything ran; the current one stays.
    Discard(ctx.created);
    lastLoadError_ = ctx.errors[0];
    Log::Line("Scene load failed: " + ctx.errors[0]);
    if (error) *error = ctx.errors[0];
    return false;
  }
  lastLoadError_.clear();

  for (auto& s : systems_) s->OnSceneUnload();
  // A new scene starts its fixed-step clock afresh: a remainder left by the last scene would
  // shift which frames take a physics step, and the level would drive differently from the same
  // level loaded first.
  impl_->accumulator = 0;
  Scene* old = scene_.get();
  // Roots that belong to another scene, or to none while a scene is loaded, do not match and
  // survive the change. The new objects carry the new scene and are not touched.
  for (SceneObject* r : roots())
    if (r->scene() == old && !LifecycleDispatch::Inert(*r)) DestroyImmediate(r);
  // Handles whose component is gone after the destruction are dropped, so later starts do not meet
  // them.
  impl_->pendingStart.erase(std::remove_if(impl_->pendingStart.begin(), impl_->pendingStart.end(),
                                           [](const Handle<Component>& h) { return !h; }),
                            impl_->pendingStart.end());
  scene_ = std::move(next);
  for (SceneObject* o : ctx.created)
    if (LifecycleDispatch::SceneOf(*o) == old) LifecycleDispatch::SceneOf(*o) = scene_.get();
  Compact();

  for (const auto& [key, value] : desc->sections) {
    bool claimed = false;
    // The call stands left of ||, so every system sees the section even after one has claimed it.
    for (auto& s : systems_) claimed = s->OnSceneSection(key, value) || claimed;
    if (!claimed) Log::Line(desc->file + ": section \"" + key + "\" is not used by this build");
  }
  startup::Phase phase("activate the objects of " + desc->file);
  // Comes last, so that component callbacks run with the new scene in place and after the systems
  // have received its sections.
  Activate(ctx.created);
  return true;
}

// ---- asynchronous loads --------------------------------------------------------------------------

AsyncSceneLoad::AsyncSceneLoad(int buildIndex, std::string path, bool lockstep)
    : buildIndex_(buildIndex), path_(std::move(path)), lockstep_(lockstep) {
  // Started in the body, when the path and the lockstep flag that Work reads are already set.
  worker_ = std::thread([this] { Work(); });
}

AsyncSceneLoad::~AsyncSceneLoad() { Abandon(); }

// Asks the worker to stop and waits for it. Both waits in the worker also end on abandoned_, so a
// paused lockstep load wakes up. Reading, parsing or an item being prepared is finished first, so
// the call can block for that long.
void AsyncSceneLoad::Abandon() {
  abandoned_ = true;
  {
    std::lock_guard lock(mutex_);
    granted_ = 1L << 40;  // let the worker run to the end
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Marks the operation as failed and done only after the worker has ended, so nothing changes its
// state afterwards.
void AsyncSceneLoad::Cancel() {
  Abandon();
  failed_ = true;
  done_ = true;
}

// Runs on the worker. completed_ counts finished pieces and granted_ the permitted ones; the
// worker sleeps until granted_ is one ahead.
void AsyncSceneLoad::Step() {
  if (!lockstep_) return;
  std::unique_lock lock(mutex_);
  // One piece of work per frame: finish the previous piece, then wait for the next permission.
  completed_++;
  cv_.notify_all();
  cv_.wait(lock, [&] { return granted_ >= completed_ + 1 || abandoned_; });
}

void AsyncSceneLoad::Work() {
  if (lockstep_) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return granted_ >= 1 || abandoned_; });
  }
  std::shared_ptr<ObjectTreeDesc> desc;
  std::string error;
  bool first = true;
  bool ok = ReadSceneDesc(
      path_, desc, error, [&](float p) { progress_ = std::min(p, 0.9f); },
      [&] {
        // Work has already waited for the first permission, so the first step, before reading,
        // must not use up another one.
        if (first) {
          first = false;
          return;
        }
        Step();
      },
      lockstep_ ? 1 : PrepareThreads(), &abandoned_);
  {
    std::lock_guard lock(mutex_);
    if (ok) desc_ = desc;
    else error_ = error;
    // Settles the count, so an Advance waiting for its piece returns although the worker makes no
    // further Step.
    completed_ = granted_;
  }
  progress_ = ok ? 0.9f : progress_.load();
  finished_ = true;
  cv_.notify_all();
}

// Grants one piece of work and blocks until it is done. The first call raises granted_ to 1, the
// worker reads the file, and Step raises completed_ to 1, which ends the wait; the second call
// covers parsing. A free-running or finished load returns at once.
void AsyncSceneLoad::Advance() {
  if (!lockstep_ || finished_) return;
  std::unique_lock lock(mutex_);
  granted_++;
  cv_.notify_all();
  cv_.wait(lock, [&] { return completed_ >= granted_ || finished_.load(); });
}

void AsyncSceneLoad::Commit(Engine& engine) { CommitNow(engine, nullptr); }

bool AsyncSceneLoad::CommitNow(Engine& engine, std::string* error) {
  // The join makes desc_ and error_ safe to read without the lock. It grants no work, so a
  // lockstep load has to be finished before this is called.
  if (worker_.joinable()) worker_.join();
  if (!desc_) {
    failed_ = true;
    done_ = true;
    engine.lastLoadError_ = error_;
    Log::Line("Scene load failed: " + error_);
    if (error) *error = error_;
    return false;
  }
  desc_->file = path_;
  if (!engine.CommitScene(desc_, buildIndex_, error)) {
    failed_ = true;
    done_ = true;
    return false;
  }
  // The worker stops at 0.9; the full value appears only once the scene is really in place.
  progress_ = 1.0f;
  done_ = true;
  return true;
}

}  // namespace engine
