#pragma once

/// The level chosen in the menu, carried into the gameplay scene. Static, in memory only: all
/// zero when the program starts, never stored, kept across scene loads.
class LevelInfo {
 public:
  static inline int currentlevel = 0;  // 1-based level number
  static inline int envType = 0;       // a GameManager::EnviormentType value
  static inline float levelTime = 0;   // time limit in seconds
  static inline int levelType = 0;     // a GameManager::MissionType value; SelectedMission() reads it typed
  static inline int distanceToTravel = 0;
  static inline int driftCount = 0;
  static inline int airTime = 0;
  static inline int speedTime = 0;
  static inline int distriction = 0;

  /// Makes the fields addressable as `static LevelInfo` by the automation runner.
  static void Register();
  /// Back to the program-start state (tests).
  static void Reset();
};
