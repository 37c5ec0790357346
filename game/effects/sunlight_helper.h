#pragma once
// Marks the scene's sun so the fireball renderer can light itself by it.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"

namespace Fulmina {

class SunlightHelper : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<SunlightHelper>& t);
  /// The light of the first active marker in the loaded scenes, cached; null while none exists.
  /// A destroyed cached light is looked up again.
  static engine::Light* Instance();

  /// Cache of the sun's light.
  static engine::Handle<engine::Light> instance;
};

}  // namespace Fulmina
