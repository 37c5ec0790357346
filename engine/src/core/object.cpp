/*
 * Gives each object a table slot and a generation number, and Lookup turns that pair back into a
 * pointer. Releasing an object frees its slot, and the next object there gets a new generation, so
 * old pairs stop resolving: after slot 5 is reused, (5, 1) finds nothing while (5, 2) finds the
 * new object.
 */
#include "engine/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {
namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 0;
};
// Objects are created and destroyed on the main thread only.
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> free;
  size_t live = 0;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

Object::Object() {
  Table& t = table();
  if (!t.free.empty()) {
    slot_ = t.free.back();
    t.free.pop_back();
  } else {
    slot_ = uint32_t(t.slots.size());
    t.slots.push_back({});
  }
  Slot& s = t.slots[slot_];
  // Wraps from the highest value to 1, so no object gets generation 0.
  s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  s.object = this;
  generation_ = s.generation;
  ++t.live;
}

Object::~Object() { ReleaseHandles(); }

// May run ahead of the destructor, so that lookups fail while the memory still exists; the
// destructor's call then does nothing.
void Object::ReleaseHandles() {
  if (released_) return;
  released_ = true;
  Table& t = table();
  Slot& s = t.slots[slot_];
  if (s.object == this) {
    s.object = nullptr;
    t.free.push_back(slot_);
    --t.live;
  }
}

Object* Object::Lookup(uint32_t slot, uint32_t generation) {
  Table& t = table();
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return table().live; }

void ThrowEmptyHandle(const std::type_info& type) {
  int status = 0;
  // The demangled name is allocated with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  throw EmptyHandleError(std::string("empty handle of type ") + (status == 0 ? name.get() : type.name()));
}

}  // namespace engine
