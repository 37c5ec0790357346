// Scene and template files: the parser, the template loader behind it and the conversion of
// every field value, with all of the game's component types registered.
#include <cstdint>
#include <string>

#include "core/engine_impl.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/register.h"

namespace {
engine::Engine* Setup() {
  static engine::Engine* e = [] {
    engine::Log::SetQuiet(true);
    engine::Assets::SetRoot(OFFROAD_SOURCE_DIR "/assets");
    auto* made = new engine::Engine();
    RegisterAllTypes();
    return made;
  }();
  return e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  std::string text(reinterpret_cast<const char*>(data), size);
  engine::ObjectTreeDesc desc;
  std::string error;
  engine::ParseObjectTree("fuzz.json", text, desc, error);
  // Errors name the file; nothing echoed runs past a short excerpt.
  if (!error.empty() && (error.rfind("fuzz.json: ", 0) != 0 || error.size() > 4096)) __builtin_trap();
  engine::Log::TakeCaptured();
  return 0;
}
