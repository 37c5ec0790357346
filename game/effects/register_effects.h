#pragma once

/// Registers the explosion library's component types and interfaces.
void RegisterEffectsTypes();
