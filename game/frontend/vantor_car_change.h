#pragma once
// The showroom of the vehicle-selection screen: browse the row of vehicles, see each one's
// speed, power and grip bars and price, buy the next one with "Earning", go on with an owned one.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Button;
class Image;
class Text;
class Texture2D;
}  // namespace engine

class VantorCarChange : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCarChange>& t);

  /// The showroom index of the vehicle to drive: 0 at program start and whenever a showroom
  /// starts, kept in memory across scene loads, never stored. Read by the gameplay scene.
  static inline int selectedCar = 0;

  // ---- set in the scene; Cars, specs, prices (and carNames) share their indices ----
  std::vector<engine::Handle<engine::SceneObject>> Cars;
  std::vector<std::shared_ptr<engine::Texture2D>> specs;
  engine::Handle<engine::Image> SpecImage;
  engine::Handle<engine::Image> lockImage;
  std::vector<int> prices;  // in "Earning" units
  std::vector<std::string> carNames;
  engine::Handle<engine::Text> nameText;  // optional: the name of the vehicle shown
  engine::Handle<engine::Text> earningText;
  engine::Handle<engine::Text> priceText;
  engine::Handle<engine::Button> BuyButton;
  engine::Handle<engine::Button> StartBtn;
  engine::Handle<engine::SceneObject> buyDialog;
  engine::Handle<engine::Text> buyDialogText;  // optional: names the vehicle and its price
  engine::Handle<engine::SceneObject> insufficentcash;
  engine::Handle<engine::Text> insufficentcashText;  // optional: names the price and the cash

  // ---- optional: how the buy button and the price read for the vehicle shown ----
  engine::Handle<engine::Text> buyLabel;                // "BUY", "OWNED" or "LOCKED"
  engine::Color buyColor{0.79f, 0.51f, 0.18f, 1};       // the next vehicle, affordable
  engine::Color buyShortColor{0.33f, 0.38f, 0.42f, 1};  // the next vehicle, earnings short of it
  engine::Color buyOffColor{0.2f, 0.23f, 0.27f, 1};     // owned or locked: nothing to buy
  engine::Color priceColor{1, 0.85f, 0.42f, 1};         // owned or affordable
  engine::Color priceShortColor{1, 0.55f, 0.48f, 1};    // earnings short of the price

  // ---- optional: why a switched-off start or buy button does nothing ----
  engine::Handle<engine::SceneObject> startRefused;  // over the start button while it is off
  engine::Handle<engine::SceneObject> buyRefused;    // over the buy button while a vehicle is locked
  engine::Handle<engine::Text> hintText;             // the line that says why, for a moment
  float hintSeconds = 2.5f;                          // real seconds on screen

  /// How the vehicle shown stands, as the buy button and price show it.
  enum class Offer { Owned, Affordable, Short, Locked };
  Offer offer() const;

  /// The showroom last started; it stays set after the menu scene is left, and reads as empty
  /// once that showroom is destroyed.
  static VantorCarChange* Instance() { return _instance.get(); }

  /// "Earning", 0 when absent. Reads only the preference store.
  int GetEarning() const;
  void SetupEarning();
  void Left();
  void Right();
  void Buy();
  void YesBuyThisCar();
  void CloseBuyDialog();
  void CloseInsufficentCash();
  /// Pressed on the switched-off start or buy button: says which vehicle to buy first.
  void RefusedStart();
  void RefusedBuy();

  int activeIndex() const { return activeObjectIdx; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void SetupCars();
  void CheckUnlockedCars();
  void SetupPrice(int cars);
  int GetCar() const;
  void DisableCars();
  void Browse(int step);
  void ShowOffer();
  std::string NameOf(int index) const;
  void Hint(const std::string& line);

  int activeObjectIdx = 0;
  float hintLeft_ = 0;

  static inline engine::Handle<VantorCarChange> _instance;
};
