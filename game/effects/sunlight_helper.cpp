/*
 * Finds the sun's light through its marker component and keeps it in a shared static handle.
 */
#include "game/effects/sunlight_helper.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace Fulmina {

engine::Handle<engine::Light> SunlightHelper::instance;

void SunlightHelper::Reflect(engine::TypeBuilder<SunlightHelper>&) {}

engine::Light* SunlightHelper::Instance() {
  // Searches only while the handle is empty and an engine exists.
  if (!instance && engine::Engine::HasCurrent())
    if (auto* marker = engine::FindObjectOfType<SunlightHelper>()) instance = marker->GetComponent<engine::Light>();
  return instance.get();
}

}  // namespace Fulmina
