/*
 * Builds the ring and board meshes that effect shaders reshape, and offers small tools beside
 * them: component lookup by a named test, a look rotation and a debug arrow. The mesh builders
 * answer a bad count with a log line and an empty mesh, never null. Lookups depend on
 * RegisterInterfaceTest having been called for the name first.
 */
#include "game/effects/helpers.h"

#include <map>

#include "engine/core/registry.h"
#include "game/effects/debug_lines.h"

namespace Fulmina {

namespace {
constexpr float kTwoPi = 6.2831855f;

// Unit cube on the local origin, whatever the vertices: the shaders move the geometry.
void FixBounds(engine::Mesh& m) {
  m.RecalculateBounds();
  m.SetBounds({engine::Vec3(0), engine::Vec3(0.5f)});
}

// A local static is built on first use, so tests may be registered during static initialisation.
// The transparent comparator lets find take a string_view without making a string.
std::map<std::string, std::function<bool(engine::Component*)>, std::less<>>& InterfaceTests() {
  static std::map<std::string, std::function<bool(engine::Component*)>, std::less<>> tests;
  return tests;
}
}  // namespace

std::shared_ptr<engine::Mesh> Helpers::CreateRing(int verticesPerEdge) {
  auto mesh = std::make_shared<engine::Mesh>();
  // Fewer than 3 segments would not close a ring; a count beyond this would overflow the indices.
  if (verticesPerEdge < 3 || verticesPerEdge > (1 << 20)) {
    engine::Log::Line("Helpers::CreateRing: " + std::to_string(verticesPerEdge) + " segments is outside 3.." +
                      std::to_string(1 << 20));
    mesh->name = "Fulmina Ring";
    FixBounds(*mesh);
    return mesh;
  }
  const uint32_t n = uint32_t(verticesPerEdge);
  const float step = kTwoPi / float(n);
  std::vector<engine::Vec3> vertices(2 * n);
  std::vector<engine::Vec2> uv(2 * n);
  for (uint32_t k = 0; k < n; ++k) {
    float theta = float(k) * step;
    // Sine in x and cosine in y start the ring at +y and turn it towards +x.
    engine::Vec3 d(std::sin(theta), std::cos(theta), 0);
    float u = theta / kTwoPi;
    vertices[2 * k] = d * 0.5f;
    uv[2 * k] = {u, 0};
    vertices[2 * k + 1] = d;
    uv[2 * k + 1] = {u, 1};
  }
  std::vector<uint32_t> indices;
  indices.reserve(6 * n);
  const uint32_t count = 2 * n;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t a = 2 * k;
    // The modulo closes the ring by leading the last segment back to the first pair: with 4
    // segments, a = 6 makes a + 2 and a + 3 wrap from 8 and 9 to 0 and 1.
    for (uint32_t i : {a, a + 1, a + 3, a, a + 3, a + 2}) indices.push_back(i % count);
  }
  mesh->vertices.clear(), mesh->uv.clear(), mesh->indices.clear();
  mesh->name = "Fulmina Ring";
  mesh->vertices = std::move(vertices);
  mesh->uv = std::move(uv);
  mesh->indices = std::move(indices);
  // The shader turns the ring to face the eye: it may reach its full radius in any direction.
  mesh->RecalculateBounds();
  mesh->SetBounds({engine::Vec3(0), engine::Vec3(1)});
  mesh->MarkChanged();
  return mesh;
}

// The argument counts cells, so an edge has one vertex more: 50 gives 51 x 51 = 2601 vertices and
// 15000 indices.
std::shared_ptr<engine::Mesh> Helpers::CreatePlane(int verticesPerEdge) {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "Fulmina Board";
  if (verticesPerEdge < 1 || verticesPerEdge > 4096) {
    engine::Log::Line("Helpers::CreatePlane: " + std::to_string(verticesPerEdge) + " cells is outside 1..4096");
    FixBounds(*mesh);
    return mesh;
  }
  const uint32_t n = uint32_t(verticesPerEdge);
  const uint32_t row = n + 1;
  mesh->vertices.resize(size_t(row) * row);
  for (uint32_t r = 0; r <= n; ++r)
    for (uint32_t c = 0; c <= n; ++c)
      mesh->vertices[r * row + c] = {(float(c) / float(n) - 0.5f) * 2.0f, (float(r) / float(n) - 0.5f) * 2.0f, 0.0f};
  mesh->indices.reserve(size_t(6) * n * n);
  for (uint32_t r = 0; r < n; ++r)
    for (uint32_t c = 0; c < n; ++c) {
      uint32_t b = r * row + c;
      for (uint32_t i : {b, b + n + 1, b + 1, b + n + 1, b + n + 2, b + 1}) mesh->indices.push_back(i);
    }
  FixBounds(*mesh);
  mesh->MarkChanged();
  return mesh;
}

// A second test under the same name replaces the first.
void Helpers::RegisterInterfaceTest(std::string name, std::function<bool(engine::Component*)> test) {
  InterfaceTests()[std::move(name)] = std::move(test);
}

// An unknown name gives the same empty list as a known one without matches; only the log tells
// them apart.
std::vector<engine::Component*> Helpers::GetInterfaces(const engine::SceneObject& gObj,
                                                       std::string_view interfaceName) {
  auto& tests = InterfaceTests();
  auto it = tests.find(interfaceName);
  if (it == tests.end()) {
    engine::Log::Line("Specified type is not an interface!");
    return {};
  }
  std::vector<engine::Component*> out;
  for (engine::Component* c : gObj.GetComponents<engine::Component>())
    if (it->second(c)) out.push_back(c);
  return out;
}

// Builds a right-handed basis with z along `forward`. A zero or NaN `forward` gives identity.
engine::Quat LookRotation(engine::Vec3 forward, engine::Vec3 up) {
  float len = glm::length(forward);
  if (!(len > 1e-6f)) return engine::Quat(1, 0, 0, 0);
  engine::Vec3 z = forward / len;
  engine::Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) x = glm::cross(engine::Vec3(1, 0, 0), z);  // looking straight up or down
  // Needed when `up` and `forward` both lie along x, where the first fallback vanishes as well.
  if (glm::length(x) < 1e-6f) x = glm::cross(engine::Vec3(0, 0, 1), z);
  x = glm::normalize(x);
  engine::Vec3 y = glm::cross(z, x);
  return glm::quat_cast(glm::mat3(x, y, z));
}

void Helpers::DrawArrow(engine::Vec3 pos, engine::Vec3 direction) {
  // Also turns away NaN, which normalize would pass on to the lines.
  if (!(glm::dot(direction, direction) >= 0.001f)) return;
  engine::Vec3 u = glm::normalize(direction);
  engine::Quat q = LookRotation(u);
  DebugLines::DrawRay(pos, u * 2.0f);
  engine::Vec3 tip = pos + u * 2.0f;
  // Twelve barbs, 30 degrees of roll apart; the half turn about y points them back from the tip.
  for (int r = 0; r < 360; r += 30) {
    engine::Vec3 v = (q * engine::EulerDegrees({0, 180, float(r)})) * engine::Vec3(0.2f, 0.2f, 1);
    DebugLines::DrawRay(tip, v * 0.5f, engine::Color::White());
    DebugLines::DrawRay(tip, v * 0.1f, engine::Color(0, 0, 1, 1));
  }
  // The shared colour ends up white, whatever it was before the call.
  DebugLines::color = engine::Color::White();
}

}  // namespace Fulmina
