#pragma once
// The vehicle physics package. Everything it offers is a component registered here.
#include "vantor/cameras.h"
#include "vantor/car_controller.h"
#include "vantor/mobile_buttons.h"
#include "vantor/wheel.h"

namespace vantor {

/// Registers every component type of the package; the engine's own types are registered by
/// their layers. Safe to call more than once.
void RegisterVantorTypes();

}  // namespace vantor

/// The lead's app calls the unqualified name.
using vantor::RegisterVantorTypes;
