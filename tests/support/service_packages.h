#pragma once
// Every service package back to its first state, between tests.
#include "platform/ad_mediation.h"
#include "platform/game_services.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"

namespace support {

inline void ResetServicePackages() {
  platform::AdMediation::Instance().Reset();
  platform::GameServices::Instance().Reset();
  platform::LocalNotifications::Instance().Reset();
  platform::RatingPrompt::Instance().Reset();
  platform::ClearCallbacks();
  platform::SetNowForTests(0);
}

}  // namespace support
