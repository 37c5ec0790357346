/*
 * Lets the player browse a row of vehicles, shows how each stands against the cash and the
 * vehicles owned, and sells the next one. activeObjectIdx drives the screen: Browse moves it, and
 * CheckUnlockedCars, SetupPrice and ShowOffer work out the lock, buttons, price and colours from
 * it. Cash and ownership are not cached here but read through GetEarning and GetCar, so a refresh
 * has to follow each write. Buy only opens one of two dialogs; YesBuyThisCar does the purchase.
 * selectedCar carries the choice to the gameplay scene.
 */
#include "game/frontend/vantor_car_change.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "game/core/progress.h"

using namespace engine;

namespace {
constexpr const char* kOwned = "Owned";

// Scene references may be left unset, so an empty handle is skipped.
void Show(const Handle<SceneObject>& o, bool on) {
  if (o) o->SetActive(on);
}

std::string Capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
  return s;
}

// a - b, saturating at the int limits.
int SaturatingSub(int a, int b) {
  // The difference of two ints always fits in 64 bits, so it can be clamped after the subtraction
  // instead of overflowing in it.
  long long d = (long long)a - b;
  return d > INT_MAX ? INT_MAX : d < INT_MIN ? INT_MIN : int(d);
}
}  // namespace

void VantorCarChange::Reflect(TypeBuilder<VantorCarChange>& t) {
  t.field("Cars", &VantorCarChange::Cars)
      .field("specs", &VantorCarChange::specs)
      .field("SpecImage", &VantorCarChange::SpecImage)
      .field("lockImage", &VantorCarChange::lockImage)
      .field("prices", &VantorCarChange::prices)
      .field("carNames", &VantorCarChange::carNames)
      .field("nameText", &VantorCarChange::nameText)
      .field("earningText", &VantorCarChange::earningText)
      .field("priceText", &VantorCarChange::priceText)
      .field("BuyButton", &VantorCarChange::BuyButton)
      .field("StartBtn", &VantorCarChange::StartBtn)
      .field("buyDialog", &VantorCarChange::buyDialog)
      .field("buyDialogText", &VantorCarChange::buyDialogText)
      .field("insufficentcash", &VantorCarChange::insufficentcash)
      .field("insufficentcashText", &VantorCarChange::insufficentcashText)
      .field("activeObjectIdx", &VantorCarChange::activeObjectIdx)
      .field("buyLabel", &VantorCarChange::buyLabel)
      .field("buyColor", &VantorCarChange::buyColor)
      .field("buyShortColor", &VantorCarChange::buyShortColor)
      .field("buyOffColor", &VantorCarChange::buyOffColor)
      .field("priceColor", &VantorCarChange::priceColor)
      .field("priceShortColor", &VantorCarChange::priceShortColor)
      .field("startRefused", &VantorCarChange::startRefused)
      .field("buyRefused", &VantorCarChange::buyRefused)
      .field("hintText", &VantorCarChange::hintText)
      .field("hintSeconds", &VantorCarChange::hintSeconds);
  // Exposed as the enum's number, so reordering Offer changes what readers of this field see.
  t.readonly<int>("offer", [](const VantorCarChange& c) { return int(c.offer()); });
  t.operation("SetupEarning", &VantorCarChange::SetupEarning)
      .operation("Left", &VantorCarChange::Left)
      .operation("Right", &VantorCarChange::Right)
      .operation("Buy", &VantorCarChange::Buy)
      .operation("YesBuyThisCar", &VantorCarChange::YesBuyThisCar)
      .operation("CloseBuyDialog", &VantorCarChange::CloseBuyDialog)
      .operation("CloseInsufficentCash", &VantorCarChange::CloseInsufficentCash)
      .operation("RefusedStart", &VantorCarChange::RefusedStart)
      .operation("RefusedBuy", &VantorCarChange::RefusedBuy);
}

void VantorCarChange::OnStart() {
  _instance = this;
  // Every visit of the menu starts at the first vehicle, whatever was driven before.
  selectedCar = 0;
  // SetupCars shows the current vehicle but does not hide the others; only Browse does that.
  SetupCars();
  SetupEarning();
}

int VantorCarChange::GetEarning() const { return progress::Earning(); }

int VantorCarChange::GetCar() const { return progress::OwnedCar(int(Cars.size())); }

void VantorCarChange::SetupEarning() {
  if (earningText) earningText->text = std::to_string(GetEarning());
  // A reward video can make the next vehicle affordable while it is shown.
  ShowOffer();
}

