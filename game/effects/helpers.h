#pragma once
// Shared utilities of the explosion code: the ring and board meshes, interface lookup on an
// object, random picks, and small colour and overlay helpers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/mesh.h"
#include "engine/core/random.h"

namespace Fulmina {

/// An interface here: an abstract class that is not itself an engine object, so components
/// implement it next to their Component base.
template <class T>
concept Interface = std::is_class_v<T> && std::is_abstract_v<T> && !std::is_base_of_v<engine::Object, T>;

class Helpers {
 public:
  /// Flat ring in the local x-y plane, inner radius 0.5, outer 1: 2n vertices, 6n indices.
  static std::shared_ptr<engine::Mesh> CreateRing(int verticesPerEdge);
  /// Board of n x n cells spanning -1..1 in x and y at z = 0: (n + 1)^2 vertices, 6n^2 indices.
  static std::shared_ptr<engine::Mesh> CreatePlane(int verticesPerEdge);

  /// Components of `gObj` that implement interface T, in their order on the object.
  template <class T>
  static std::vector<T*> GetInterfaces(const engine::SceneObject& gObj) {
    static_assert(Interface<T>, "Specified type is not an interface!");
    std::vector<T*> out;
    for (engine::Component* c : gObj.GetComponents<engine::Component>())
      if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  /// The same for an interface named at run time (scene data). A name that is not a registered
  /// interface logs "Specified type is not an interface!" and gives nothing.
  static std::vector<engine::Component*> GetInterfaces(const engine::SceneObject& gObj, std::string_view interfaceName);
  /// Makes an interface known by name for the run-time lookup.
  template <class T>
  static void RegisterInterface(std::string name) {
    static_assert(Interface<T>, "Specified type is not an interface!");
    RegisterInterfaceTest(std::move(name), [](engine::Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  }

  /// One element chosen uniformly; nullptr (one log line) for an empty array.
  template <class T>
  static const T* RandomFromArray(const std::vector<T>& array) {
    if (array.empty()) {
      engine::Log::Line("RandomFromArray: the array is empty");
      return nullptr;
    }
    int n = array.size() > size_t(INT32_MAX) ? INT32_MAX : int(array.size());
    int i = engine::Random::Range(0, n);
    if (i < 0 || i >= n) i = 0;  // guards a generator that strays from [0, n)
    return &array[size_t(i)];
  }

  /// Every active component of type T in the loaded scenes.
  template <class T>
  static std::vector<T*> FindObjectsOfType() {
    if (!engine::Engine::HasCurrent()) return {};
    return engine::Engine::Current().FindObjectsOfType<T>();
  }

  static engine::Color SetAlpha(engine::Color c, float a) { return {c.r, c.g, c.b, a}; }

  /// An arrow from `pos` along `direction` (2 m shaft, a cone of 12 barbs) on the debug overlay.
  static void DrawArrow(engine::Vec3 pos, engine::Vec3 direction);

 private:
  static void RegisterInterfaceTest(std::string name, std::function<bool(engine::Component*)> test);
};

/// The rotation whose forward (+Z) is `forward`, with `up` as the hint (left-handed world).
engine::Quat LookRotation(engine::Vec3 forward, engine::Vec3 up = engine::Vec3(0, 1, 0));

}  // namespace Fulmina
