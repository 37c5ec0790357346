// One wheel: ground grip, slips, the visible wheel and skid marks; and the skid-mark drawer.
#include "vantor/wheel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace vantor {

using namespace engine;

namespace {

// Scales a wheel collider's friction by the ground under it, measures its slip and turns slides
// into skid marks. One ground hit per physics step feeds the grip, then the slips, then the hook
// and the marks, while the late update poses the visible wheel. Each mark's returned index is kept
// and passed in with the next one, so a slide continues as one trail. The drawer hands the marks
// on to a SkidStrip on its own object.
constexpr float kSkidGraceSeconds = 0.15f;

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

}  // namespace

// The first word that matches wins, and within a word the tests run top to bottom: "Grass_Road"
// yields asphalt because "road" is tested before "grass". An empty list, or one with no match,
// yields other.
float GroundFriction::ForNames(const std::vector<std::string>& words) const {
  for (const std::string& w : words) {
    std::string s = Lower(w);
    if (Has(s, "asphalt") || Has(s, "road")) return asphalt;
    if (Has(s, "grass")) return grass;
    if (Has(s, "sand")) return sand;
    if (Has(s, "snow") || Has(s, "ice")) return snow;
    if (Has(s, "mud") || Has(s, "dirt")) return mud;
  }
  return other;
}

void VantorWheelCollider::Reflect(TypeBuilder<VantorWheelCollider>& t) {
  using W = VantorWheelCollider;
  t.field("wheelCollider", &W::wheelCollider)
      .field("wheelModel", &W::wheelModel)
      .field("wheelSlipAmountSideways", &W::wheelSlipAmountSideways)
      .field("wheelSlipAmountForward", &W::wheelSlipAmountForward)
      .field("skidmarks", &W::skidmarks)
      .field("tyreGrip", &W::tyreGrip)
      .field("skidSidewaysSlip", &W::skidSidewaysSlip)
      .field("skidForwardSlip", &W::skidForwardSlip)
      .field("sidewaysGripScale", &W::sidewaysGripScale)
      .field("forwardGripScale", &W::forwardGripScale);
  // Ground multipliers, one field each so scenes and scripts can tune them by name.
  t.property<float>(
      "asphaltFriction", [](const W& w) { return w.groundFriction.asphalt; },
      [](W& w, float v) { w.groundFriction.asphalt = v; });
  t.property<float>(
      "grassFriction", [](const W& w) { return w.groundFriction.grass; },
      [](W& w, float v) { w.groundFriction.grass = v; });
  t.property<float>(
      "sandFriction", [](const W& w) { return w.groundFriction.sand; },
      [](W& w, float v) { w.groundFriction.sand = v; });
  t.property<float>(
      "snowFriction", [](const W& w) { return w.groundFriction.snow; },
      [](W& w, float v) { w.groundFriction.snow = v; });
  t.property<float>(
      "mudFriction", [](const W& w) { return w.groundFriction.mud; }, [](W& w, float v) { w.groundFriction.mud = v; });
  t.property<float>(
      "otherFriction", [](const W& w) { return w.groundFriction.other; },
      [](W& w, float v) { w.groundFriction.other = v; });
  t.readonly<float>("groundGrip", [](const W& w) { return w.groundGrip(); });
  t.readonly<bool>("isGrounded", [](const W& w) { return w.isGrounded(); });
}

bool VantorWheelCollider::isGrounded() const {
  WheelCollider* w = wheelCollider.get();
  return w && w->isGrounded();
}

void VantorWheelCollider::OnCreate() {
  if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
}

// Looks again only for what is still unset, so references assigned beforehand are kept. The hook
// is optional: casting a null pointer gives null.
void VantorWheelCollider::OnStart() {
  if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
  if (!skidmarks) skidmarks = Engine::Current().FindObjectOfType<VantorSkidmarks>();
  hook_ = object().GetComponentInParent<VantorWheelHook>();
  hookOwner_ = dynamic_cast<Component*>(hook_);
  if (VantorWheelHook* h = hook()) h->WheelStarted(*this);
}

void VantorWheelCollider::ApplyGroundGrip(const WheelHit* hit) {
  WheelCollider* w = wheelCollider.get();
  if (!w) return;
  // The base curves are captured once, before the first scaling. Scaling the live values instead
  // would compound: a grip of 0.5 would give 0.5, then 0.25 on the next step.
  if (!haveBase_) {
    baseForward_ = w->forwardFriction;
    baseSideways_ = w->sidewaysFriction;
    haveBase_ = true;
  }
  // Without a hit the last ground grip stays in force, so a wheel in the air keeps the value of
  // the surface it left.
  if (hit) {
    std::vector<std::string> words;
    if (Collider* c = hit->collider.get()) {
      // The tag goes first, then the collider object's own name, then its ancestors', so a
      // matching tag overrides names and a nearer object overrides its parents.
      words.push_back(c->object().tag());
      for (const SceneObject* o = &c->object(); o; o = o->parentObject()) words.push_back(o->name);
    }
    groundGrip_ = groundFriction.ForNames(words);
  }
  float grip = groundGrip_ * std::max(0.0f, tyreGrip);
  // With a base stiffness of 1, ground grip 0.5, tyre grip 1.2 and scale 1, the result is 0.6.
  // Negative tuning values count as zero.
  w->forwardFriction.stiffness = baseForward_.stiffness * grip * std::max(0.0f, forwardGripScale);
  w->sidewaysFriction.stiffness = baseSideways_.stiffness * grip * std::max(0.0f, sidewaysGripScale);
}

