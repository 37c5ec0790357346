// The command line: NUL-separated arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

// Turns the raw bytes into an argument list, runs the option parser on it and traps when a refusal
// lacks a short one-line message or accepted options lie outside their ranges.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"offroad"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(char(data[i]));
    }
  }
  if (!cur.empty()) args.push_back(cur);
  std::vector<char*> argv;
  // These pointers refer into the strings of args, so args must not grow or change after this
  // loop.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Options o;
  std::string error;
  bool ok = ParseOptions(int(args.size()), argv.data(), o, error);
  if (!ok && (error.empty() || error.size() > 400 || error.find('\n') != std::string::npos)) __builtin_trap();
  if (ok && (o.seconds < 0 || o.seconds > kMaxSeconds || o.frames < 0 || o.width < 64 || o.height < 64))
    __builtin_trap();
  return 0;
}
