// The force module, the world reactions and the camera shake.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "explosion_fixture.h"
#include "game/effects/camera_shake.h"
#include "game/effects/explosion_force.h"
#include "game/effects/explosion_modules.h"
#include "game/effects/explosion_reactions.h"
#include "game/effects/explosion_system.h"

using namespace engine;
using namespace Fulmina;

namespace {

struct ExplosionForceTest : ExplosionFixture {
  int worldLayer = -1;
  void SetUp() override {
    ExplosionFixture::SetUp();
    // The lookup needs the layer table that the base SetUp has just loaded, so it can't move above
    // that call.
    worldLayer = Layers::NameToLayer(ExplosionForce::kWorldLayerName);
    ASSERT_GE(worldLayer, 0) << "the project's layers name the world layer";
  }
  /// An explosion with one force module set up by `setup`.
  template <class Setup>
  ExplosionForce* Explode(Vec3 at, Setup setup) {
    // The object starts inactive so that `setup` can fill in the force's fields first. SetActive
    // then detonates before it returns, which is why callers can read the recorded messages
    // straight away, while velocities need a few frames.
    SceneObject* o = Inactive("Explosion", at);
    o->AddComponent<ExplosionSystem>();
    auto* f = o->AddComponent<ExplosionForce>();
    setup(*f);
    o->SetActive(true);
    return f;
  }
  // Returns v.size() when the string is missing, so callers test for presence by comparing the
  // result with the size.
  static size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    return size_t(std::find(v.begin(), v.end(), s) - v.begin());
  }
};

TEST_F(ExplosionForceTest, OcclusionByAWallOnTheWorldLayer) {
  struct Case {
    OcclusionType type;
    bool pushed;
  };
  // The wall spans z 1.85 to 2.15 and the body starts at z 3, so the wall lies squarely between it
  // and the blast at the origin. Without occlusion the push goes through, with Basic it is
  // stopped.
  for (Case c : {Case{OcclusionType::None, true}, Case{OcclusionType::Basic, false}}) {
    SceneObject* wall = Box("Wall", {0, 0, 2}, {4, 4, 0.3f}, 0, worldLayer);
    SceneObject* body = Box("Body", {0, 0, 3.5f}, {1, 1, 1}, 100);
    // A control for the blocked case: it stands off to the side, where the wall (x -2 to 2)
    // doesn't cover it, and so proves that the force did act when the body stays still.
    SceneObject* open = Box("Open", {-3.5f, 0, 0}, {1, 1, 1}, 100);  // nothing in its way
    Recorder(body, "body");
    // The call log is static and outlives an iteration, so an entry from the first case would
    // otherwise satisfy the check in the second.
    HitRecorder::Calls().clear();
    Explode(Vec3(0), [&](ExplosionForce& f) {
      f.occlusionType = c.type;
      f.outerRadius = 6, f.power = 50000;
    });
    EXPECT_NE(IndexOf(HitRecorder::Calls(), "body:hit"), HitRecorder::Calls().size())
        << "hit either way, type " << int(c.type);
    // The push only shows in the velocity once physics has stepped, unlike the hit message, which
    // is checked before any frame runs.
    Frames(2);
    float v = body->GetComponent<RigidBody>()->velocity().z;
    if (c.pushed) {
      EXPECT_GT(v, 1.0f);
    } else {
      EXPECT_NEAR(v, 0.0f, 1e-4f) << "the wall takes the force";
    }
    EXPECT_LT(open->GetComponent<RigidBody>()->velocity().x, -1.0f) << "in the open it is pushed away";
    EXPECT_EQ(wall->GetComponent<RigidBody>(), nullptr);
    // The next case builds the same three boxes in the same places, so these must be gone at once
    // and not at the end of a frame.
    for (SceneObject* o : {wall, body, open}) engine->DestroyImmediate(o);
  }
}

