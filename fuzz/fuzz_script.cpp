// Automation scripts: the whole checker, and the runner on a small UI of a canvas, a button and a
// text, with a frame limit so that no input runs for long.
#include <cstdint>
#include <string>

#include "engine/automation/automation.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

namespace {
void Setup() {
  static bool once = [] {
    engine::Log::SetQuiet(true);
    engine::Log::SetCapture(true);
    engine::RegisterUiTypes();
    return true;
  }();
  (void)once;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Engine e;  // its own input, clock and prefs: nothing of one input reaches the next
  Setup();
  engine::SceneObject* canvas = e.CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::SceneObject* button = e.CreateObject("Play", &canvas->transform());
  button->AddComponent<engine::UiRect>();
  button->AddComponent<engine::Image>();
  button->AddComponent<engine::Button>();
  engine::SceneObject* label = e.CreateObject("Label", &canvas->transform());
  label->AddComponent<engine::UiRect>();
  label->AddComponent<engine::Text>()->text = "Hello";
  {
    engine::AutomationRunner runner(e);
    runner.SetOutput([](const std::string&) {}, [](const std::string&) {});
    runner.SetFrameLimit(20);
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (runner.LoadText(text, error)) {
      int status = runner.Run();
      if (status < 0 || status > 2) __builtin_trap();
    } else if (error.size() > 4096) {
      __builtin_trap();  // echoed input stays short
    }
  }
  engine::Log::TakeCaptured();
  return 0;
}
