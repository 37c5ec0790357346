/*
 * Collects debug segments in one list shared by all callers, refusing new ones once it is full
 * until Clear empties it.
 */
#include "game/effects/debug_lines.h"

#include "engine/core/log.h"

namespace Fulmina {

engine::Color DebugLines::color = engine::Color::White();

namespace {
std::vector<DebugLine>& Store() {
  static std::vector<DebugLine> lines;
  return lines;
}
bool reportedFull = false;
}  // namespace

void DebugLines::DrawRay(engine::Vec3 from, engine::Vec3 direction, engine::Color c) {
  auto& lines = Store();
  if (lines.size() >= kMaxLines) {
    if (!reportedFull) engine::Log::Line("DebugLines: overlay full, lines dropped");
    reportedFull = true;
    return;
  }
  // `direction` carries the length too: from (1,0,0) with (0,2,0) the segment ends at (1,2,0).
  lines.push_back({from, from + direction, c});
}

const std::vector<DebugLine>& DebugLines::lines() { return Store(); }

void DebugLines::Clear() {
  Store().clear();
  reportedFull = false;
}

}  // namespace Fulmina
