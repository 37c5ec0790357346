#pragma once

/// Registers every component type and static class of the game.
void RegisterGameTypes();