TEST_F(ExplosionForceTest, CriticalHitsAllGoOutFirst) {
  // A sits inside the critical radius only, B inside both, C inside the outer radius only.
  SceneObject* a = Box("A", {1.6f, 0, 0}, {0.2f, 0.2f, 0.2f}, 10);
  SceneObject* b = Box("B", {0.3f, 0, 0}, {0.2f, 0.2f, 0.2f}, 10);
  SceneObject* c = Box("C", {0, 0, 0.9f}, {0.2f, 0.2f, 0.2f}, 10);
  Recorder(a, "A"), Recorder(b, "B"), Recorder(c, "C");
  // Each box reaches 0.1 m nearer than its centre. A therefore begins 1.5 m away, past the outer
  // radius of 1 but within the critical 2, while C begins at 0.8 m, within both.
  Explode(Vec3(0), [](ExplosionForce& f) { f.criticalRadius = 2, f.outerRadius = 1; });
  const auto& calls = HitRecorder::Calls();
  auto has = [&](const std::string& s) { return IndexOf(calls, s) < calls.size(); };
  EXPECT_TRUE(has("A:critical"));
  EXPECT_FALSE(has("A:hit")) << "outside the outer radius";
  EXPECT_TRUE(has("B:critical") && has("B:hit"));
  EXPECT_TRUE(has("C:hit") && has("C:critical")) << "C is within 2 m as well";
  // These starting values would let the comparison below pass with no messages at all, but the
  // checks above have already shown that both kinds were sent.
  size_t lastCritical = 0, firstHit = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].ends_with(":critical")) lastCritical = i;
    if (calls[i].ends_with(":hit")) firstHit = std::min(firstHit, i);
  }
  // The last critical message comes before the first ordinary hit across all objects, not just for
  // each object by itself.
  EXPECT_LT(lastCritical, firstHit);
  // The position handed over is the centre of the explosion, not the place of the body that was
  // hit.
  EXPECT_EQ(b->GetComponent<HitRecorder>()->lastPosition, Vec3(0));
  EXPECT_TRUE(has("B:force")) << "pushed bodies hear the power that reached them";
}

TEST_F(ExplosionForceTest, CollidersRemovedBeforeTheirTurnAreSkipped) {
  SceneObject* a = Box("A", {0.5f, 0, 0}, {0.2f, 0.2f, 0.2f}, 10);
  SceneObject* b = Box("B", {-0.5f, 0, 0}, {0.2f, 0.2f, 0.2f}, 10);
  // B is destroyed halfway through the detonation, so the test asks the handle whether it still
  // exists and doesn't touch the raw pointer again.
  Handle<SceneObject> hb(b);
  HitRecorder* ra = Recorder(a, "A");
  Recorder(b, "B");
  // Runs inside the critical pass, while B is still due its ordinary hit. The handle check keeps a
  // repeated call from destroying B twice.
  ra->onCritical = [&] {
    if (hb) engine->DestroyImmediate(hb.get());
  };
  Explode(Vec3(0), [](ExplosionForce& f) { f.criticalRadius = 1, f.outerRadius = 1; });
  EXPECT_FALSE(hb);
  const auto& calls = HitRecorder::Calls();
  // Only the ordinary hit is ruled out. Whether B got its critical message depends on which of the
  // two boxes was visited first, so the test leaves that open.
  EXPECT_EQ(IndexOf(calls, "B:hit"), calls.size());
  EXPECT_LT(IndexOf(calls, "A:hit"), calls.size());
}

TEST_F(ExplosionForceTest, AffectedLayersLimitHitsAndPushes) {
  int props = Layers::NameToLayer("Props");
  SceneObject* inside = Box("Prop", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, 10, props);
  SceneObject* outside = Box("Other", {-1, 0, 0}, {0.5f, 0.5f, 0.5f}, 10, 0);
  Recorder(inside, "prop"), Recorder(outside, "other");
  Explode(Vec3(0), [&](ExplosionForce& f) {
    // The mask holds one bit per layer number, so this admits the Props layer alone and leaves out
    // layer 0, where the other box is.
    f.affectedLayers.value = 1u << props;
    // The boxes' near faces are 0.75 m away, so a critical radius of 0.1 reaches neither and only
    // the outer radius of 3 matters here.
    f.criticalRadius = 0.1f, f.outerRadius = 3, f.power = 5000;
  });
  Frames(2);
  EXPECT_GT(inside->GetComponent<RigidBody>()->velocity().x, 1.0f);
  EXPECT_EQ(outside->GetComponent<RigidBody>()->velocity(), Vec3(0));
  EXPECT_EQ(IndexOf(HitRecorder::Calls(), "other:hit"), HitRecorder::Calls().size());
}

