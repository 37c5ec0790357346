#pragma once
// A self-contained ad panel for trying the mediation package's own policy: banner, interstitial,
// rewarded video and a forced interstitial from the first network. Its coins are its own and are
// never stored; no game code calls it.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class Implementation : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Implementation>& t);

  int coins = 0;
  engine::Handle<engine::Text> coinsText;
  engine::Handle<engine::Button> intersttialButton;  // interactable only while an interstitial is ready
  engine::Handle<engine::Button> rewardedButton;     // interactable only while a rewarded video is ready

  void ShawBanner();
  void HideBanner();
  void ShowInterstitial();
  void ShowRewardedVideo();
  void admobInit();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void CompleteMethod(bool completed);
  void InterstitialClosed(const std::string& advertiser);
  void ShowCoins();
};