// Ownership is a single index, and every vehicle up to it is owned. With an owned index of 1,
// vehicles 0 and 1 are Owned, 2 is Affordable or Short depending on the cash, and 3 onwards are
// Locked.
VantorCarChange::Offer VantorCarChange::offer() const {
  int owned = GetCar();
  int i = activeObjectIdx;
  if (i <= owned) return Offer::Owned;
  // Widened to 64 bits so that adding 1 cannot overflow at the largest int.
  if (int64_t(i) > int64_t(owned) + 1) return Offer::Locked;
  // A vehicle without a price counts as Short, never as free.
  bool enough = size_t(i) < prices.size() && GetEarning() >= prices[size_t(i)];
  return enough ? Offer::Affordable : Offer::Short;
}

void VantorCarChange::ShowOffer() {
  // Only the colours and words: whether the buttons take a press is CheckUnlockedCars' business.
  Offer o = offer();
  if (Text* l = buyLabel.get()) l->text = o == Offer::Owned ? "OWNED" : o == Offer::Locked ? "LOCKED" : "BUY";
  if (Button* b = BuyButton.get())
    if (auto* face = b->GetComponent<Image>())
      face->color = o == Offer::Affordable ? buyColor : o == Offer::Short ? buyShortColor : buyOffColor;
  // The price is red whenever the cash does not reach it, also for a vehicle still locked.
  size_t i = size_t(activeObjectIdx);
  // offer() returns Locked before it looks at the cash, so the price has to be compared again here
  // for locked vehicles.
  bool shortOfIt = o == Offer::Short || (o == Offer::Locked && i < prices.size() && GetEarning() < prices[i]);
  if (Text* p = priceText.get()) p->color = shortOfIt ? priceShortColor : priceColor;
  // The start overlay covers all three unowned states, the buy overlay only Locked: for a Short
  // vehicle the buy button still works and leads to the dialog about missing cash.
  Show(startRefused, o != Offer::Owned);
  Show(buyRefused, o == Offer::Locked);
}

// The result is worded for the middle of a sentence, which is why Buy capitalises it at the start
// of one. Without a name the number counts from 1, so index 2 reads "vehicle 3".
std::string VantorCarChange::NameOf(int index) const {
  if (index >= 0 && size_t(index) < carNames.size() && !carNames[size_t(index)].empty())
    return "the " + carNames[size_t(index)];
  return "vehicle " + std::to_string(progress::SaturatingAdd(index, 1));
}

void VantorCarChange::Hint(const std::string& line) {
  Text* t = hintText.get();
  if (!t) return;
  t->text = line;
  t->object().SetActive(true);
  // A new hint restarts the full time, even while an older one is still showing.
  hintLeft_ = hintSeconds;
}

void VantorCarChange::RefusedStart() {
  Offer o = offer();
  if (o == Offer::Owned) return;
  // The vehicle to buy is the one after the last owned, not the one shown: with vehicle 0 owned
  // and 3 on screen, the hint names vehicle 1.
  int next = progress::SaturatingAdd(GetCar(), 1);
  Hint(o == Offer::Locked ? "Buy " + NameOf(next) + " first" : "Buy " + NameOf(activeObjectIdx) + " to drive it");
}

void VantorCarChange::RefusedBuy() {
  if (offer() != Offer::Locked) return;
  Hint("Buy " + NameOf(progress::SaturatingAdd(GetCar(), 1)) + " first: vehicles are bought in turn");
}

void VantorCarChange::OnUpdate() {
  // Zero or less means no hint is running, so the text is switched off once, on the frame the time
  // runs out.
  if (hintLeft_ <= 0) return;
  // Real time, as the menu's other passing lines.
  hintLeft_ -= Time::unscaledDeltaTime();
  if (hintLeft_ <= 0 && hintText) hintText->object().SetActive(false);
}

void VantorCarChange::SetupCars() {
  // A negative index turns into a huge size_t and fails the same bounds tests as one past the end.
  size_t i = size_t(activeObjectIdx);
  if (i < Cars.size()) Show(Cars[i], true);
  if (SpecImage) SpecImage->texture = i < specs.size() ? specs[i] : nullptr;
  if (nameText) nameText->text = i < carNames.size() ? carNames[i] : std::string();
  CheckUnlockedCars();
}

