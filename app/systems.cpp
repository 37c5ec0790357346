#include "systems.h"

#include "demo_components.h"
#include "engine/core/engine.h"

void RegisterAllTypes() { demo::RegisterDemoTypes(); }

bool AddSystems(engine::Engine& engine, const Options& options, std::string& error) {
  (void)engine, (void)options, (void)error;
  return true;
}
