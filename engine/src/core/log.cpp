/*
 * Sends each log line to stderr, the log file and an in-memory capture, as the current settings
 * allow, with one mutex around the shared state. Lines logged while no file is open are held back,
 * and OpenFile writes them out first. Excerpt and PointerToken make text printable for use in
 * messages.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::vector<std::string> early;  // lines written before the file was opened
  bool capture = false;
  bool quiet = false;
  std::string captured;
};
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

void Log::Line(std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Quiet silences stderr alone; the file and the capture still get the line.
  if (!s.quiet) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    std::fwrite(text.data(), 1, text.size(), s.file);
    std::fputc('\n', s.file);
    // Flushing per line keeps the log complete up to the last line if the process dies.
    std::fflush(s.file);
  } else if (s.early.size() < 1000) {
    // Once 1000 lines are held, later ones are left out and the earliest are kept.
    s.early.emplace_back(text);
  }
  if (s.capture) {
    s.captured.append(text);
    s.captured.push_back('\n');
  }
}

void Log::OpenFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = std::fopen(path.c_str(), "ae");
  if (!s.file) {
    // The held lines are not cleared here, so a later successful open still writes them.
    std::fprintf(stderr, "cannot open log file %s\n", path.c_str());
    return;
  }
  for (const auto& line : s.early) std::fprintf(s.file, "%s\n", line.c_str());
  s.early.clear();
  std::fflush(s.file);
}

void Log::CloseFile() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void Log::SetCapture(bool on) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.capture = on;
  // Cleared when switching off too, so call TakeCaptured first.
  s.captured.clear();
}

std::string Log::TakeCaptured() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::string out;
  out.swap(s.captured);
  return out;
}

void Log::SetQuiet(bool quiet) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.quiet = quiet;
}

std::string Excerpt(std::string_view text, size_t maxChars) {
  std::string out;
  size_t i = 0;
  // The limit is tested before each byte and an escape adds four characters, so the text can pass
  // maxChars by up to three.
  for (; i < text.size() && out.size() < maxChars; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Escapes a key for a JSON pointer in one pass, so an added '~' is not escaped again: "a/b~c"
// becomes "a~1b~0c".
std::string PointerToken(std::string_view key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') escaped += "~0";
    else if (c == '/') escaped += "~1";
    else escaped += c;
  }
  return Excerpt(escaped);
}

}  // namespace engine