void VantorCarChange::CheckUnlockedCars() {
  int owned = GetCar();
  int i = activeObjectIdx;
  bool locked = i > owned;
  if (lockImage) lockImage->object().SetActive(locked);
  if (StartBtn) StartBtn->interactable = !locked;
  // Being short of cash does not switch the button off, as Buy is what tells the player how much
  // is missing.
  if (BuyButton) BuyButton->interactable = locked;
  // Only the vehicle right after the last owned one is for sale.
  if (BuyButton && int64_t(i) > int64_t(owned) + 1) BuyButton->interactable = false;
  // The owned index is passed on so that the price text and the buttons rest on the same reading.
  SetupPrice(owned);
  ShowOffer();
}

void VantorCarChange::SetupPrice(int cars) {
  if (!priceText) return;
  int i = activeObjectIdx;
  if (i <= cars) {
    priceText->text = kOwned;
  } else if (size_t(i) < prices.size()) {
    priceText->text = std::to_string(prices[size_t(i)]);
  } else {
    Log::Line("Showroom vehicle " + std::to_string(i) + " has no price");
    priceText->text.clear();
  }
}

void VantorCarChange::DisableCars() {
  for (const auto& c : Cars) Show(c, false);
}

void VantorCarChange::Browse(int step) {
  int n = int(Cars.size());
  if (n == 0) {
    Log::Line("The showroom has no vehicles to browse");
    return;
  }
  // The second + n and % n handle a step below zero, as % keeps the sign in C++: with 4 vehicles,
  // Left from 0 gives -1, then 3. Right from 3 gives 0.
  activeObjectIdx = ((activeObjectIdx + step) % n + n) % n;
  // With the time cleared OnUpdate no longer hides the line, so it has to be hidden here; it spoke
  // of the vehicle just left.
  hintLeft_ = 0;
  if (hintText) hintText->object().SetActive(false);
  DisableCars();
  Show(Cars[size_t(activeObjectIdx)], true);
  // Also for a vehicle that is not owned: the start button is what keeps it from being driven.
  selectedCar = activeObjectIdx;
  if (SpecImage) SpecImage->texture = size_t(activeObjectIdx) < specs.size() ? specs[size_t(activeObjectIdx)] : nullptr;
  if (nameText) nameText->text = size_t(activeObjectIdx) < carNames.size() ? carNames[size_t(activeObjectIdx)] : "";
  CheckUnlockedCars();
}

void VantorCarChange::Left() { Browse(-1); }
void VantorCarChange::Right() { Browse(1); }

void VantorCarChange::Buy() {
  size_t i = size_t(activeObjectIdx);
  if (i >= prices.size()) {
    Log::Line("Showroom vehicle " + std::to_string(i) + " has no price");
    return;
  }
  // Earnings equal to the price are enough.
  bool enough = GetEarning() >= prices[i];
  if (Text* t = buyDialogText.get()) {
    std::string name = i < carNames.size() ? carNames[i] : "this vehicle";
    t->text = "Buy " + name + " for " + std::to_string(prices[i]) + " cash?";
  }
  if (Text* t = insufficentcashText.get(); t && !enough)
    t->text = Capitalised(NameOf(activeObjectIdx)) + " costs " + std::to_string(prices[i]) + " and you have " +
              std::to_string(GetEarning()) + ".\nFinish missions or watch a video to earn more.";
  // Both are set on every press, so exactly one dialog is open and one left from an earlier press
  // is closed.
  Show(buyDialog, enough);
  Show(insufficentcash, !enough);
}

void VantorCarChange::YesBuyThisCar() {
  size_t i = size_t(activeObjectIdx);
  if (i >= prices.size()) {
    Log::Line("Showroom vehicle " + std::to_string(i) + " has no price");
    return;
  }
  // Two separate writes, "Earning" first, as every key change is one read-modify-write.
  Prefs::SetInt(progress::kEarning, SaturatingSub(GetEarning(), prices[i]));
  SetupEarning();
  // Raising the index by one makes the next vehicle owned: from 1 to 2, vehicle 2 becomes owned
  // and 3 comes up for sale. SetupCars has to follow the write, as it reads the index again.
  Prefs::SetInt(progress::kCar, progress::SaturatingAdd(GetCar(), 1));
  SetupCars();
  Show(buyDialog, false);
}

void VantorCarChange::CloseBuyDialog() { Show(buyDialog, false); }
void VantorCarChange::CloseInsufficentCash() { Show(insufficentcash, false); }
