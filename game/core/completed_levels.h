#pragma once
// Which levels were won on which landscape: one preference key per landscape, a bit per level.
#include <string_view>

namespace progress {

/// "CompletedSnow", "CompletedGreen", "CompletedDesert"; bit (level - 1) set once won there.
std::string_view CompletedKey(int envType);
/// Marks `level` (1-based) as won on `envType`; out-of-range values change nothing.
void MarkCompleted(int envType, int level);
bool IsCompleted(int envType, int level);

}  // namespace progress
