/*
 * Stores a material's shader name, named parameters, keywords, blend mode and queue, and builds
 * materials from built-in names or JSON text. The setters compare first and call Touch only when a
 * value really changes, so setting the same value again is cheap and leaves the version alone.
 * Loading starts in the function given to Assets, which picks Builtin or FromJson by the path's
 * prefix; both fill a fresh material through those same setters. Version numbers come from one
 * counter shared by all materials.
 */
#include "engine/render/material.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {

uint64_t Material::NextVersion() {
  // Materials are made on the asset loading threads too.
  static std::atomic<uint64_t> next{1};
  // The atomic add alone keeps two threads from getting the same number; no other data is handed
  // over through it, so relaxed order is enough. Counting starts at 1, so 0 is not given out.
  return next.fetch_add(1, std::memory_order_relaxed);
}

Material::Material(std::string shader) : shader_(std::move(shader)) {}

// The copy starts with the same parameters and holds the same textures, not copies of them. It
// also inherits the source's version, so it must take a new one, or two materials that can now
// diverge would carry the same number.
std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  m->path = path.empty() ? "" : path + " (instance)";
  m->version_ = NextVersion();
  return m;
}

void Material::SetShader(std::string name) {
  if (name == shader_) return;
  shader_ = std::move(name);
  Touch();
}

// Returns whether the map changed. A name holds one value of one type: storing a Vec4 under a name
// that held a float replaces the float and counts as a change. A NaN never equals itself, so
// storing one counts as a change every time.
template <class T>
static bool Store(std::map<std::string, Material::Param>& params, const std::string& name, T v) {
  auto it = params.find(name);
  if (it != params.end()) {
    if (auto* cur = std::get_if<T>(&it->second); cur && *cur == v) return false;
    it->second = std::move(v);
  } else {
    params.emplace(name, std::move(v));
  }
  return true;
}

void Material::SetFloat(const std::string& name, float v) {
  if (Store(params_, name, v)) Touch();
}
void Material::SetVector(const std::string& name, Vec4 v) {
  if (Store(params_, name, v)) Touch();
}
void Material::SetMatrix(const std::string& name, const Mat4& m) {
  if (Store(params_, name, m)) Touch();
}
void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
  if (Store(params_, name, std::move(t))) Touch();
}

// A missing name and a name holding another type both give the default, so callers can't tell
// these apart from a stored 0. The other getters work the same way, with their own defaults.
float Material::GetFloat(const std::string& name) const {
  auto it = params_.find(name);
  if (it == params_.end()) return 0;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : 0;
}
Vec4 Material::GetVector(const std::string& name) const {
  auto it = params_.find(name);
  if (it == params_.end()) return Vec4(0);
  auto* v = std::get_if<Vec4>(&it->second);
  return v ? *v : Vec4(0);
}
Color Material::GetColor(const std::string& name) const {
  Vec4 v = GetVector(name);
  return {v.x, v.y, v.z, v.w};
}
Mat4 Material::GetMatrix(const std::string& name) const {
  auto it = params_.find(name);
  // The default here is the identity, not zero, so an unset matrix leaves what it multiplies
  // unchanged.
  if (it == params_.end()) return Mat4(1);
  auto* v = std::get_if<Mat4>(&it->second);
  return v ? *v : Mat4(1);
}
std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
  auto it = params_.find(name);
  if (it == params_.end()) return nullptr;
  auto* v = std::get_if<std::shared_ptr<Texture>>(&it->second);
  return v ? *v : nullptr;
}

void Material::EnableKeyword(const std::string& k) {
  // insert reports false for a keyword already in the set, so enabling it twice touches the
  // material once.
  if (keywords_.insert(k).second) Touch();
}
void Material::DisableKeyword(const std::string& k) {
  if (keywords_.erase(k)) Touch();
}
void Material::SetRenderQueue(int q) {
  if (q != queue_) queue_ = q, Touch();
}
void Material::SetBlend(BlendMode b) {
  if (b != blend_) blend_ = b, Touch();
}

namespace {

// Returns null for an unknown name, which the loader turns into an error message. The white tint
// is set before the name is looked at, so each built-in starts with it.
std::shared_ptr<Material> Builtin(const std::string& name) {
  auto m = std::make_shared<Material>();
  m->SetColor("tint", Color::White());
  if (name == "lit") {
    m->SetShader("lit");
  } else if (name == "lit_textured") {
    m->SetShader("lit");
    m->EnableKeyword("TEXTURED");
    m->SetTexture("mainTexture", Assets::Load<Texture2D>("texture:checker"));
  } else if (name == "unlit") {
    m->SetShader("unlit");
  } else if (name == "particle_additive" || name == "particle_alpha") {
    m->SetShader("particle");
    m->SetBlend(name == "particle_additive" ? BlendMode::Additive : BlendMode::Alpha);
    m->SetRenderQueue(kQueueTransparent);
    m->depthWrite = false;
    m->cullBackFaces = false;
  } else if (name == "skid") {
    // Lit and shadowed like the ground it lies on, its print from the tread texture.
    m->SetShader("lit");
    m->EnableKeyword("TEXTURED");
    m->SetTexture("mainTexture", Assets::Load<Texture2D>("texture:tyre_track"));
    m->SetBlend(BlendMode::Alpha);
    // Gives a queue number ten below the one the particle materials use.
    m->SetRenderQueue(kQueueTransparent - 10);
    m->depthWrite = false;
    m->cullBackFaces = false;
  } else {
    return nullptr;
  }
  return m;
}

// Takes an HTML colour string or an array of 3 or 4 numbers. On failure out may be partly written,
// so the caller must use it only when this returns true.
bool ReadColor(const nlohmann::json& j, Vec4& out) {
  if (j.is_string()) {
    Color c;
    if (!ParseHtmlColor(j.get<std::string>(), c)) return false;
    out = c.vec();
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      double d = j[i].get<double>();
      // Written as a negated range so that NaN fails too, since every comparison with it is false.
      // The limits lie just inside what a float can hold, which keeps the conversion below
      // defined.
      if (!(d >= -3.0e38 && d <= 3.0e38)) return false;
      out[int(i)] = float(d);
    }
    // Three numbers mean an opaque colour: [1, 0, 0] becomes (1, 0, 0, 1).
    if (j.size() == 3) out.w = 1;
    return true;
  }
  return false;
}

