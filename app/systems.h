#pragma once
#include <string>

#include "options.h"

namespace engine {
class Engine;
}

/// Adds physics, display and audio to the engine as the options ask; false with a message when
/// the display cannot be opened.
bool AddSystems(engine::Engine& engine, const Options& options, std::string& error);
/// The automation runner's `autopilot on|off`: "" or why it cannot.
std::string SetAutopilot(bool on);
