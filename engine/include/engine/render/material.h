#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class BlendMode { Opaque, Alpha, Additive };

/// Render queues: lower draws first. Queues from kQueueAfterOpaque on sort back to front and
/// may sample the scene drawn before them: "_CameraDepthTexture" (with "_ZBufferParams") and
/// "_GrabTexture", copied when a shader of the camera's remaining queue declares them.
inline constexpr int kQueueOpaque = 2000;
inline constexpr int kQueueAfterOpaque = 2500;
inline constexpr int kQueueTransparent = 3000;

/// A shader by name plus its parameters and keywords. A CPU object: tests inspect it, the GL
/// backend uploads a parameter set again only when `version` changed.
class Material : public Asset {
 public:
  using Param = std::variant<float, Vec4, Mat4, std::shared_ptr<Texture>>;

  explicit Material(std::string shader = "lit");
  /// A copy with its own parameters (per-renderer instances).
  std::shared_ptr<Material> Clone() const;

  const std::string& shader() const { return shader_; }
  void SetShader(std::string name);

  void SetFloat(const std::string& name, float v);
  void SetVector(const std::string& name, Vec4 v);
  void SetColor(const std::string& name, Color c) { SetVector(name, c.vec()); }
  void SetMatrix(const std::string& name, const Mat4& m);
  void SetTexture(const std::string& name, std::shared_ptr<Texture> t);
  /// Missing or differently typed parameters read as 0 / identity / null.
  float GetFloat(const std::string& name) const;
  Vec4 GetVector(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  Mat4 GetMatrix(const std::string& name) const;
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  bool HasParameter(const std::string& name) const { return params_.count(name) != 0; }
  const std::map<std::string, Param>& parameters() const { return params_; }

  /// Keywords become #defines of the shader variant.
  void EnableKeyword(const std::string& k);
  void DisableKeyword(const std::string& k);
  bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) != 0; }
  const std::set<std::string>& keywords() const { return keywords_; }

  int renderQueue() const { return queue_; }
  void SetRenderQueue(int q);
  BlendMode blend() const { return blend_; }
  void SetBlend(BlendMode b);
  bool depthWrite = true;
  bool cullBackFaces = true;
  /// Transparent queues only: drawn in the reduced-resolution effects pass (the quality level's
  /// factor) and composited over the full image. The shader writes premultiplied colour.
  bool reducedResolution = false;
  /// Reduced pass only: what one pixel costs to shade, relative to a plain lookup or two (1). The
  /// pass lays its items out in its target by these weights so that its work shares out evenly
  /// over the software renderer's threads.
  float pixelCost = 1;

  /// Grows on every change. Drawn from one counter for all materials, so a material made where
  /// a freed one lived never shows that one's version to a cache keyed by address.
  uint64_t version() const { return version_; }

 private:
  static uint64_t NextVersion();
  void Touch() { version_ = NextVersion(); }
  std::string shader_;
  std::map<std::string, Param> params_;
  std::set<std::string> keywords_;
  int queue_ = kQueueOpaque;
  BlendMode blend_ = BlendMode::Opaque;
  uint64_t version_ = NextVersion();
};

/// Registers loaders for "material:lit", "material:unlit", "material:particle_additive",
/// "material:particle_alpha", "material:skid" and JSON files ("materials/x.json").
void RegisterMaterialLoaders();

}  // namespace engine
