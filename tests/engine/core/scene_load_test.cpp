/*
 * Loads scene and template files through a live Engine and checks the objects, fields and
 * references that come out, or the exact message a broken file gives. The fixture points the
 * process-wide asset root at a fixture folder and reads its build list, so scenes load by index;
 * tests with unusual content write JSON to the temp folder and load it by path. Loads are tried at
 * once, at the end of the frame, spread over frames and after a prefetch, and a failed one must
 * leave the running scene alone. The final test stands apart and checks the asset cache under
 * several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "test_components.h"

using namespace engine;
using namespace testing_support;

namespace {

// A type that no fixture template has.
struct Marker : Component {
  static void Reflect(TypeBuilder<Marker>&) {}
};

// The macro must expand to a string literal, because the path is formed by the compiler joining
// two adjacent literals.
const std::string kFixtures = OFFROAD_SOURCE_DIR "/tests/engine/core/fixtures";

struct SceneTest : ::testing::Test {
  std::string oldRoot;
  // Held by pointer so that a test can replace or end the engine midway, and so that TearDown can
  // end it before the asset state is put back.
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    oldRoot = Assets::Root();
    Assets::SetRoot(kFixtures);
    // Cached assets may have been loaded under the previous root, so the cache is emptied after
    // the switch and again before the old root returns.
    Assets::ClearCache();
    // The layer needs its name before a scene is read, since files may give layers by name and an
    // unknown name fails the load.
    Layers::SetName(8, "Ground");
    engine = std::make_unique<Engine>();
    RegisterTestTypes();
    // With the type registered, naming it in an override fails because the template lacks that
    // component, not because the type is unknown.
    Registry::Add<Marker>("Marker");
    std::string err;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // build list.
    ASSERT_TRUE(engine->LoadBuildList(err)) << err;
    Take();
  }
  void TearDown() override {
    // The engine goes first, so no scene object is left when the cache is emptied and the root
    // changes.
    engine.reset();
    Assets::ClearCache();
    Assets::SetRoot(oldRoot);
  }
};

TEST_F(SceneTest, LoadsObjectsFieldsReferencesAndTemplates) {
  std::string err;
  ASSERT_TRUE(engine->LoadSceneNow(0, &err)) << err;
  EXPECT_EQ(engine->activeScene().buildIndex, 0);
  SceneObject* root = engine->FindByPath("Root");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->tag(), "MainLight");
  EXPECT_EQ(root->layer(), 8);
  EXPECT_NEAR(root->transform().position().y, 2, 1e-6);
  EXPECT_NEAR(root->transform().eulerAngles().y, 90, 1e-3);
  auto* r = root->GetComponent<Recorder>();
  EXPECT_EQ(r->count, 3);
  SceneObject* child = engine->FindByPath("Root/Child");
  // The root refers to its own child, so a reference can only be resolved once the objects it may
  // name have been made.
  EXPECT_EQ(r->other.get(), child);
  EXPECT_EQ(r->peer.get(), child->GetComponent<Recorder>());
  EXPECT_FALSE(child->activeSelf());
  EXPECT_FALSE(child->GetComponent<Recorder>()->enabled());

  // Template instances keep their own references, resolved inside each copy.
  SceneObject* a = engine->FindByPath("Pair A");
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->transform().position().z, 5, 1e-6);
  auto* pa = a->GetComponent<Recorder>();
  SceneObject* innerA = engine->FindByPath("Pair A/Inner");
  EXPECT_EQ(pa->peer.get(), innerA->GetComponent<Recorder>());
  // The inner object points back to the root of its own copy, so references work both up and down
  // the template's tree.
  EXPECT_EQ(innerA->GetComponent<Recorder>()->other.get(), a);
  SceneObject* b = engine->FindByPath("Pair B");
  EXPECT_FALSE(b->activeSelf());
  // An instance can add components and children to the template's root.
  auto extras = b->GetComponents<Recorder>();
  // Index 0 is the template's own component and index 1 the one added by the instance, so the size
  // must hold before either is used.
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[1]->label, "extra");
  // A reference in an added component is looked up among the scene's ids, not among the
  // template's.
  EXPECT_EQ(extras[1]->other.get(), root);
  EXPECT_TRUE(engine->FindByPath("Pair B/Added"));

  // Created and enabled for active components only; the inactive child waits.
  std::vector<std::string> calls = Take();
  // Counting single entries leaves the order between objects open. The template's root label
  // "pair" shows up once although there are two instances, because Pair B is inactive and waits.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "root:Create"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "child:Create"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "pair:Create"), 1);
}

TEST_F(SceneTest, InstancesOverrideTheTemplatesOwnObjectsAndFields) {
  std::string path = ::testing::TempDir() + "/overrides.json";
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before it is loaded. The first override gives no path and so applies to the
  // template's root.
  std::ofstream(path) << R"({"objects": [
    {"id": 1, "name": "Target"},
    {"template": "templates/pair.json", "name": "Tuned", "overrides": [
      {"components": [{"type": "Recorder", "fields": {"count": 7}}]},
      {"path": "Inner", "position": [0, 3, 0], "active": false,
       "components": [{"type": "Recorder", "enabled": false, "fields": {"label": "tuned", "other": {"ref": 1}}}]}]},
    {"template": "templates/pair.json", "name": "Plain"}]})";
  std::string err;
  // The scene file is given by its full path, while the template paths inside it are looked up
  // under the asset root.
  ASSERT_TRUE(engine->LoadSceneFile(path, 3, &err)) << err;
  SceneObject* tuned = engine->FindByPath("Tuned");
  ASSERT_TRUE(tuned);
  // The root's component is changed, not joined by a second one; fields not named keep the
  // template's values and references.
  auto roots = tuned->GetComponents<Recorder>();
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0]->count, 7);
  EXPECT_EQ(roots[0]->label, "pair");
  // Find gives a transform or null, so the object is taken from it only after the check.
  SceneObject* inner = tuned->transform().Find("Inner") ? &tuned->transform().Find("Inner")->object() : nullptr;
  ASSERT_TRUE(inner);
  EXPECT_EQ(roots[0]->peer.get(), inner->GetComponent<Recorder>());
  // A child's transform, flags and fields; a reference in an override points into the scene.
  EXPECT_NEAR(inner->transform().localPosition().y, 3, 1e-6);
  EXPECT_FALSE(inner->activeSelf());
  auto* r = inner->GetComponent<Recorder>();
  EXPECT_EQ(r->label, "tuned");
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(r->other.get(), engine->FindByPath("Target"));
  // The template itself is untouched: the next instance is as the file says.
  auto* plainInner = engine->FindByPath("Plain/Inner")->GetComponent<Recorder>();
  EXPECT_EQ(plainInner->label, "inner");
  EXPECT_EQ(plainInner->other.get(), engine->FindByPath("Plain"));
  // Tuned was given 7, so a 0 here shows that its override did not leak into the shared template.
  EXPECT_EQ(engine->FindByPath("Plain")->GetComponent<Recorder>()->count, 0);
  std::vector<std::string> calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "tuned:Create"), 0) << "the switched-off child waits";
  // Only the inner object of Plain accounts for this call; the one in Tuned carries another label
  // and is inactive.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "inner:Create"), 1);
}

TEST_F(SceneTest, LoadingAnotherSceneKeepsPersistentObjects) {
  ASSERT_TRUE(engine->LoadSceneNow(0));
  SceneObject* keep = engine->FindByPath("Pair A");
  engine->MarkPersistent(*keep);
  // Handles are needed here because a raw pointer could not tell whether its object survived the
  // change of scene.
  Handle<SceneObject> root(engine->FindByPath("Root"));
  Handle<SceneObject> kept(keep);
  ASSERT_TRUE(engine->LoadScene(1));
  EXPECT_TRUE(root) << "a load is carried out at the end of the frame";
  engine->RunFrame();
  EXPECT_FALSE(root);
  EXPECT_TRUE(kept);
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
  EXPECT_TRUE(engine->FindByPath("Second"));
  // Only the top object was marked; its child stays with it.
  EXPECT_TRUE(engine->FindByPath("Pair A/Inner"));
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndCreatesOnTheMainThread) {
  ASSERT_TRUE(engine->LoadSceneNow(0));
  auto op = engine->LoadSceneAsync(1);
  ASSERT_TRUE(op);
  std::vector<float> progress;
  int frames = 0;
  // The frame limit ends the loop if the load never completes, and the assertion after it then
  // reports that.
  while (!op->done() && frames < 100) {
    EXPECT_TRUE(engine->FindByPath("Root")) << "the old scene runs until the new one is ready";
    engine->RunFrame();
    progress.push_back(op->progress());
    ++frames;
  }
  ASSERT_TRUE(op->done());
  EXPECT_FALSE(op->failed());
  EXPECT_GE(frames, 2) << "one piece of work per frame with the fixed frame time: read, then parse";
  // Progress may stand still between frames but must never go back.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
  EXPECT_FALSE(engine->FindByPath("Root"));
  EXPECT_TRUE(engine->FindByPath("Second"));
}

TEST_F(SceneTest, AsyncLoadIsRepeatable) {
  // Each run uses a new engine and records the progress after every frame until the load is done.
  auto run = [&] {
    // The new engine is built before the assignment destroys the old one, so two exist for a
    // moment.
    engine = std::make_unique<Engine>();
    std::string err;
    engine->LoadBuildList(err);
    auto op = engine->LoadSceneAsync(1);
    std::vector<float> p;
    while (!op->done() && p.size() < 100) {
      engine->RunFrame();
      p.push_back(op->progress());
    }
    return p;
  };
  // Comparing whole lists checks the number of frames as well as each value, exactly and without a
  // tolerance.
  EXPECT_EQ(run(), run());
}

TEST_F(SceneTest, BrokenFieldFailsTheLoadAndKeepsTheScene) {
  ASSERT_TRUE(engine->LoadSceneNow(0));
  std::string err;
  EXPECT_FALSE(engine->LoadSceneNow(2, &err));
  // The message gives the file, then a JSON pointer to the value, then the problem.
  EXPECT_EQ(err, "scenes/broken.json: /objects/0/components/0/fields/count: expected a number");
  EXPECT_TRUE(engine->FindByPath("Root"));
  EXPECT_FALSE(engine->FindByPath("Broken"));
  EXPECT_EQ(engine->activeScene().buildIndex, 0);
  // An async load of the same file fails the same way and still leaves the scene running.
  auto op = engine->LoadSceneAsync(2);
  for (int i = 0; i < 50 && !op->done(); ++i) engine->RunFrame();
  EXPECT_TRUE(op->failed());
  EXPECT_TRUE(engine->FindByPath("Root"));
}

// Start-up prepares the first scene on a worker; the load that follows must end exactly as a plain
// load does, whichever scene it asks for, and an engine that never takes the work must stop it.
TEST_F(SceneTest, APrefetchedSceneLoadsAsAPlainLoadDoes) {
  // The cases cover a prefetch that is then used, one for a different scene than the load asks
  // for, and one whose file is broken; the load's result must not show which of these happened.
  struct Case {
    int prefetch, load;
    const char* error;  // "" when the load works
  } cases[] = {{0, 0, ""},
               {1, 0, ""},
               {2, 2, "scenes/broken.json: /objects/0/components/0/fields/count: expected a number"},
               {7, 1, ""}};
  for (const Case& c : cases) {
    // The loop shares its checks among all cases, so the trace tells which pair of indices failed.
    SCOPED_TRACE("prefetch " + std::to_string(c.prefetch) + ", load " + std::to_string(c.load));
    engine = std::make_unique<Engine>();
    std::string err;
    ASSERT_TRUE(engine->LoadBuildList(err)) << err;
    engine->PrefetchScene(c.prefetch);
    bool ok = engine->LoadSceneNow(c.load, &err);
    EXPECT_EQ(err, c.error);
    // An empty expected message means success: its first character is the terminating zero.
    EXPECT_EQ(ok, *c.error == 0);
    // The engine keeps the same text as err, and it is empty after a load that worked.
    EXPECT_EQ(engine->lastLoadError(), c.error);
    if (!ok) {
      EXPECT_EQ(engine->activeScene().buildIndex, -1) << "the empty start scene stays";
      continue;
    }
    EXPECT_EQ(engine->activeScene().buildIndex, c.load);
    // Scene 0 is checked down to fields, references and instance additions, because prepared data
    // could give the right objects with wrong links.
    if (c.load == 0) {
      auto* r = engine->FindByPath("Root")->GetComponent<Recorder>();
      EXPECT_EQ(r->count, 3);
      EXPECT_EQ(r->other.get(), engine->FindByPath("Root/Child"));
      EXPECT_TRUE(engine->FindByPath("Pair B/Added"));
    } else {
      EXPECT_TRUE(engine->FindByPath("Second"));
    }
  }
  // Prepared and never taken: the engine's end stops and joins the worker.
  engine = std::make_unique<Engine>();
  std::string err;
  ASSERT_TRUE(engine->LoadBuildList(err));
  engine->PrefetchScene(0);
  // The first prefetch has not been taken at this point, so the second has to cope with work that
  // may still be running.
  engine->PrefetchScene(1);
  engine.reset();
}

struct BadFile {
  // The name goes into both the temp file name and the test name, so it must be unique and made of
  // letters, digits and underscores.
  const char* name;
  const char* json;
  const char* error;  // expected message after "<file>: "
};

// Deriving from SceneTest gives each bad file its own engine and an empty asset cache, so one case
// cannot affect the next.
class SceneErrors : public SceneTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SceneErrors, NameTheFilePositionAndProblem) {
  ASSERT_TRUE(engine->LoadSceneNow(0));
  std::string path = ::testing::TempDir() + "/bad_" + GetParam().name + ".json";
  std::ofstream(path) << GetParam().json;
  std::string err;
  // The load is meant to fail, so its log output is captured to keep it out of the test's own
  // output.
  Log::SetCapture(true);
  EXPECT_FALSE(engine->LoadSceneFile(path, 7, &err));
  Log::SetCapture(false);
  EXPECT_EQ(err, path + ": " + GetParam().error);
  EXPECT_TRUE(engine->FindByPath("Root")) << "the current scene stays";
}

// Some numbers are picked for the type they overflow. 1e309 is too large for a double and fails in
// the parser, while 1e300 fits a double but not a float and fails later, with a pointer to the
// value. 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits and pass as a valid id or layer.
// In the pointer for the key "a/b~c" the slash becomes ~1 and the tilde ~0. The last argument
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneErrors,
    ::testing::Values(
        BadFile{
            "syntax", "{\"format\": 1,\n \"objects\": [ }",
            "line 2, column 15: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
        BadFile{"no_objects", "{\"format\": 1}", "/objects: expected an array of objects"},
        BadFile{"newer", "{\"format\": 9, \"objects\": []}", "/format: format 9 is newer than this game reads (1)"},
        BadFile{"type", "{\"objects\": [{\"components\": [{\"type\": \"Nope\"}]}]}",
                "/objects/0/components/0/type: unknown component type \"Nope\""},
        BadFile{"ref",
                "{\"objects\": [{\"id\": 1, \"components\": [{\"type\": \"Recorder\", \"fields\": {\"other\": "
                "{\"ref\": 9}}}]}]}",
                "/objects/0/components/0/fields/other: no object or component has id 9"},
        BadFile{"dup", "{\"objects\": [{\"id\": 1}, {\"id\": 1}]}", "/objects/1/id: id 1 is used twice"},
        BadFile{"layer", "{\"objects\": [{\"layer\": \"Lava\"}]}", "/objects/0/layer: unknown layer \"Lava\""},
        BadFile{"position", "{\"objects\": [{\"position\": [1, 2]}]}", "/objects/0/position: expected [x, y, z]"},
        BadFile{"template", "{\"objects\": [{\"template\": \"templates/missing.json\"}]}",
                "/objects/0/template: templates/missing.json: cannot open file"},
        BadFile{"binding",
                "{\"objects\": [{\"id\": 1, \"components\": [{\"type\": \"Recorder\", \"fields\": {\"label\": "
                "{\"target\": 1, \"component\": \"Recorder\", \"method\": \"Fly\"}}}]}]}",
                "/objects/0/components/0/fields/label/method: Recorder has no operation \"Fly\""},
        BadFile{
            "override_path",
            R"({"objects": [{"template": "templates/pair.json", "overrides": [{"path": "Inner/Nope", "active": false}]}]})",
            "/objects/0/overrides/0/path: templates/pair.json has no object \"Inner/Nope\""},
        BadFile{
            "override_component",
            R"({"objects": [{"template": "templates/pair.json", "overrides": [{"path": "Inner", "components": [{"type": "Marker"}]}]}]})",
            "/objects/0/overrides/0/components/0/type: \"Inner\" in templates/pair.json has no Marker"},
        BadFile{
            "override_field",
            R"({"objects": [{"template": "templates/pair.json", "overrides": [{"components": [{"type": "Recorder", "fields": {"count": "x"}}]}]}]})",
            "/objects/0/overrides/0/components/0/fields/count: expected a number"},
        BadFile{"override_plain", R"({"objects": [{"overrides": []}]})",
                "/objects/0/overrides: only a template instance has overrides"},
        BadFile{"override_id", R"({"objects": [{"template": "templates/pair.json", "overrides": [{"id": 4}]}]})",
                "/objects/0/overrides/0/id: an override cannot have \"id\""},
        BadFile{"vector",
                "{\"objects\": [{\"id\": 1, \"components\": [{\"type\": \"Transform\", \"fields\": {\"localScale\": "
                "[1, \"x\", 1]}}]}]}",
                "/objects/0/components/0/fields/localScale: expected an array of 3 numbers"},
        // Hostile files: each once crashed or hung the game.
        BadFile{"number_overflow", "{\"objects\": [{\"position\": [1e309, 0, 0]}]}", "number overflow parsing '1e309'"},
        BadFile{"float_overflow", "{\"objects\": [{\"position\": [0, 1e300, 0]}]}",
                "/objects/0/position/1: number out of range"},
        BadFile{"field_float_overflow",
                "{\"objects\": [{\"components\": [{\"type\": \"Transform\", \"fields\": {\"localScale\": [1, -1e300, "
                "1]}}]}]}",
                "/objects/0/components/0/fields/localScale: number out of range"},
        BadFile{"zero_quaternion", "{\"objects\": [{\"rotation\": [0, 0, 0, 0]}]}",
                "/objects/0/rotation: a rotation quaternion needs a length above 0"},
        BadFile{"id_overflow", "{\"objects\": [{\"id\": 4294967297}]}", "/objects/0/id: number out of range"},
        BadFile{"layer_wrap", "{\"objects\": [{\"layer\": 4294967297}]}",
                "/objects/0/layer: expected a layer name or a number 0..31"},
        BadFile{"absolute_template", "{\"objects\": [{\"template\": \"/dev/zero\"}]}",
                "/objects/0/template: \"/dev/zero\" is not a path inside the assets folder"},
        BadFile{"template_leaves", "{\"objects\": [{\"template\": \"templates/../../../etc/passwd\"}]}",
                "/objects/0/template: \"templates/../../../etc/passwd\" is not a path inside the assets folder"},
        BadFile{"template_is_folder", "{\"objects\": [{\"template\": \"templates\"}]}",
                "/objects/0/template: templates: not a regular file"},
        BadFile{"absolute_asset",
                "{\"objects\": [{\"components\": [{\"type\": \"Recorder\", \"fields\": {\"label\": {\"asset\": "
                "\"/etc/passwd\"}}}]}]}",
                "/objects/0/components/0/fields/label/asset: \"/etc/passwd\" is not a path inside the assets folder"},
        // A key holding "/" or "~" is escaped, so the pointer still leads to it.
        BadFile{"key_with_slash",
                "{\"objects\": [{\"components\": [{\"type\": \"Recorder\", \"fields\": {\"label\": "
                "{\"a/b~c\": {\"ref\": \"x\"}}}}]}]}",
                "/objects/0/components/0/fields/label/a~1b~0c/ref: expected an id number"},
        BadFile{"binary_type",
                "{\"objects\": [{\"components\": [{\"type\": "
                "\"\\u0001\\u001bAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}]}]}",
                "/objects/0/components/0/type: unknown component type \"\\x01\\x1bAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA... "
                "(61 bytes)\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Nesting is refused before anything recurses; the cost of a refused file is one pass over it.
TEST_F(SceneTest, DeepNestingIsRefusedWithItsPosition) {
  // A scene is loaded first, so the deep files are refused while another scene is running.
  ASSERT_TRUE(engine->LoadSceneNow(0));
  // open and close are repeated the given number of times, so the text nests that deep.
  struct Deep {
    const char* name;
    std::string open, close;
    int times;
  } cases[] = {
      {"children", "{\"children\": [", "]}", 100000},
      {"arrays_in_a_field", "[", "]", 100000},
  };
  for (const Deep& c : cases) {
    std::string text = "{\"objects\": [";
    std::string inner;
    if (std::string(c.name) == "children") {
      // All openings come before all closings, which gives well-formed JSON; depth is the only
      // reason left to refuse it.
      for (int i = 0; i < c.times; ++i) text += c.open;
      for (int i = 0; i < c.times; ++i) text += c.close;
    } else {
      // The arrays sit in a field value, so the limit must also hold for data that belongs to a
      // component and not to the object tree.
      text += "{\"components\": [{\"type\": \"Recorder\", \"fields\": {\"count\": ";
      for (int i = 0; i < c.times; ++i) text += c.open;
      for (int i = 0; i < c.times; ++i) text += c.close;
      text += "}}]}";
    }
    text += "]}";
    std::string path = ::testing::TempDir() + "/deep_" + c.name + ".json";
    std::ofstream(path) << text;
    std::string err;
    EXPECT_FALSE(engine->LoadSceneFile(path, 7, &err));
    // The text has no line breaks, so the line is 1 in both cases; the column differs between them
    // and is left open.
    EXPECT_NE(err.find(path + ": line 1, column "), std::string::npos) << err;
    EXPECT_NE(err.find(": nested deeper than 128 levels"), std::string::npos) << err;
  }
  // Sixty levels of children still load.
  std::string ok = "{\"objects\": [{\"name\": \"L0\"";
  // Each child adds an array and an object. The outer object, the objects array and L0 make 3
  // levels, and 59 children add 118, so the file reaches 121 and stays under the limit of 128.
  for (int i = 1; i < 60; ++i) ok += ", \"children\": [{\"name\": \"L" + std::to_string(i) + "\"";
  for (int i = 1; i < 60; ++i) ok += "}]";
  // The loop above closed the children; this closes L0, the objects array and the outer object.
  ok += "}]}";
  std::string path = ::testing::TempDir() + "/deep_ok.json";
  std::ofstream(path) << ok;
  std::string err;
  EXPECT_TRUE(engine->LoadSceneFile(path, 7, &err)) << err;
}

TEST_F(SceneTest, UnknownFieldWarnsAndLoads) {
  std::string path = ::testing::TempDir() + "/unknown_field.json";
  std::ofstream(path)
      << R"({"objects": [{"name": "W", "components": [{"type": "Recorder", "fields": {"colour": 1, "count": 2}}]}]})";
  // The load succeeds here, so the captured log is the only place where the ignored field shows.
  Log::SetCapture(true);
  std::string err;
  EXPECT_TRUE(engine->LoadSceneFile(path, 3, &err)) << err;
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("object \"W\": Recorder has no field \"colour\""), std::string::npos) << log;
  // The known field comes after the unknown one and must still be read.
  EXPECT_EQ(engine->FindByPath("W")->GetComponent<Recorder>()->count, 2);
}

TEST_F(SceneTest, CloningALiveObjectCopiesFieldsAndRemapsInnerReferences) {
  ASSERT_TRUE(engine->LoadSceneNow(0));
  SceneObject* a = engine->FindByPath("Pair A");
  // Changed after loading, so the copy can only get 42 from the live component and not from the
  // file.
  a->GetComponent<Recorder>()->count = 42;
  // The position given here replaces the source's own, and the quaternion with w = 1 means no
  // rotation.
  SceneObject* copy = engine->Instantiate(*a, Vec3(0, 9, 0), Quat(1, 0, 0, 0));
  ASSERT_TRUE(copy);
  auto* r = copy->GetComponent<Recorder>();
  EXPECT_EQ(r->count, 42);
  SceneObject* inner = copy->transform().Find("Inner") ? &copy->transform().Find("Inner")->object() : nullptr;
  ASSERT_TRUE(inner);
  EXPECT_EQ(r->peer.get(), inner->GetComponent<Recorder>()) << "a reference inside the tree points into the copy";
  // The reverse link is remapped as well: it must lead to the new root and not to Pair A.
  EXPECT_EQ(inner->GetComponent<Recorder>()->other.get(), copy);
  EXPECT_NEAR(copy->transform().position().y, 9, 1e-6);
}

}  // namespace

namespace {
struct Slow : Asset {};
}  // namespace

// Threads that ask for an asset another thread is making wait for it instead of making it again
// (a landscape takes tens of milliseconds); a failure reaches the waiters too.
TEST(AssetCache, AnAssetBeingMadeIsMadeOnceForEveryThread) {
  Assets::ClearCache();
  // made counts the runs of the loader and asked the threads about to request the asset; both are
  // atomic because several threads touch them.
  std::atomic<int> asked{0}, made{0};
  Assets::RegisterLoader(typeid(Slow), "slow:", [&](const std::string& path, std::string& error) {
    // Counted before the wait, so a second run of the loader that started meanwhile would show in
    // the total.
    ++made;
    // Hold the load until every thread has asked, and a while longer for them to reach the cache.
    while (asked.load() < 4) std::this_thread::yield();
    for (int i = 0; i < 20000; ++i) std::this_thread::yield();
    // The comma expression fills in the error first and then returns a null asset.
    if (path == "slow:bad") return error = "no such slow thing", std::shared_ptr<Asset>();
    return std::shared_ptr<Asset>(std::make_shared<Slow>());
  });
  for (std::string path : {"slow:good", "slow:bad"}) {
    // Both counters restart before the threads do; a leftover 4 in asked would let the loader go
    // on without waiting.
    made = 0, asked = 0;
    // The vectors have their full size before the threads start and each thread writes only its
    // own element, so they need no lock.
    std::vector<std::shared_ptr<Asset>> got(4);
    std::vector<std::string> errors(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        // Raised before the request, because the loader waits for a count of 4; a thread that
        // counted itself only after its request returned would leave the loader waiting forever.
        ++asked;
        got[size_t(t)] = Assets::TryLoadAs(typeid(Slow), path, errors[size_t(t)]);
      });
    // The results may be read only after the joins, when no thread can still be writing them.
    for (auto& t : threads) t.join();
    SCOPED_TRACE(path);
    EXPECT_EQ(made.load(), 1);
    for (int t = 0; t < 4; ++t) {
      // All threads must hold the same object, or all null in the failing case.
      EXPECT_EQ(got[size_t(t)], got[0]);
      // The threads that only waited get the same message as the one that ran the loader.
      EXPECT_EQ(errors[size_t(t)], path == "slow:bad" ? "no such slow thing" : "");
    }
  }
  // Drops what this test put into the shared cache.
  Assets::ClearCache();
}
