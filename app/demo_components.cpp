/*
 * Supplies three scene behaviours and registers each under a string name. Reflect exposes their
 * fields, and for the timer an operation too, which OnStart's delayed Invoke then names as a
 * string, so the two spellings must match. The spawner instead starts a routine that loops for as
 * long as a prefab is set.
 */
#include "demo_components.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace demo {
using namespace engine;

void SceneTimer::Reflect(TypeBuilder<SceneTimer>& t) {
  t.field("nextScene", &SceneTimer::nextScene).field("seconds", &SceneTimer::seconds);
  t.operation("LoadNext", &SceneTimer::LoadNext);
}
void SceneTimer::OnStart() { Invoke("LoadNext", seconds); }
void SceneTimer::LoadNext() { Engine::Current().LoadScene(nextScene); }

void Spinner::Reflect(TypeBuilder<Spinner>& t) { t.field("degreesPerSecond", &Spinner::degreesPerSecond); }
void Spinner::OnUpdate() { transform().Rotate(degreesPerSecond * Time::deltaTime()); }

void Spawner::Reflect(TypeBuilder<Spawner>& t) {
  t.field("prefab", &Spawner::prefab).field("interval", &Spawner::interval).field("lifetime", &Spawner::lifetime);
  t.field("spawned", &Spawner::spawned);
}
void Spawner::OnStart() { StartRoutine("Spawn", Run()); }
Routine Spawner::Run() {
  while (prefab) {
    co_await WaitForSeconds{interval};
    // The x offset cycles through five slots: with spawned at 7, 7 % 5 - 2 puts the clone at 0.
    Vec3 at = transform().position() + Vec3(float(spawned % 5) - 2.0f, 1.0f, 0.0f);
    // The count moves on only after a successful clone, so a failed one retries the same slot
    // after the next interval.
    if (SceneObject* clone = Engine::Current().Instantiate(*prefab, at, transform().rotation())) {
      Destroy(clone, lifetime);
      ++spawned;
    }
  }
}

void RegisterDemoTypes() {
  Registry::Add<SceneTimer>("SceneTimer");
  Registry::Add<Spinner>("Spinner");
  Registry::Add<Spawner>("Spawner");
}

}  // namespace demo
