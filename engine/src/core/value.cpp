/*
 * Names the kind of value held by its variant index, so the cases must follow the order of v_'s
 * alternatives.
 */
#include "engine/core/value.h"

namespace engine {

const char* Value::kindName() const {
  switch (v_.index()) {
    case 0: return "null";
    case 1: return "bool";
    case 2:
    case 3: return "number";
    case 4: return "string";
    case 5: return "reference";
    case 6: return "asset";
    case 7: return "reference";
    case 8: return "binding";
    case 9: return "array";
    case 10: return "object";
  }
  return "value";
}

}  // namespace engine