TEST_F(ExplosionForceTest, LayerMaskFromSceneData) {
  int ui = Layers::NameToLayer("UI"), props = Layers::NameToLayer("Props");
  struct Case {
    Value value;
    uint32_t mask;
  };
  // A number is taken as the raw bits (5 sets layers 0 and 2, -1 sets all 32), a list of names
  // sets one bit for each, and "except" sets every bit but the named ones.
  for (const Case& c : {Case{Value(5), 5u}, Case{Value(-1), 0xFFFFFFFFu},
                        Case{Value(ValueArray{Value("UI"), Value("Props")}), (1u << ui) | (1u << props)},
                        Case{Value(ValueObject{{"except", Value(ValueArray{Value("UI")})}}), ~(1u << ui)}}) {
    LayerMask m;
    std::string err;
    EXPECT_TRUE(FieldTraits<LayerMask>::FromValue(c.value, m, err)) << err;
    EXPECT_EQ(m.value, c.mask);
  }
  LayerMask m;
  std::string err;
  // A single name must still be wrapped in a list; a bare string is refused.
  EXPECT_FALSE(FieldTraits<LayerMask>::FromValue(Value("UI"), m, err));
}

// ---- reactions ----

TEST_F(ExplosionForceTest, DestroyOnExplosionFiresOnceWithTheFirstTiming) {
  SceneObject* barrel = Box("Barrel", {1, 0, 0}, {0.6f, 0.9f, 0.6f}, 50);
  barrel->AddComponent<DestroyOnExplosion>()->delay = 0.5f;
  Handle<SceneObject> h(barrel);
  Explode(Vec3(0), [](ExplosionForce&) {});
  // The flag is set during the detonation itself, half a second before the object goes, and this
  // is what a later explosion finds.
  EXPECT_TRUE(barrel->GetComponent<DestroyOnExplosion>()->done);
  Seconds(0.3f);
  Explode(Vec3(0, 0.5f, 0), [](ExplosionForce&) {});  // would end it at 0.8 s if it rescheduled
  // Brings the clock to 0.45 s, just short of the first explosion's deadline. The next 0.1 s
  // crosses 0.5 but stays well below the 0.8 a restarted delay would give.
  Seconds(0.15f);
  EXPECT_TRUE(h);
  Seconds(0.1f);
  EXPECT_FALSE(h) << "0.5 s after the first explosion";
}

TEST_F(ExplosionForceTest, SpawnOnExplosionSpawnsAfterItsDelayAndRemovesItself) {
  auto stump = TemplateFromJson(R"({"id": 1, "name": "Stump", "tag": "Stump"})");
  SceneObject* pine = Box("Pine", {2, 0, 1}, {0.5f, 3, 0.5f}, 0);
  // The pine is turned so that the test can tell a copied rotation from the default one.
  pine->transform().SetRotation(EulerDegrees({0, 40, 0}));
  auto* spawn = pine->AddComponent<SpawnOnExplosion>();
  spawn->objectToSpawn = stump, spawn->delay = 0.3f;
  // This handle follows the component and not its object, because the two end differently: the
  // reaction goes after spawning and the pine stays.
  Handle<SpawnOnExplosion> hs(spawn);
  Explode(Vec3(0), [](ExplosionForce&) {});
  EXPECT_TRUE(spawn->done);
  Seconds(0.25f);
  EXPECT_TRUE(engine->FindAllWithTag("Stump").empty());
  Explode(Vec3(0), [](ExplosionForce&) {});  // a second hit changes nothing
  Seconds(0.1f);
  auto stumps = engine->FindAllWithTag("Stump");
  ASSERT_EQ(stumps.size(), 1u);
  EXPECT_EQ(stumps[0]->transform().position(), Vec3(2, 0, 1));
  // For unit quaternions a dot product of 1 means the same rotation.
  EXPECT_NEAR(glm::dot(stumps[0]->transform().rotation(), pine->transform().rotation()), 1, 1e-5f);
  EXPECT_FALSE(hs) << "the reaction removed itself";
  EXPECT_FALSE(pine->destroyed()) << "its object stays";
  // A spawn scheduled by the second hit would come at about 0.25 + 0.3 = 0.55 s. This wait runs to
  // 0.85 s, so a duplicate would be counted.
  Seconds(0.5f);
  EXPECT_EQ(engine->FindAllWithTag("Stump").size(), 1u);
}

// ---- camera shake ----

struct CameraShakeTest : ExplosionFixture {
  CameraShake* AddShake(Camera* cam) {
    auto* s = cam->object().AddComponent<CameraShake>();
    return s;
  }
  // The envelope is 1 at both ends, so the strength doesn't change during the shake, and the
  // amplitude and the distance to the origin alone decide it.
  static CameraShakeProperties Flat(float duration, float amplitude, Vec3 origin = Vec3(0)) {
    CameraShakeProperties p;
    p.envelope = Curve({{0, 1}, {1, 1}});
    p.duration = duration, p.amplitude = amplitude, p.frequency = 7, p.originatingPosition = origin;
    return p;
  }
};

