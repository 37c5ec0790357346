#pragma once
// Soft dark patches on the ground under the trees, rocks and cacti, off to the side the sun
// throws their shadows. They stand in for the sun's shadow map where it does not reach (all of
// the world on Low, beyond its distance on Medium and High), so a tree does not pop a shadow as
// the car nears it: their shader fades them in where the map's rim fades out.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Mesh;
}

class PropShadows : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<PropShadows>& t);

  /// Whose children with one of `tags` get a patch.
  engine::Handle<engine::SceneObject> props;
  std::vector<std::string> tags{"Tree", "Rock", "Cactus"};
  float strength = 0.5f;  // the patch's darkness in its middle, 0..1

  int patchCount() const { return int(casters_.size()); }
  /// The ground-shadow patch of caster `i` (its middle, on the ground), for the tests.
  engine::Vec3 patchCentre(int i) const;
  engine::Vec3 casterBase(int i) const;

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Build();
  std::vector<engine::Handle<engine::SceneObject>> casters_;
  std::vector<engine::Vec3> centres_, bases_;
  std::shared_ptr<engine::Mesh> mesh_;
};
