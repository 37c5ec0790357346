#pragma once
// The game's leaderboards on the game-services platform (identifiers are package settings).
#include <string>

enum class LeaderboardNames { Score = 0 };

/// "Score"; "" for a value outside the enumeration.
inline std::string LeaderboardName(LeaderboardNames l) {
  switch (l) {
    case LeaderboardNames::Score: return "Score";
  }
  return {};
}
