/*
 * Switches the linked panel's scene object active or inactive through two reflected operations;
 * while the handle is empty both do nothing.
 */
#include "game/services/panel_toggle.h"

#include "engine/core/registry.h"

void PanelToggle::Reflect(engine::TypeBuilder<PanelToggle>& t) {
  t.field("panel", &PanelToggle::panel).operation("Open", &PanelToggle::Open).operation("Close", &PanelToggle::Close);
}

void PanelToggle::Open() {
  if (engine::SceneObject* p = panel.get()) p->SetActive(true);
}

void PanelToggle::Close() {
  if (engine::SceneObject* p = panel.get()) p->SetActive(false);
}
