#pragma once
// A developer overlay of coloured line segments kept as CPU data: the effects draw gizmos into
// it, a renderer may draw it or drop it. Cleared by whoever shows it (or by Clear).
#include <vector>

#include "engine/core/math.h"

namespace Fulmina {

struct DebugLine {
  engine::Vec3 from{0}, to{0};
  engine::Color color = engine::Color::White();
};

class DebugLines {
 public:
  /// At most this many lines are kept; later ones are dropped until Clear (one log line).
  static constexpr size_t kMaxLines = 8192;
  /// The colour of the next line drawn with the current colour.
  static engine::Color color;
  static void DrawRay(engine::Vec3 from, engine::Vec3 direction) { DrawRay(from, direction, color); }
  static void DrawRay(engine::Vec3 from, engine::Vec3 direction, engine::Color c);
  static const std::vector<DebugLine>& lines();
  static void Clear();
};

}  // namespace Fulmina
