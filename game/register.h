#pragma once

/// Registers every component type and static class of the game.
void RegisterGameTypes();
/// Registers everything the game's scenes and templates name: the engine layers' types, the
/// vehicle package's and the game's own. The program, the benchmarks and the tests call this one.
void RegisterAllTypes();
