#pragma once
// Stands where a profiling scope opens and closes; keeps nothing and costs nothing.
#include <string_view>

namespace Fulmina {

class ProfilerMarker {
 public:
  explicit ProfilerMarker(std::string_view name) { (void)name; }
  void Dispose() {}
};

}  // namespace Fulmina
