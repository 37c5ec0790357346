/*
 * Checks that materials and textures hold what is written to them, refuse bad input without
 * damage, and report changes through a version number. Some tests build objects directly, while
 * others go through the asset loader, with built-in "material:" names or JSON files under the
 * asset root. The loading tests call RegisterRenderTypes before their first load. The asset root
 * and log capture are shared by the whole process, so the test that changes them puts them back
 * before any assertion that could end it early.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "engine/core/log.h"

#include "engine/core/asset.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"

using namespace engine;

TEST(Material, ParametersByNameAndType) {
  Material m("lit");
  auto tex = std::make_shared<Texture2D>(2, 2);
  m.SetFloat("gloss", 0.25f);
  m.SetVector("offset", {1, 2, 3, 4});
  m.SetColor("tint", {0.5f, 0.25f, 1, 1});
  m.SetMatrix("warp", glm::scale(Mat4(1), Vec3(2)));
  m.SetTexture("mainTexture", tex);
  EXPECT_FLOAT_EQ(m.GetFloat("gloss"), 0.25f);
  EXPECT_EQ(m.GetVector("offset"), Vec4(1, 2, 3, 4));
  EXPECT_EQ(m.GetColor("tint"), Color(0.5f, 0.25f, 1, 1));
  // Scaling the identity by 2 puts 2 on the first three diagonal entries, so [1][1] is the y
  // scale.
  EXPECT_EQ(m.GetMatrix("warp")[1][1], 2.0f);
  EXPECT_EQ(m.GetTexture("mainTexture"), tex);
  // Missing names and names of another type read as neutral values.
  EXPECT_FLOAT_EQ(m.GetFloat("missing"), 0);
  EXPECT_FLOAT_EQ(m.GetFloat("offset"), 0);
  // The neutral matrix is the identity, not zero, so a wrong name leaves transformed values
  // unchanged.
  EXPECT_EQ(m.GetMatrix("gloss"), Mat4(1));
  EXPECT_EQ(m.GetTexture("gloss"), nullptr);
  EXPECT_TRUE(m.HasParameter("warp"));
  EXPECT_FALSE(m.HasParameter("missing"));
}

TEST(Material, VersionGrowsOnlyOnRealChanges) {
  Material m("lit");
  uint64_t v0 = m.version();
  m.SetFloat("gloss", 1);
  uint64_t v1 = m.version();
  EXPECT_GT(v1, v0);
  m.SetFloat("gloss", 1);
  m.EnableKeyword("TEXTURED");
  uint64_t v2 = m.version();
  EXPECT_GT(v2, v1);
  // Enabling a keyword twice, disabling an absent one and writing back the current queue alter
  // nothing, so the version must still equal v2.
  m.EnableKeyword("TEXTURED");
  m.DisableKeyword("NOT_THERE");
  m.SetRenderQueue(m.renderQueue());
  EXPECT_EQ(m.version(), v2);
  m.SetShader("unlit");
  EXPECT_GT(m.version(), v2);
}

// The GL backend skips uploading a material's parameters when the same address comes back with
// the same version: a material made where a freed one lived (the next scene's ground, say) must not
// carry that one's version, or it would be drawn with the old colours.
TEST(Material, NoTwoMaterialsShareAVersion) {
  std::set<uint64_t> seen;
  for (int i = 0; i < 4; ++i) {
    auto m = std::make_unique<Material>("terrain");
    // insert().second is false for a number already in the set. Each pass adds three versions, so
    // four passes need twelve distinct ones, even though m is freed after each pass and its
    // address may be reused.
    EXPECT_TRUE(seen.insert(m->version()).second);
    EXPECT_TRUE(seen.insert(m->Clone()->version()).second);
    m->SetFloat("gloss", float(i + 1));
    EXPECT_TRUE(seen.insert(m->version()).second);
  }
}

TEST(Material, KeywordsAndInstances) {
  Material m("lit");
  m.EnableKeyword("TEXTURED");
  m.EnableKeyword("SMOOTH");
  m.DisableKeyword("SMOOTH");
  EXPECT_TRUE(m.IsKeywordEnabled("TEXTURED"));
  EXPECT_FALSE(m.IsKeywordEnabled("SMOOTH"));
  // The whole set is compared, so a disabled keyword must be gone from it, not merely marked as
  // off.
  EXPECT_EQ(m.keywords(), (std::set<std::string>{"TEXTURED"}));

  m.SetColor("tint", Color::White());
  auto copy = m.Clone();
  // The clone starts with the tint and keywords set so far. Later writes to it must not reach the
  // source.
  copy->SetColor("tint", Color::Black());
  copy->EnableKeyword("SMOOTH");
  EXPECT_EQ(m.GetColor("tint"), Color::White());
  EXPECT_FALSE(m.IsKeywordEnabled("SMOOTH"));
  EXPECT_EQ(copy->shader(), "lit");
}

TEST(Material, BuiltinAssets) {
  RegisterRenderTypes();
  auto lit = Assets::Load<Material>("material:lit");
  ASSERT_TRUE(lit);
  EXPECT_EQ(lit->shader(), "lit");
  EXPECT_EQ(lit->blend(), BlendMode::Opaque);
  auto fx = Assets::Load<Material>("material:particle_additive");
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->blend(), BlendMode::Additive);
  EXPECT_GE(fx->renderQueue(), kQueueTransparent);
  EXPECT_FALSE(fx->depthWrite);
  std::string err;
  // A failed load gives a null pointer and an error that names the requested asset.
  EXPECT_FALSE(Assets::TryLoadAs(typeid(Material), "material:nonsense", err));
  EXPECT_NE(err.find("material:nonsense"), std::string::npos);
}

TEST(Texture, PixelsAreBoundsChecked) {
  Texture2D t(4, 2);
  // In a 4 by 2 texture, (3, 1) is the last valid pixel; x = 4 is one past the edge.
  t.SetPixel(3, 1, {1, 0, 0, 1});
  EXPECT_EQ(t.GetPixel(3, 1), Color(1, 0, 0, 1));
  t.SetPixel(4, 0, {1, 1, 1, 1});  // logged, ignored
  t.SetPixel(-1, 0, {1, 1, 1, 1});
  EXPECT_EQ(t.GetPixel(4, 0), Color());
  uint64_t v = t.version();
  // RGBA8 data for 4 by 2 pixels takes 32 bytes. Three bytes are refused, and the version stays
  // put because the pixels did not change.
  EXPECT_FALSE(t.SetPixelData(std::vector<uint8_t>(3)));
  EXPECT_EQ(t.version(), v);
  EXPECT_TRUE(t.SetPixelData(std::vector<uint8_t>(4 * 2 * 4, 255)));
  EXPECT_GT(t.version(), v);
  Texture3D n(32, 32, 32);
  n.SetVoxel(31, 31, 31, {0, 1, 0, 1});
  EXPECT_EQ(n.GetVoxel(31, 31, 31), Color(0, 1, 0, 1));
  n.SetVoxel(32, 0, 0, {1, 1, 1, 1});
  // The refused write at x = 32 must not grow the storage: 32 * 32 * 32 * 4 = 131072 entries.
  EXPECT_EQ(n.pixels.size(), size_t(32 * 32 * 32 * 4));
}

TEST(Material, FromJsonFile) {
  RegisterRenderTypes();
  auto m = Assets::Load<Material>("materials/checker.json");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->shader(), "lit");
  EXPECT_TRUE(m->IsKeywordEnabled("TEXTURED"));
  EXPECT_EQ(m->GetVector("textureScale"), Vec4(2, 2, 0, 0));
  EXPECT_EQ(m->GetColor("tint"), Color::White());
  auto tex = std::dynamic_pointer_cast<Texture2D>(m->GetTexture("mainTexture"));
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 64);
  std::string err;
  EXPECT_FALSE(Assets::TryLoadAs(typeid(Material), "materials/missing.json", err));
  EXPECT_FALSE(err.empty());
}

// A material file with wrong types and numbers no float holds still loads, with what it can use.
TEST(Material, HostileFileLoadsWithFallbacks) {
  RegisterRenderTypes();
  std::string oldRoot = Assets::Root();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "material_hostile";
  std::filesystem::create_directories(dir / "materials");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. A float ends near 3.4e38, far below 1e300.
  std::ofstream(dir / "materials/bad.json")
      << R"({"shader": 5, "blend": [], "queue": 99999999999, "floats": {"huge": 1e300, "fine": 2},
            "colors": {"c": [1e300, 0, 0]}, "vectors": {"v": [1, -1e300]}})";
  Assets::SetRoot(dir.string());
  Log::SetCapture(true);
  std::string err;
  auto m = std::dynamic_pointer_cast<Material>(Assets::TryLoadAs(typeid(Material), "materials/bad.json", err));
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  // Restored before ASSERT_TRUE, which returns from the test on failure and would leave later
  // tests with the temporary root.
  Assets::SetRoot(oldRoot);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(m->shader(), "lit");
  EXPECT_FLOAT_EQ(m->GetFloat("fine"), 2.0f);
  EXPECT_FLOAT_EQ(m->GetFloat("huge"), 0.0f) << "not set";
  EXPECT_NE(log.find("materials/bad.json: /shader: expected a string"), std::string::npos) << log;
  EXPECT_NE(log.find("colour \"c\" is not a colour"), std::string::npos) << log;
  // "v" has an allowed count of two numbers, but -1e300 does not fit a float, so it gets the same
  // message.
  EXPECT_NE(log.find("vector \"v\" needs 1 to 4 numbers"), std::string::npos) << log;
}