TEST_F(CameraShakeTest, StrengthFallsWithDistance) {
  Camera* near = AddCamera({0, 0, 0}, {0, 0, 1}, "Near");
  Camera* half = AddCamera({0, 0, 25}, {0, 0, 26}, "Half");
  Camera* far = AddCamera({0, 0, 60}, {0, 0, 61}, "Far");
  CameraShake* sn = AddShake(near);
  CameraShake* sh = AddShake(half);
  CameraShake* sf = AddShake(far);
  for (CameraShake* s : {sn, sh, sf}) s->MakeMeShake(Flat(1, 2));
  // The first offset is applied inside MakeMeShake, before any frame. It must also be clearly
  // above zero, or the half-strength comparisons below would hold for a camera that doesn't move.
  ASSERT_GT(glm::length(sn->tMovement), 0.01f);
  for (int i = 0; i < 3; ++i) {
    // At 25 m of the 50 m reach the strength is 1 - 25/50 = 0.5. Comparing single axes works
    // because the cameras follow the same movement at the same time and differ only in scale.
    EXPECT_NEAR(sh->tMovement.x, sn->tMovement.x * 0.5f, 1e-4f);
    EXPECT_NEAR(sh->tMovement.y, sn->tMovement.y * 0.5f, 1e-4f);
    EXPECT_EQ(sf->tMovement, Vec3(0)) << "beyond 50 m it has no strength";
    Frames(1);
  }
  // Amplitude 2, times an envelope of 1, times 0.5 for the distance gives 1.
  EXPECT_NEAR(sh->AmplitudeAt(Flat(1, 2), 0.5f), 1.0f, 1e-5f);
}

TEST_F(CameraShakeTest, ShakeTurnsTheCameraAndLeavesItsLastOffset) {
  Camera* cam = AddCamera({0, 0, 0}, {0, 0, 1}, "Cam");
  cam->transform().SetEulerAngles({10, 20, 0});
  CameraShake* s = AddShake(cam);
  s->MakeMeShake(Flat(0.2f, 1));
  Vec3 offset = s->tMovement;
  Vec3 angles = cam->transform().localEulerAngles();
  // Euler angles may come back a full turn off. Adding 180 before the wrap and taking it away
  // afterwards centres the difference on zero, so 359.9 is read as -0.1.
  EXPECT_NEAR(WrapDegrees(angles.x - 10 - offset.x + 180) - 180, 0, 1e-3f);
  EXPECT_NEAR(WrapDegrees(angles.y - 20 - offset.y + 180) - 180, 0, 1e-3f);
  // Offsets stay within the range: 5, 2 and 1 degrees at amplitude 1.
  for (int i = 0; i < 15; ++i) {  // 0.25 s: the shake's 0.2 s and a little more
    Frames(1);
    EXPECT_LE(std::abs(s->tMovement.x), 5.0f);
    EXPECT_LE(std::abs(s->tMovement.y), 2.0f);
    EXPECT_LE(std::abs(s->tMovement.z), 1.0f);
  }
  Vec3 last = s->tMovement;
  Vec3 lastAngles = cam->transform().localEulerAngles();
  Frames(5);
  EXPECT_EQ(s->tMovement, last) << "after the shake the last offset stays applied";
  EXPECT_EQ(cam->transform().localEulerAngles(), lastAngles);
  // The next step takes the old offset off before it puts its own on.
  s->DirectShake(0);
  // A strength of 0 makes the new offset zero, so what remains is the old one being taken off, and
  // the camera returns to its 10 and 20 degrees.
  EXPECT_EQ(s->tMovement, Vec3(0));
  Vec3 back = cam->transform().localEulerAngles();
  EXPECT_NEAR(back.x, 10, 1e-2f);
  EXPECT_NEAR(back.y, 20, 1e-2f);
}

TEST_F(CameraShakeTest, SeveralAtOnceAndStopShake) {
  Camera* cam = AddCamera({0, 0, 0}, {0, 0, 1}, "Cam");
  CameraShake* s = AddShake(cam);
  // Through messages, as explosions send them: the properties arrive whole.
  SendMessage(cam->object(), "MakeMeShake", FieldTraits<CameraShakeProperties>::ToValue(Flat(10, 1)));
  // This second shake starts 25 m away and runs beside the first. Both last 10 s, so they would
  // still be moving the camera in the frames after StopShake.
  SendMessage(cam->object(), "MakeMeShake", FieldTraits<CameraShakeProperties>::ToValue(Flat(10, 1, {0, 0, 25})));
  Frames(3);
  EXPECT_NE(s->tMovement, Vec3(0));
  s->StopShake();
  Vec3 stopped = s->tMovement;
  Frames(5);
  EXPECT_EQ(s->tMovement, stopped) << "no shake runs after StopShake";
  Log::TakeCaptured();
  // A plain number can't be read as shake properties, so the message ends in a log line.
  SendMessage(cam->object(), "MakeMeShake", Value(3));
  EXPECT_NE(Log::TakeCaptured().find("MakeMeShake needs shake properties"), std::string::npos);
}

