#include "engine/render/render_settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/render/camera.h"

namespace engine {

Light* RenderSettings::sun() {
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
}

void RenderSettings::Apply(const Value& section) {
  Reset();
  for (const auto& [key, v] : section.asObject()) {
    std::string err;
    bool ok = true;
    if (key == "fog") ok = FieldTraits<bool>::FromValue(v, fog, err);
    else if (key == "fogColor") ok = FieldTraits<Color>::FromValue(v, fogColor, err);
    else if (key == "fogDensity") ok = FieldTraits<float>::FromValue(v, fogDensity, err);
    else if (key == "ambient") ok = FieldTraits<Color>::FromValue(v, ambientLight, err);
    else if (key == "sky") ok = FieldTraits<Color>::FromValue(v, skyColor, err);
    else Log::Line("render section: unknown key \"" + key + "\"");
    if (!ok) Log::Line("render section: " + key + ": " + err);
  }
  if (fogDensity < 0) fogDensity = 0;
}

// ---- quality levels ----

namespace {

std::vector<QualityLevel> BuiltinLevels() {
  // name, render scale, draw distance, particle budget, terrain LOD bias, soft particles, shadows,
  // effects downsample, volume steps, volume shadows, distortion, volume octaves, shadow map size,
  // shadow distance, post-processing, soft shadows
  return {
      {"Minimal", 0.5f, 250, 50, 0.4f, false, false, 4, 12, false, false, 2, 512, 30, false, false},
      {"Very Low", 0.6f, 350, 100, 0.5f, false, false, 4, 14, false, false, 2, 512, 30, false, false},
      {"Low", 0.75f, 450, 200, 0.7f, false, false, 4, 16, false, false, 2, 512, 30, false, false},
      {"Medium", 0.85f, 600, 400, 1.0f, true, false, 4, 20, false, true, 2, 1024, 45, false, false},
      {"Medium High", 1.0f, 750, 600, 1.2f, true, true, 2, 32, false, true, 3, 1024, 55, false, false},
      {"High", 1.0f, 900, 800, 1.5f, true, true, 2, 40, true, true, 4, 2048, 65, true, true},
      {"Ultra", 1.0f, 1200, 1000, 2.0f, true, true, 1, 50, true, true, 4, 2048, 80, true, true},
  };
}

struct QualityState {
  std::vector<QualityLevel> levels = BuiltinLevels();
  int level = 3;
};
QualityState& Q() {
  static QualityState q;
  return q;
}

}  // namespace

int Quality::level() { return Q().level; }

void Quality::SetLevel(int level) {
  if (level < 0 || level >= int(Q().levels.size())) {
    Log::Line("Quality::SetLevel: no level " + std::to_string(level));
    return;
  }
  Q().level = level;
}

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
  std::string text;
  if (!Assets::ReadText("settings/quality.json", text, error)) return false;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("levels") || !j["levels"].is_array() || j["levels"].empty()) {
    error = "settings/quality.json: expected an object with a non-empty \"levels\" array";
    return false;
  }
  std::vector<QualityLevel> levels;
  for (const auto& l : j["levels"]) {
    if (!l.is_object()) {
      error = "settings/quality.json: each level must be an object";
      return false;
    }
    QualityLevel q;
    q.name = l.value("name", "Level " + std::to_string(levels.size()));
    q.renderScale = std::clamp(l.value("renderScale", 1.0f), 0.25f, 2.0f);
    q.drawDistance = std::max(10.0f, l.value("drawDistance", 1000.0f));
    q.particleBudget = std::max(0, l.value("particleBudget", 1000));
    q.terrainLodBias = std::max(0.1f, l.value("terrainLodBias", 1.0f));
    q.softParticles = l.value("softParticles", true);
    q.shadows = l.value("shadows", false);
    q.shadowMapSize = std::clamp(l.value("shadowMapSize", 1024), 64, 4096);
    q.shadowDistance = std::clamp(l.value("shadowDistance", 50.0f), 5.0f, 500.0f);
    q.postProcess = l.value("postProcess", false);
    q.softShadows = l.value("softShadows", true);
    q.effectsDownsample = std::clamp(l.value("effectsDownsample", 2), 1, 4);
    q.volumeSteps = std::clamp(l.value("volumeSteps", 50), 1, 128);
    q.volumeOctaves = std::clamp(l.value("volumeOctaves", 4), 2, 4);
    q.volumeShadows = l.value("volumeShadows", true);
    q.distortion = l.value("distortion", true);
    levels.push_back(q);
  }
  Q().levels = std::move(levels);
  int def = j.value("default", 3);
  Q().level = std::clamp(def, 0, int(Q().levels.size()) - 1);
  return true;
}

}  // namespace engine
