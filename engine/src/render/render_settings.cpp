/*
 * Keeps the scene's look and the quality levels, both global to the program. Apply starts from the
 * defaults that Reset sets and lays a scene's values over them, logging the bad ones. The quality
 * levels start as a built-in list; Load swaps in a file's list whole or leaves the current one
 * alone. The chosen level is an index into that list, and SetLevel and Load keep it in range
 * because current() does not check it.
 */
#include "engine/render/render_settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/render/camera.h"

namespace engine {

Light* RenderSettings::sun() {
  // Searched anew on each call, so no pointer to a destroyed light is kept here; null without an
  // engine or a directional light.
  if (!Engine::HasCurrent()) return nullptr;
  for (Light* l : Engine::Current().FindObjectsOfType<Light>())
    if (l->type == LightType::Directional) return l;
  return nullptr;
}

void RenderSettings::SetSunColor(Color c) {
  if (Light* l = sun()) l->color = c;
}

void RenderSettings::Reset() {
  fog = true;
  fogColor = {0.62f, 0.70f, 0.76f, 1};
  fogDensity = 0.008f;
  ambientLight = {0.35f, 0.37f, 0.42f, 1};
  skyColor = {0.55f, 0.68f, 0.80f, 1};
  skyHorizon = {0, 0, 0, 0};
}

void RenderSettings::Apply(const Value& section) {
  // Keys the section leaves out fall back to the defaults instead of keeping the previous scene's
  // values.
  Reset();
  for (const auto& [key, v] : section.asObject()) {
    std::string err;
    bool ok = true;
    if (key == "fog") ok = FieldTraits<bool>::FromValue(v, fog, err);
    else if (key == "fogColor") ok = FieldTraits<Color>::FromValue(v, fogColor, err);
    else if (key == "fogDensity") ok = FieldTraits<float>::FromValue(v, fogDensity, err);
    else if (key == "ambient") ok = FieldTraits<Color>::FromValue(v, ambientLight, err);
    else if (key == "sky") ok = FieldTraits<Color>::FromValue(v, skyColor, err);
    else if (key == "skyHorizon") ok = FieldTraits<Color>::FromValue(v, skyHorizon, err);
    else Log::Line("render section: unknown key \"" + key + "\"");
    // One bad value is logged and the remaining keys still apply.
    if (!ok) Log::Line("render section: " + key + ": " + err);
  }
  if (fogDensity < 0) fogDensity = 0;
}

// ---- quality levels ----

namespace {

// Filled by position, so the values must follow the member order of QualityLevel. From Medium up
// the last value is left out and takes the member's default.
std::vector<QualityLevel> BuiltinLevels() {
  // name, render scale, draw distance, particle budget, terrain LOD bias, soft particles, shadows,
  // effects downsample, volume steps, volume shadows, distortion, volume octaves, shadow map size,
  // shadow distance, post-processing, shadow taps, terrain detail distance
  return {
      {"Minimal", 0.5f, 250, 50, 0.4f, false, false, 4, 12, false, false, 2, 512, 30, false, 1, 35},
      {"Very Low", 0.6f, 350, 100, 0.45f, false, false, 4, 14, false, false, 2, 512, 30, false, 1, 40},
      {"Low", 0.75f, 450, 200, 0.5f, false, false, 4, 16, false, false, 2, 512, 30, false, 1, 50},
      {"Medium", 0.85f, 600, 400, 1.0f, true, false, 4, 20, false, true, 2, 1024, 45, false, 2},
      {"Medium High", 1.0f, 750, 600, 1.2f, true, true, 2, 32, false, true, 3, 1024, 55, false, 2},
      {"High", 1.0f, 900, 800, 1.5f, true, true, 2, 40, true, true, 4, 2048, 65, true, 4},
      {"Ultra", 1.0f, 1200, 1000, 2.0f, true, true, 1, 50, true, true, 4, 2048, 80, true, 4},
  };
}

struct QualityState {
  std::vector<QualityLevel> levels = BuiltinLevels();
  // "Medium" in the built-in list, counting from 0.
  int level = 3;
};
QualityState& Q() {
  // Built on first use, so the order in which other statics are set up does not matter.
  static QualityState q;
  return q;
}

}  // namespace

int Quality::level() { return Q().level; }

void Quality::SetLevel(int level) {
  if (level < 0 || level >= int(Q().levels.size())) {
    // A bad index changes nothing: the old level stays.
    Log::Line("Quality::SetLevel: no level " + std::to_string(level));
    return;
  }
  Q().level = level;
}

// The reference points into the list that Load replaces; do not hold it across a Load.
const QualityLevel& Quality::current() { return Q().levels[size_t(Q().level)]; }
const std::vector<QualityLevel>& Quality::levels() { return Q().levels; }

std::vector<std::string> Quality::names() {
  std::vector<std::string> out;
  for (const auto& l : Q().levels) out.push_back(l.name);
  return out;
}

// {"default": 3, "levels": [{"name": "Low", "renderScale": 0.75, "drawDistance": 450,
//   "particleBudget": 200, "terrainLodBias": 0.7, "softParticles": false, "shadows": false,
//   "shadowMapSize": 1024, "shadowDistance": 50, "effectsDownsample": 4, "volumeSteps": 16, "volumeShadows": false, "distortion": false, "volumeOctaves": 2}, ...]}
bool Quality::Load(std::string& error) {
  const std::string file = "settings/quality.json";
  std::string text;
  if (!Assets::ReadText(file, text, error)) return false;
  // Exceptions are off here: bad JSON comes back as a discarded value and is caught by the next
  // test.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  // The order counts: contains comes before [], which would add a missing key as null.
  if (j.is_discarded() || !j.is_object() || !j.contains("levels") || !j["levels"].is_array() || j["levels"].empty()) {
    error = file + ": expected an object with a non-empty \"levels\" array";
    return false;
  }
  // Each value is checked for its type and range; the first bad one names its place and fails
  // the load, so the built-in levels are used instead of half a file.
  std::string bad;
  auto fail = [&](const std::string& ptr, const std::string& why) {
    // Later failures are dropped, so the message names the first.
    if (bad.empty()) bad = file + ": " + ptr + ": " + why;
  };
  auto number = [&](const nlohmann::json& l, const std::string& ptr, const char* key, double fallback, double lo,
                    double hi) {
    if (!l.contains(key)) return fallback;
    const auto& v = l[key];
    if (!v.is_number()) return fail(ptr + "/" + key, "expected a number"), fallback;
    double d = v.get<double>();
    // A number out of range is pulled to the nearer limit and does not fail: a renderScale of 3
    // loads as 2.
    return d < lo ? lo : d > hi ? hi : d;
  };
  auto flag = [&](const nlohmann::json& l, const std::string& ptr, const char* key, bool fallback) {
    if (!l.contains(key)) return fallback;
    if (!l[key].is_boolean()) return fail(ptr + "/" + key, "expected true or false"), fallback;
    return l[key].get<bool>();
  };
  std::vector<QualityLevel> levels;
  for (size_t i = 0; i < j["levels"].size(); ++i) {
    const auto& l = j["levels"][i];
    std::string ptr = "/levels/" + std::to_string(i);
    // Ends the load at once, as there are no fields to read from it; a bad field instead lets the
    // loop run on.
    if (!l.is_object()) {
      error = file + ": " + ptr + ": expected a level object";
      return false;
    }
    QualityLevel q;
    q.name = "Level " + std::to_string(i);
    if (l.contains("name")) {
      if (l["name"].is_string()) q.name = l["name"].get<std::string>();
      else fail(ptr + "/name", "expected a string");
    }
    q.renderScale = float(number(l, ptr, "renderScale", 1.0, 0.25, 2.0));
    q.drawDistance = float(number(l, ptr, "drawDistance", 1000.0, 10.0, 1e6));
    q.particleBudget = int(number(l, ptr, "particleBudget", 1000, 0, 1e7));
    q.terrainLodBias = float(number(l, ptr, "terrainLodBias", 1.0, 0.1, 100.0));
    q.terrainDetailDistance = float(number(l, ptr, "terrainDetailDistance", 90.0, 10.0, 1000.0));
    q.softParticles = flag(l, ptr, "softParticles", true);
    q.shadows = flag(l, ptr, "shadows", false);
    q.shadowMapSize = int(number(l, ptr, "shadowMapSize", 1024, 64, 4096));
    q.shadowDistance = float(number(l, ptr, "shadowDistance", 50.0, 5.0, 500.0));
    q.postProcess = flag(l, ptr, "postProcess", false);
    // "softShadows" (true: four, false: one) is the older way to say it.
    q.shadowTaps = flag(l, ptr, "softShadows", true) ? 4 : 1;
    // The older flag's result serves as the fallback, so shadowTaps wins when both are given.
    q.shadowTaps = int(number(l, ptr, "shadowTaps", q.shadowTaps, 1, 4));
    // That leaves 1, 2 and 4 as the possible counts.
    if (q.shadowTaps == 3) q.shadowTaps = 4;
    q.bloom = flag(l, ptr, "bloom", true);
    q.bloomBlur = flag(l, ptr, "bloomBlur", true);
    q.bloomDownsample = int(number(l, ptr, "bloomDownsample", 4, 2, 16));
    q.terrainFineDetail = flag(l, ptr, "terrainFineDetail", true);
    q.skyClouds = flag(l, ptr, "skyClouds", true);
    q.particleMaxScreen = float(number(l, ptr, "particleMaxScreen", 0.0, 0.0, 10.0));
    q.particleDensity = float(number(l, ptr, "particleDensity", 1.0, 0.1, 1.0));
    if (l.contains("edgeSmoothing")) {
      const auto& e = l["edgeSmoothing"];
      static const char* kinds[] = {"off", "derivative", "fxaa"};
      int found = -1;
      // The stored index follows the order of EdgeSmoothing: 0 off, 1 derivative, 2 fxaa.
      for (int k = 0; k < 3; ++k)
        if (e.is_string() && e.get<std::string>() == kinds[k]) found = k;
      if (found < 0) fail(ptr + "/edgeSmoothing", "expected \"off\", \"derivative\" or \"fxaa\"");
      else q.edgeSmoothing = found;
    }
    q.effectsDownsample = int(number(l, ptr, "effectsDownsample", 2, 1, 4));
    q.volumeSteps = int(number(l, ptr, "volumeSteps", 50, 1, 128));
    q.volumeOctaves = int(number(l, ptr, "volumeOctaves", 4, 2, 4));
    q.volumeShadows = flag(l, ptr, "volumeShadows", true);
    q.distortion = flag(l, ptr, "distortion", true);
    levels.push_back(q);
  }
  double def = number(j, "", "default", 3, 0, double(levels.size() - 1));
  // Nothing global has changed up to here, so a failed load keeps the list and level in use.
  if (!bad.empty()) {
    error = bad;
    return false;
  }
  Q().levels = std::move(levels);
  // List and level change together. Two levels and no "default" give 3, clamped to 1.
  Q().level = std::clamp(int(def), 0, int(Q().levels.size()) - 1);  // the fallback 3 may lie beyond a short list
  return true;
}

}  // namespace engine