void VantorWheelCollider::OnPhysicsStep() {
  WheelCollider* w = wheelCollider.get();
  WheelHit hit;
  bool grounded = w && w->GetGroundHit(hit);
  const WheelHit* h = grounded ? &hit : nullptr;
  ApplyGroundGrip(h);
  wheelSlipAmountSideways = grounded ? std::abs(hit.sidewaysSlip) : 0.0f;
  wheelSlipAmountForward = grounded ? std::abs(hit.forwardSlip) : 0.0f;
  if (skidmarks) SkidStep(h);
}

void VantorWheelCollider::SkidStep(const WheelHit* hit) {
  // The game's hook goes here: after the slips were read, before the marks are drawn.
  if (VantorWheelHook* h = hook()) h->WheelSkidStep(*this, hit);

  VantorSkidmarks* marks = skidmarks.get();
  if (!marks) return;  // the hook may have ended the drawer
  bool sliding = hit && (wheelSlipAmountSideways > skidSidewaysSlip || wheelSlipAmountForward > skidForwardSlip);
  if (!sliding) {
    // A slip that dips under the threshold for a step or two must not chop the mark into dashes:
    // it runs on, fading out, and picks up again if the slide comes back meanwhile.
    skidGrace_ -= Time::fixedDeltaTime();
    // Only an existing mark is carried on, and only while the wheel touches ground; otherwise the
    // index drops to -1 and the next slide starts without a predecessor.
    if (hit && lastSkid_ >= 0 && skidGrace_ > 0) {
      // Fades linearly from the last sliding intensity: at 0.6, with a 0.02 s step, the first step
      // below the threshold leaves 0.13 s of grace and draws at 0.52.
      float fading = skidIntensity_ * skidGrace_ / kSkidGraceSeconds;
      lastSkid_ = marks->AddSkidMark(hit->point, hit->normal, fading, lastSkid_);
    } else {
      lastSkid_ = -1;
    }
    return;
  }
  skidGrace_ = kSkidGraceSeconds;
  // The slip further above its threshold sets the strength. A sideways slip of 0.5 against a
  // threshold of 0.3 gives 0.2 over and an intensity of 0.5; 0.7 over already reaches the full 1.
  float over = std::max(wheelSlipAmountSideways - skidSidewaysSlip, wheelSlipAmountForward - skidForwardSlip);
  float intensity = std::clamp(0.3f + over, 0.0f, 1.0f);
  skidIntensity_ = intensity;
  lastSkid_ = marks->AddSkidMark(hit->point, hit->normal, intensity, lastSkid_);
}

void VantorWheelCollider::OnLateUpdate() {
  WheelCollider* w = wheelCollider.get();
  Transform* model = wheelModel.get();
  if (!w || !model) return;
  Vec3 p;
  Quat q;
  w->GetWorldPose(p, q);
  model->SetPositionAndRotation(p, q);
}

// ---- skid marks ----

void VantorSkidmarks::Reflect(TypeBuilder<VantorSkidmarks>& t) {
  t.readonly<int>("segmentCount", [](const VantorSkidmarks& s) { return s.segmentCount(); });
  t.operation("Clear", &VantorSkidmarks::Clear);
}

void VantorSkidmarks::OnCreate() { Strip(); }

// Returns the cached strip, else adopts one already on the object, else adds one. Callers that
// draw go through here, so a strip whose reference has become null is replaced on the next mark.
SkidStrip* VantorSkidmarks::Strip() {
  if (SkidStrip* s = strip_.get()) return s;
  SkidStrip* s = GetComponent<SkidStrip>();
  if (!s) s = Engine::Current().AddComponent<SkidStrip>(object());
  strip_ = s;
  return s;
}

int VantorSkidmarks::AddSkidMark(Vec3 position, Vec3 normal, float intensity, int lastIndex) {
  SkidStrip* s = Strip();
  return s ? s->AddSkidMark(position, normal, intensity, lastIndex) : -1;
}

// Reads the cached reference directly, because Strip() may add a component and a count should not
// change the object.
int VantorSkidmarks::segmentCount() const {
  SkidStrip* s = strip_.get();
  return s ? s->segmentCount() : 0;
}

void VantorSkidmarks::Clear() {
  if (SkidStrip* s = strip_.get()) s->Clear();
}

}  // namespace vantor
