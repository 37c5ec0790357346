/*
 * Turns a detonation into messages and pushes for the colliders around it, and reads layer masks
 * from scene data. OnExplode gathers two overlap sets at the explosion's position, sends the
 * critical messages, then goes through the outer set, sending each hit message and pushing each
 * attached body once with the power the chosen occlusion function lets through. Message handlers
 * may destroy objects at any step, so colliders are held as handles and looked up again after a
 * send.
 */
#include "game/effects/explosion_force.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"

namespace Fulmina {

void ExplosionForce::Reflect(engine::TypeBuilder<ExplosionForce>& t) {
  using F = ExplosionForce;
  t.field("occlusionType", &F::occlusionType)
      .field("affectedLayers", &F::affectedLayers)
      .field("criticalRadius", &F::criticalRadius)
      .field("outerRadius", &F::outerRadius)
      .field("power", &F::power)
      .field("offendingColliders", &F::offendingColliders);
}

float ExplosionForce::NoOcclusion(engine::Vec3, float hitPower, engine::Collider&) { return hitPower; }

float ExplosionForce::BasicOcclusion(engine::Vec3 source, float hitPower, engine::Collider& target) {
  int index = engine::Layers::NameToLayer(kWorldLayerName);
  if (index < 0) {
    static bool logged = false;
    if (!logged) engine::Log::Line(std::string("ExplosionForce: no layer named ") + kWorldLayerName), logged = true;
  }
  // An unknown layer (-1) wraps to layer 31, as an index taken modulo 32 does.
  uint32_t mask = 1u << (((index % 32) + 32) % 32);
  engine::RaycastHit hit;
  // The line runs to the target's transform position, not to its surface. A target that is itself
  // on the world layer may be what the line meets, and it must not count as its own shield.
  if (engine::Physics::Linecast(source, target.transform().position(), hit, mask) && hit.collider.get() != &target)
    return 0;
  return hitPower;
}

void ExplosionForce::SelectOcclusion() {
  switch (occlusionType) {
    case OcclusionType::Basic: OcclusionAlgorithm = BasicOcclusion; break;
    case OcclusionType::None: OcclusionAlgorithm = NoOcclusion; break;
    default: break;
  }
  // An empty std::function would throw when called, so an unknown type with nothing chosen yet
  // falls back to no occlusion.
  if (!OcclusionAlgorithm) OcclusionAlgorithm = NoOcclusion;
}

void ExplosionForce::OnExplode(ExplosionSystem&) {
  // Chosen anew at each detonation, so a changed occlusionType counts from the next one. A custom
  // OcclusionAlgorithm is overwritten here unless occlusionType is neither Basic nor None.
  SelectOcclusion();
  const engine::Vec3 p = transform().position();
  const engine::Value at = engine::FieldTraits<engine::Vec3>::ToValue(p);

  offendingColliders.clear();
  for (engine::Collider* c : engine::Physics::OverlapSphere(p, outerRadius, affectedLayers.value))
    offendingColliders.emplace_back(c);
  // This set ignores affectedLayers, so a collider can be in both sets and then receives both
  // messages.
  std::vector<engine::Handle<engine::Collider>> critical;
  for (engine::Collider* c : engine::Physics::OverlapSphere(p, criticalRadius, engine::Layers::kAll))
    critical.emplace_back(c);

  // Every critical hit goes out before the first ordinary one; a reaction may destroy colliders
  // in between, and those are skipped.
  for (auto& h : critical)
    if (engine::Collider* c = h.get()) engine::SendMessage(c->object(), "OnCriticalExplosionHit", at);

  // A body is pushed once however many of its colliders were hit; vehicles keep theirs on
  // children, so the body is the collider's own or the nearest one above it.
  std::vector<engine::Handle<engine::RigidBody>> pushed;
  for (auto& h : offendingColliders) {
    engine::Collider* c = h.get();
    if (!c) continue;
    engine::SendMessage(c->object(), "OnExplosionHit", at);
    c = h.get();  // the handler may have removed it
    if (!c) continue;
    engine::RigidBody* body = c->attachedRigidbody();
    if (!body || std::find(pushed.begin(), pushed.end(), engine::Handle<engine::RigidBody>(body)) != pushed.end())
      continue;
    // Recorded before the occlusion test, so the first surviving collider of a body decides for
    // the whole body; its other colliders are not tested.
    pushed.emplace_back(body);
    float hitPower = OcclusionAlgorithm(p, power, *c);
    body->AddExplosionForce(hitPower, p, outerRadius);
    // Sent for a shielded body as well, with a hitPower of 0 in the fourth component.
    engine::SendMessage(body->object(), "OnExplosionForceHit",
                        engine::FieldTraits<engine::Vec4>::ToValue(engine::Vec4(p, hitPower)));
  }
}

}  // namespace Fulmina

namespace engine {

bool FieldTraits<Fulmina::LayerMask>::FromValue(const Value& v, Fulmina::LayerMask& out, std::string& err) {
  // Sets one bit per known layer: names on layers 0 and 3 give 1 + 8 = 9, and "except" with the
  // same names gives the complement, 0xFFFFFFF6.
  auto namesToMask = [&](const Value& names, uint32_t& mask) {
    if (!names.isArray()) return err = "expected an array of layer names", false;
    mask = 0;
    for (const Value& n : names.asArray()) {
      if (!n.isString()) return err = "expected a layer name", false;
      int layer = Layers::NameToLayer(n.asString());
      if (layer < 0 || layer > 31) Log::Line("LayerMask: no layer named " + n.asString());
      else mask |= 1u << layer;
    }
    return true;
  };
  if (v.isNumber()) {
    // Clamped before the cast, because converting a double outside the integer type's range is
    // undefined. -2 becomes 0xFFFFFFFE, every layer but 0, and 5e9 becomes 0xFFFFFFFF.
    double d = v.asNumber();
    // Signed masks from scene data (-1 = everything) keep their bits.
    out.value = d < 0 ? uint32_t(int32_t(std::max(d, -2147483648.0))) : uint32_t(std::min(d, 4294967295.0));
    return true;
  }
  uint32_t mask = 0;
  if (v.isArray()) {
    if (!namesToMask(v, mask)) return false;
    out.value = mask;
    return true;
  }
  if (v.isObject() && v.has("except")) {
    if (!namesToMask(v["except"], mask)) return false;
    out.value = ~mask;
    return true;
  }
  err = "expected a mask number, [layer names] or {\"except\": [layer names]}";
  return false;
}

}  // namespace engine