TEST_F(CameraShakeTest, DirectShakeDefaultsToFrequencyFive) {
  Camera* a = AddCamera({0, 0, 0}, {0, 0, 1}, "A");
  Camera* b = AddCamera({0, 0, 0}, {0, 0, 1}, "B");
  CameraShake* sa = AddShake(a);
  CameraShake* sb = AddShake(b);
  Frames(7);
  // With one argument it is the strength; with two, as on the next line, the frequency comes
  // first. Both calls happen in the same frame, because the offset depends on the time it is taken
  // at.
  sa->DirectShake(0.8f);
  sb->DirectShake(5, 0.8f);
  EXPECT_EQ(sa->tMovement, sb->tMovement);
  EXPECT_NE(sa->tMovement, Vec3(0));
}

TEST_F(CameraShakeTest, JumpButtonShakesFromTheCamera) {
  Camera* cam = AddCamera({3, 1, 0}, {0, 0, 1}, "Cam");
  CameraShake* s = AddShake(cam);
  // The origin lies far beyond the 50 m reach, so the camera can only move if the button press
  // replaces it with the camera's own position.
  s->cameraShakeProperties = Flat(0.5f, 1, {100, 0, 0});
  Frames(1);
  EXPECT_EQ(s->tMovement, Vec3(0));
  Input::InjectKey("Space", true);
  Frames(1);
  // Injected keys are held in static state, so the key is let go again and doesn't stay down for
  // what runs next.
  Input::InjectKey("Space", false);
  EXPECT_EQ(s->cameraShakeProperties.originatingPosition, Vec3(3, 1, 0));
  EXPECT_NE(s->tMovement, Vec3(0)) << "full strength at its own position";
}

TEST_F(CameraShakeTest, ExplosionShakesTheMainCamera) {
  CameraShake* s = AddShake(mainCamera);
  SceneObject* o = Inactive("Explosion", {0, 2, -10});
  o->AddComponent<ExplosionSystem>();
  auto* m = o->AddComponent<ExplosionCameraShake>();
  m->cameraShakeProperties = Flat(0.3f, 1);
  // A value that would leave the camera still. It has to be overwritten during the detonation for
  // the shake to be felt at all.
  m->cameraShakeProperties.originatingPosition = {99, 99, 99};
  o->SetActive(true);
  EXPECT_EQ(m->cameraShakeProperties.originatingPosition, Vec3(0, 2, -10)) << "from the module's position";
  // The camera is 10 m from the explosion: 0.8 of the strength.
  EXPECT_NEAR(s->AmplitudeAt(m->cameraShakeProperties, 0), 0.8f, 1e-4f);
  EXPECT_NE(s->tMovement, Vec3(0));
}

TEST(ShakeCurve, EvaluatesBetweenKeysAndHoldsAtTheEnds) {
  // The keys are given out of order on purpose. Evaluation still treats them by time: 0.3 is
  // halfway from 0.1 to 0.5, so the value is halfway from 1 to 0.2, which is 0.6.
  Curve c({{0.5f, 0.2f}, {0, 0}, {0.1f, 1}});
  struct Case {
    float t, v;
  };
  for (Case k :
       {Case{-1, 0}, Case{0, 0}, Case{0.05f, 0.5f}, Case{0.1f, 1}, Case{0.3f, 0.6f}, Case{0.5f, 0.2f}, Case{2, 0.2f}})
    EXPECT_NEAR(c.Evaluate(k.t), k.v, 1e-5f) << k.t;
  EXPECT_EQ(Curve().Evaluate(0.3f), 1.0f) << "no keys: flat";
  Curve parsed;
  std::string err;
  ASSERT_TRUE(FieldTraits<Curve>::FromValue(FieldTraits<Curve>::ToValue(c), parsed, err)) << err;
  EXPECT_NEAR(parsed.Evaluate(0.3f), 0.6f, 1e-5f);
  // The entry in this list is a bare number and not a key, so reading it fails.
  EXPECT_FALSE(FieldTraits<Curve>::FromValue(Value(ValueArray{Value(1)}), parsed, err));
}

}  // namespace
