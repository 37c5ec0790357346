#pragma once
// What the service packages share: callbacks delivered on the main thread in a later frame, the
// wall clock (a seam for tests), strings kept in the integer preference store, and the one
// persistent overlay object whose UI draws every package's screens.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"

namespace engine {
class ScopedPrefs;
class SceneObject;
}  // namespace engine

namespace platform {

/// Runs `fn` on the main thread in a frame after the current one, never from inside the caller.
void Later(std::function<void()> fn);
/// Runs the callbacks queued in earlier frames (the overlay does this every frame).
void DeliverCallbacks();
/// Callbacks waiting for a later frame.
size_t PendingCallbacks();
/// Drops every queued callback (tests, and a replaced engine).
void ClearCallbacks();

/// Seconds since 1970 (UTC); tests set a fixed value, 0 goes back to the real clock.
int64_t NowSeconds();
void SetNowForTests(int64_t seconds);

/// "2026-12-22" for a time in seconds since 1970.
std::string DateText(int64_t seconds);

/// Strings and 64-bit values in the integer store: a length key plus 4 bytes per key.
void StoreString(const engine::ScopedPrefs& prefs, const std::string& key, const std::string& value);
std::string LoadString(const engine::ScopedPrefs& prefs, const std::string& key);
void DeleteString(const engine::ScopedPrefs& prefs, const std::string& key);
void StoreInt64(const engine::ScopedPrefs& prefs, const std::string& key, int64_t value);
int64_t LoadInt64(const engine::ScopedPrefs& prefs, const std::string& key);
void DeleteInt64(const engine::ScopedPrefs& prefs, const std::string& key);

/// Reads assets/settings/<name>; an absent or broken file logs one line and gives "{}", so every
/// package falls back to its defaults.
std::string ReadSettingsText(const std::string& name);

/// The persistent "Services" object: a top-most canvas holding every package's screens, and the
/// component that ticks the packages once per frame. Made on first use in the current engine.
engine::SceneObject* Overlay();
/// A child of the overlay by path ("Interstitial/Close"); nullptr when there is no overlay.
engine::SceneObject* OverlayChild(const std::string& path);

/// Ticks the packages and mirrors their state into the overlay's widgets.
class ServiceOverlay : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ServiceOverlay>& t);

 protected:
  void OnUpdate() override;
};

/// Registers the platform's component types and the `static` entries the automation runner
/// uses to script readiness, permission and sign-in (idempotent).
void RegisterPlatformTypes();

}  // namespace platform
