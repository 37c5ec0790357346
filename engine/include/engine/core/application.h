#pragma once
#include <string>

namespace engine {

/// Services of the running program that the game asks for.
class Application {
 public:
  /// Opens an outside address with the desktop's opener. The address is passed as one argument
  /// to the opener (no shell), and only http(s) and market-style addresses are accepted.
  /// Returns false (with a log line) when the address is refused or no opener could start.
  static bool OpenURL(const std::string& address);
  /// Tests and headless runs record addresses instead of opening them.
  static void SetOpenRecorder(void (*recorder)(const std::string& address));
  /// Shows a notification through the desktop's notification service (argv, no shell; control
  /// characters become spaces). False, with a log line, when there is none.
  static bool Notify(const std::string& title, const std::string& body);
  /// Tests record notifications instead of showing them.
  static void SetNotifyRecorder(void (*recorder)(const std::string& title, const std::string& body));
};

}  // namespace engine
