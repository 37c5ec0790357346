#pragma once

/// The showroom. For now only the vehicle selection it owns: the showroom index of the vehicle
/// to drive, 0 at program start, kept in memory across scene loads and never stored.
class VantorCarChange {
 public:
  static inline int selectedCar = 0;
};
