#pragma once
// Tyre marks in the colour of the ground they are pressed into: the landscape's worn-track
// colour, darker where the tyre packs it down (blue-grey ruts on snow, dark earth on grass,
// darker sand in the desert).
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace gameplay {
/// A tyre mark's colour on ground of colour `ground`: the same hue, darker, part see-through so
/// the ground's own pattern and light show through.
engine::Color TyreMarkColor(engine::Color ground);
}  // namespace gameplay

/// Beside the skid-mark drawer: sets its colour from the active landscape's ground whenever the
/// landscape changes.
class SkidTint : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<SkidTint>& t);

  int tintedFor() const { return tintedFor_; }  // the landscape the colour was taken from, -1 none

 protected:
  void OnUpdate() override;

 private:
  int tintedFor_ = -1;
};
