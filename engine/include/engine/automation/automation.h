#pragma once
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Engine;

/// One word of a script line; `quoted` when it was written in double quotes (compared as text).
struct ScriptWord {
  std::string text;
  bool quoted = false;
  bool operator==(std::string_view s) const { return text == s; }
};

/// Runs an automation script against the real game: one command per line (wait, frames, load,
/// click, press, release, call, key, axis, tilt, pointer, mouse, set, autopilot, screenshot, print,
/// expect, quit).
/// A failed `expect` prints "FAIL line N: ..." and the run continues (exit status 1 at the end);
/// a command that cannot be carried out prints "ERROR line N: ..." and stops the run (status 2).
class AutomationRunner {
 public:
  struct Command {
    int line = 0;
    std::string text;
    std::vector<ScriptWord> words;
  };

  /// Where `pointer X Y` lands: X and Y are canvas reference pixels from the top left of the
  /// screen; in window pixels (origin bottom left, as Input reports them) that is
  /// (X * scale, windowPixels.y - Y * scale).
  struct PointerSpace {
    Vec2 windowPixels{1280, 720};
    float scale = 1;  // the UI canvas's scale factor
  };

  explicit AutomationRunner(Engine& engine);

  /// Reads and checks the whole script first; false with "ERROR line N: ..." in `error`.
  bool Load(std::istream& in, std::string& error);
  bool LoadText(const std::string& text, std::string& error);

  /// Runs to the end (or `quit`, or until the engine asks to quit). Returns the exit status:
  /// 0 all passed, 1 some expectation failed, 2 a command could not be carried out.
  int Run();

  /// Output lines (print) go here; FAIL and ERROR lines go to `errors`. Both default to the
  /// standard streams.
  void SetOutput(std::function<void(const std::string&)> out, std::function<void(const std::string&)> errors);
  /// The game installs the autopilot: `on` true/false; returns "" or why not.
  void SetAutopilotHandler(std::function<std::string(bool on)> handler) { autopilot_ = std::move(handler); }
  /// The executable installs one that reads the window size and the canvas's scale; without it
  /// the default (a 1280x720 window at scale 1) stands.
  void SetPointerSpace(std::function<PointerSpace()> space) { pointerSpace_ = std::move(space); }
  /// Hard stop after this many frames (from --frames / --seconds); 0 means none.
  void SetFrameLimit(long long frames) { frameLimit_ = frames; }
  int failures() const { return failures_; }

  /// The command list, one line per form: usage, then what it does. Printed by --help-script and
  /// kept in the README.
  static std::string HelpText();
  /// Longest `wait` and `frames` a script may ask for: an hour of game time.
  static constexpr double kMaxWaitSeconds = 3600;
  static constexpr long long kMaxFrames = 216000;

 private:
  friend struct ScriptCommands;
  std::string Execute(const Command& c);  // "" or the reason it could not be carried out
  bool Frame();                           // false once the frame limit or a quit is reached

  Engine& engine_;
  std::vector<Command> commands_;
  std::function<void(const std::string&)> out_, err_;
  std::function<std::string(bool)> autopilot_;
  std::function<PointerSpace()> pointerSpace_;
  long long frameLimit_ = 0;
  long long framesRun_ = 0;
  int failures_ = 0;
  bool quit_ = false;
};

/// Splits a script line into words at spaces, tabs, \v, \f and \r; double quotes group words and
/// may hold \" and \\.
bool SplitCommandLine(const std::string& line, std::vector<ScriptWord>& words, std::string& error);

}  // namespace engine
