/*
 * Lets the player pick one of three graphics qualities and restores that pick at each start. A
 * choice is stored as 0, 1 or 2, marked by switching on its image, and translated into an engine
 * level through the constants of the class. The panel itself is just shown and hidden.
 */
#include "game/frontend/quality_setting.h"

#include "engine/core/registry.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "game/core/progress.h"

using namespace engine;

namespace {
void Show(const Handle<SceneObject>& o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void qualitysetting::Reflect(TypeBuilder<qualitysetting>& t) {
  t.field("lowimage", &qualitysetting::lowimage)
      .field("mediumimage", &qualitysetting::mediumimage)
      .field("highimage", &qualitysetting::highimage)
      .field("settingpannel", &qualitysetting::settingpannel);
  t.operation("QualityHigh", &qualitysetting::QualityHigh)
      .operation("QualityMedium", &qualitysetting::QualityMedium)
      .operation("QualityLow", &qualitysetting::QualityLow)
      .operation("settingButton", &qualitysetting::settingButton)
      .operation("settingcross", &qualitysetting::settingcross);
}

// Sets all three images every time, so the previous mark goes out without being remembered: choice
// 1 hides low and high.
void qualitysetting::Mark(int choice) {
  Show(lowimage, choice == 0);
  Show(mediumimage, choice == 1);
  Show(highimage, choice == 2);
}

void qualitysetting::OnStart() {
  if (Prefs::GetInt(progress::kSettingPanel) == 0) {
    Show(settingpannel, true);
    // Stored as soon as the panel opens, not when it is closed, so later starts skip this block.
    Prefs::SetInt(progress::kSettingPanel, 1);
  }
  // Starting leaves the camera's HDR alone, also for low; a damaged value reads as low.
  switch (progress::Quality()) {
    case 0: Quality::SetLevel(kLowLevel), Mark(0); break;
    case 1: Mark(1), Quality::SetLevel(kMediumLevel); break;
    case 2: Quality::SetLevel(kHighLevel), Mark(2); break;
    default: break;
  }
}

void qualitysetting::QualityHigh() {
  // Stores the choice, not the engine level: 2 means high here, but the same number passed to
  // SetLevel would be kLowLevel.
  Prefs::SetInt(progress::kQuality, 2);
  Mark(2);
  Quality::SetLevel(kHighLevel);
}

void qualitysetting::QualityMedium() {
  Prefs::SetInt(progress::kQuality, 1);
  Mark(1);
  Quality::SetLevel(kMediumLevel);
}

void qualitysetting::QualityLow() {
  Prefs::SetInt(progress::kQuality, 0);
  Mark(0);
  if (Camera* cam = Camera::main()) cam->hdr = false;
  Quality::SetLevel(kLowLevel);
}

void qualitysetting::settingButton() { Show(settingpannel, true); }
void qualitysetting::settingcross() { Show(settingpannel, false); }
