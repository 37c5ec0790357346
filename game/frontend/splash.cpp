/*
 * Loads the menu scene after a fixed delay, and opens a cross-promotion link for either of two
 * button operations.
 */
#include "game/frontend/splash.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/core/scenes.h"
#include "game/frontend/links.h"

// OnStart schedules the call by this string, so the two must stay the same.
void Splash::Reflect(engine::TypeBuilder<Splash>& t) { t.operation("RemoveSplash", &Splash::RemoveSplash); }

void Splash::OnStart() { Invoke("RemoveSplash", kDelaySeconds); }

void Splash::RemoveSplash() { engine::Engine::Current().LoadScene(scenes::kMenu); }

void loading::Reflect(engine::TypeBuilder<loading>& t) {
  t.operation("ad", &loading::ad).operation("ad1", &loading::ad1);
}

void loading::ad() { links::Open(links::kCrossPromo1); }
void loading::ad1() { links::Open(links::kCrossPromo2); }
