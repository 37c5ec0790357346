#pragma once
// The one place the player hears about the save: a strip at the bottom of the screen, above every
// scene's UI, showing what the preference store reported (a save that cannot be written, a
// damaged save set aside), each line for a few seconds.
#include <deque>
#include <string>

#include "engine/core/component.h"

class SaveNotice : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<SaveNotice>& t);
  /// Builds the persistent "SaveNotice" canvas in the current engine (once per run).
  static void Create();

  float secondsPerLine = 8;  // real seconds, so a paused or slowed game does not hold it

 protected:
  void OnUpdate() override;

 private:
  std::deque<std::string> waiting_;
  float shown_ = -1;  // seconds the current line has been up; below 0 when none is
};
