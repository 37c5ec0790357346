#pragma once
#include <string>
#include <string_view>

namespace engine {

/// The diagnostic log: each call writes one literal line to standard error and, once a data
/// folder is known, to `offroad.log` inside it. No levels, no prefixes.
class Log {
 public:
  static void Line(std::string_view text);
  /// Opens (appends to) the log file. Lines written before this are kept in memory and flushed.
  static void OpenFile(const std::string& path);
  static void CloseFile();
  /// Tests capture the lines written since the last call.
  static void SetCapture(bool on);
  static std::string TakeCaptured();
  /// Standard error can be silenced for benchmarks; the file still gets every line.
  static void SetQuiet(bool quiet);
};

/// A short, printable excerpt of outside input for a message: at most `maxChars` characters,
/// bytes outside printable ASCII as \xNN, and "... (N bytes)" when cut.
std::string Excerpt(std::string_view text, size_t maxChars = 40);

/// An object key as one segment of a JSON pointer in a message: "~" and "/" escaped as "~0" and
/// "~1" so the pointer still names the key, then cut to a printable excerpt.
std::string PointerToken(std::string_view key);

}  // namespace engine