// {"shader": "lit", "blend": "opaque|alpha|additive", "queue": 2000, "keywords": [...],
//  "floats": {name: v}, "colors": {name: "#RRGGBB" or [r,g,b,a]}, "vectors": {name: [x, y, ...]},
//  "textures": {name: path}}
std::shared_ptr<Material> FromJson(const std::string& path, std::string& error) {
  std::string text;
  if (!Assets::ReadText(path, text, error)) return nullptr;
  // With exceptions turned off, bad text comes back as a discarded value, which the next line
  // tests together with a root that isn't an object.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + ": not a JSON object";
    return nullptr;
  }
  // A value of the wrong type names its place and falls back, instead of aborting the load.
  auto word = [&](const char* key, const char* fallback) {
    if (!j.contains(key)) return std::string(fallback);
    if (j[key].is_string()) return j[key].get<std::string>();
    Log::Line(path + ": /" + key + ": expected a string, using \"" + fallback + "\"");
    return std::string(fallback);
  };
  // A float, or nothing for a value no float holds.
  auto number = [](const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!(d >= -3.0e38 && d <= 3.0e38)) return false;
    out = float(d);
    return true;
  };
  auto m = std::make_shared<Material>(word("shader", "lit"));
  // Set before the file's colours are read, so a "tint" entry there replaces the white.
  m->SetColor("tint", Color::White());
  std::string blend = word("blend", "opaque");
  if (blend == "alpha") m->SetBlend(BlendMode::Alpha), m->SetRenderQueue(kQueueTransparent), m->depthWrite = false;
  else if (blend == "additive")
    m->SetBlend(BlendMode::Additive), m->SetRenderQueue(kQueueTransparent), m->depthWrite = false;
  else if (blend != "opaque") Log::Line(path + ": unknown blend \"" + blend + "\", using opaque");
  if (j.contains("queue") && j["queue"].is_number_integer() && !j["queue"].is_number_unsigned() &&
      j["queue"].get<int64_t>() >= 0 && j["queue"].get<int64_t>() <= 100000)
    m->SetRenderQueue(int(j["queue"].get<int64_t>()));
  if (j.contains("keywords") && j["keywords"].is_array())
    for (const auto& k : j["keywords"])
      if (k.is_string()) m->EnableKeyword(k.get<std::string>());
  if (j.contains("floats") && j["floats"].is_object())
    for (const auto& [k, v] : j["floats"].items())
      if (float f; number(v, f)) m->SetFloat(k, f);
  if (j.contains("colors") && j["colors"].is_object())
    for (const auto& [k, v] : j["colors"].items()) {
      Vec4 c;
      if (ReadColor(v, c)) m->SetVector(k, c);
      else Log::Line(path + ": colour \"" + k + "\" is not a colour");
    }
  if (j.contains("vectors") && j["vectors"].is_object())
    for (const auto& [k, v] : j["vectors"].items()) {
      // Components that aren't given stay 0: [1, 2] is stored as (1, 2, 0, 0). The first bad
      // element ends the loop, and then nothing is stored.
      Vec4 out(0);
      bool ok = v.is_array() && !v.empty() && v.size() <= 4;
      for (size_t i = 0; ok && i < v.size(); ++i) {
        ok = number(v[i], out[int(i)]);
      }
      if (ok) m->SetVector(k, out);
      else Log::Line(path + ": vector \"" + k + "\" needs 1 to 4 numbers");
    }
  if (j.contains("textures") && j["textures"].is_object())
    for (const auto& [k, v] : j["textures"].items())
      if (v.is_string()) m->SetTexture(k, Assets::Load<Texture2D>(v.get<std::string>()));
  return m;
}

}  // namespace

void RegisterMaterialLoaders() {
  Assets::RegisterLoader(typeid(Material), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The prefix has 9 characters: "material:lit" passes "lit" to Builtin.
    if (path.rfind("material:", 0) == 0) {
      auto m = Builtin(path.substr(9));
      if (!m) error = path + ": no such built-in material";
      return m;
    }
    return FromJson(path, error);
  });
}

}  // namespace engine
