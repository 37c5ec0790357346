/*
 * Exercises the vehicle showroom from browsing to buying. Tests set the stored "Earning" (the
 * cash) and "Car" (the highest vehicle owned), build a showroom, drive it through Left, Right, Buy
 * and YesBuyThisCar, and read the widgets back. Vehicles are owned in order: those up to "Car" are
 * owned, the next one is for sale and those behind it are locked. selectedCar is static and so
 * outlives a showroom until a new one starts.
 */
#include "game/frontend/vantor_car_change.h"

#include "engine/render/texture.h"
#include "frontend_fixture.h"

using namespace engine;

namespace {

// Four vehicles priced 0, 3000, 6000, 10000, with their widgets and dialogs.
struct ShowroomTest : FrontendFixture {
  VantorCarChange* room = nullptr;
  std::vector<SceneObject*> cars;
  std::vector<std::shared_ptr<Texture2D>> specs;
  Image *specImage, *lockImage;
  Text *earningText, *priceText, *buyLabel;
  Button *buy, *start;
  SceneObject *buyDialog, *noCash;

  // Makes a complete showroom and starts it with all fields assigned. Stored values that the start
  // should see have to be set before the call. A second call leaves the earlier objects in the
  // scene and points the fixture at the new ones.
  void Build() {
    SceneObject* root = Object("Showroom", nullptr, false);
    // Without this a second Build would append to the lists, and cars[0] would still be the
    // vehicle of the first showroom.
    cars.clear();
    specs.clear();
    for (int i = 0; i < 4; ++i) {
      cars.push_back(Object(("Car " + std::to_string(i)).c_str(), root, i == 0));
      specs.push_back(std::make_shared<Texture2D>(2, 2));
    }
    specImage = Object("Specs")->AddComponent<Image>();
    lockImage = Object("Lock", nullptr, false)->AddComponent<Image>();
    earningText = Object("Earning")->AddComponent<Text>();
    priceText = Object("Price")->AddComponent<Text>();
    buy = Object("Buy")->AddComponent<Button>();
    buy->object().AddComponent<Image>();
    buyLabel = Object("Label", &buy->object())->AddComponent<Text>();
    start = Object("Start")->AddComponent<Button>();
    buyDialog = Object("Buy Dialog", nullptr, false);
    noCash = Object("Insufficient Cash", nullptr, false);
    room = root->AddComponent<VantorCarChange>();
    for (auto* c : cars) room->Cars.push_back(c);
    room->specs = specs;
    room->prices = {0, 3000, 6000, 10000};
    room->SpecImage = specImage;
    room->lockImage = lockImage;
    room->earningText = earningText;
    room->priceText = priceText;
    room->BuyButton = buy;
    room->StartBtn = start;
    room->buyDialog = buyDialog;
    room->insufficentcash = noCash;
    room->buyLabel = buyLabel;
    root->SetActive(true);
    Frames(1);
  }
  // What should be visible for one vehicle. `lock` is the lock picture; `startOn` and `buyOn` say
  // whether those buttons can be pressed.
  struct Shown {
    int index;
    std::string price;
    bool lock, startOn, buyOn;
  };
  // Compares the whole display at once, so a widget left over from the vehicle shown before is
  // noticed. All four vehicles are checked because exactly one may be visible. `where` names the
  // step in a failure message.
  void ExpectShown(const Shown& s, const char* where) {
    SCOPED_TRACE(where);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cars[size_t(i)]->activeSelf(), i == s.index) << "car " << i;
    EXPECT_EQ(VantorCarChange::selectedCar, s.index);
    // Compares pointers; each vehicle has its own texture object, so a neighbour's picture cannot
    // match.
    EXPECT_EQ(specImage->texture, specs[size_t(s.index)]);
    EXPECT_EQ(priceText->text, s.price);
    EXPECT_EQ(lockImage->object().activeSelf(), s.lock);
    EXPECT_EQ(start->interactable, s.startOn);
    EXPECT_EQ(buy->interactable, s.buyOn);
  }
};

TEST_F(ShowroomTest, FirstRunShowsTheOwnedFirstVehicle) {
  VantorCarChange::selectedCar = 2;  // driven last time
  Build();
  ExpectShown({0, "Owned", false, true, false}, "start");
  EXPECT_EQ(earningText->text, "0");
  EXPECT_EQ(VantorCarChange::Instance(), room);
  EXPECT_EQ(room->GetEarning(), 0);
}

TEST_F(ShowroomTest, BrowsingRightOnlyTheNextVehicleIsForSale) {
  Build();
  room->Right();
  // The earnings are 0 here, yet the buy button is on: whether it can be pressed depends on the
  // order of ownership, and the cash is checked only by Buy.
  ExpectShown({1, "3000", true, false, true}, "right once");
  room->Right();
  ExpectShown({2, "6000", true, false, false}, "right twice");
}

TEST_F(ShowroomTest, BrowsingWrapsBothWays) {
  Build();
  room->Left();
  ExpectShown({3, "10000", true, false, false}, "left from the first");
  room->Right();
  ExpectShown({0, "Owned", false, true, false}, "right from the last");
}

TEST_F(ShowroomTest, BuyNeedsEarningsOfAtLeastThePrice) {
  // Enough and too little cash alternate in one showroom, so each Buy also has to close the dialog
  // that the one before it opened. The price is 3000, and holding exactly 3000 is enough.
  struct Case {
    int earning;
    bool confirm;
  } cases[] = {{3000, true}, {2999, false}, {5000, true}, {0, false}};
  Build();
  room->Right();
  for (const auto& c : cases) {
    Prefs::SetInt("Earning", c.earning);
    room->Buy();
    EXPECT_EQ(buyDialog->activeSelf(), c.confirm) << c.earning;
    EXPECT_EQ(noCash->activeSelf(), !c.confirm) << c.earning;
    EXPECT_EQ(Prefs::GetInt("Earning"), c.earning) << "nothing is spent before the confirmation";
  }
  // The last case, with no cash, has left the refusal open for this call to close.
  room->CloseInsufficentCash();
  EXPECT_FALSE(noCash->activeSelf());
}

// The refusal says by how much: the vehicle's price against the cash held.
TEST_F(ShowroomTest, NotEnoughCashNamesThePriceAndTheCash) {
  Build();
  Text* why = Object("Why", noCash)->AddComponent<Text>();
  // Assigned after the start, so the showroom has to look at this field when it refuses, not only
  // when it starts.
  room->insufficentcashText = why;
  room->carNames = {"Ranger", "Dune Runner", "Ridge Crawler", "Thunder"};
  Prefs::SetInt("Earning", 2999);
  room->Right();
  room->Buy();
  EXPECT_EQ(why->text, "The Dune Runner costs 3000 and you have 2999.\nFinish missions or watch a video to earn more.");
  room->carNames.clear();  // a showroom without names still reads
  room->Buy();
  // Without names the vehicle is numbered from one, so index 1 reads as "Vehicle 2".
  EXPECT_EQ(why->text, "Vehicle 2 costs 3000 and you have 2999.\nFinish missions or watch a video to earn more.");
}

TEST_F(ShowroomTest, BuyingTheNextVehicleMakesItOwned) {
  Prefs::SetInt("Earning", 5000);
  Build();
  EXPECT_EQ(earningText->text, "5000");
  room->Right();
  room->Buy();
  // The purchase is confirmed from this dialog, so there is no point in going on if Buy did not
  // open it.
  ASSERT_TRUE(buyDialog->activeSelf());
  room->YesBuyThisCar();
  // 5000 less the price of 3000 leaves 2000, and "Car" becomes the index of the vehicle bought.
  EXPECT_EQ(Prefs::GetInt("Earning"), 2000);
  EXPECT_EQ(Prefs::GetInt("Car"), 1);
  EXPECT_EQ(earningText->text, "2000");
  EXPECT_FALSE(buyDialog->activeSelf());
  ExpectShown({1, "Owned", false, true, false}, "after buying");
  room->Right();
  // Index 2 is now next in order, so its button is on although 2000 does not cover 6000.
  ExpectShown({2, "6000", true, false, true}, "now the third is for sale");
}

TEST_F(ShowroomTest, EveryStartShowsTheFirstVehicleAgain) {
  // With "Car" at 3 all four vehicles are owned. That decides what can be started, not which
  // vehicle a new showroom shows first.
  Prefs::SetInt("Car", 3);
  Build();
  room->Right();
  room->Right();
  EXPECT_EQ(VantorCarChange::selectedCar, 2);
  ExpectShown({2, "Owned", false, true, false}, "owned third");
  // The menu scene is loaded again after a level.
  Build();
  ExpectShown({0, "Owned", false, true, false}, "new showroom");
}

TEST_F(ShowroomTest, TheInstanceOutlivesItsSceneUntilDestroyed) {
  Build();
  ASSERT_EQ(VantorCarChange::Instance(), room);
  engine->Destroy(&room->object());
  // Lets the destruction take effect before the instance is read.
  Frames(1);
  EXPECT_EQ(VantorCarChange::Instance(), nullptr) << "a destroyed showroom reads as empty";
}

TEST_F(ShowroomTest, ShortListsDoNothingOutsideThem) {
  SceneObject* root = Object("Empty Showroom");
  // This showroom has two vehicles but no prices, pictures, dialogs or buttons, so browsing and
  // buying have to cope with empty lists and unset fields.
  auto* empty = root->AddComponent<VantorCarChange>();
  Text* price = Object("Price")->AddComponent<Text>();
  empty->priceText = price;
  empty->Cars.push_back(Object("Only Car", root));
  empty->Cars.push_back(Object("Second Car", root, false));
  Frames(1);
  Prefs::SetInt("Earning", 100);
  empty->Right();  // no price for vehicle 1
  EXPECT_EQ(price->text, "");
  empty->Buy();
  // Confirming without a known price must neither take cash nor store a vehicle.
  empty->YesBuyThisCar();
  EXPECT_EQ(Prefs::GetInt("Earning"), 100);
  EXPECT_FALSE(Prefs::HasKey("Car"));
}

// The buy button and the price say which of four states the vehicle shown is in, and a change
// of the earnings (a reward video) updates them while the vehicle stays shown.
TEST_F(ShowroomTest, TheBuyButtonReadsOwnedAffordableShortOrLocked) {
  using O = VantorCarChange::Offer;
  // `car` and `earning` are the stored values and `browse` is the number of Right presses from the
  // first vehicle. `face` points to the showroom's colour field that the buy button should wear,
  // so the test does not repeat the colours themselves.
  struct Row {
    int car, earning, browse;
    O offer;
    const char* label;
    bool buyOn, shortPrice;
    Color VantorCarChange::*face;
  } rows[] = {
      {0, 0, 0, O::Owned, "OWNED", false, false, &VantorCarChange::buyOffColor},        // the first vehicle
      {0, 3000, 1, O::Affordable, "BUY", true, false, &VantorCarChange::buyColor},      // cash equal to the price
      {0, 2999, 1, O::Short, "BUY", true, true, &VantorCarChange::buyShortColor},       // pressable, says why not
      {0, 99999, 2, O::Locked, "LOCKED", false, false, &VantorCarChange::buyOffColor},  // behind the next one
      {0, 0, 2, O::Locked, "LOCKED", false, true, &VantorCarChange::buyOffColor},       // and out of reach
      {2, 0, 3, O::Short, "BUY", true, true, &VantorCarChange::buyShortColor},          // the last one is next
      {3, 0, 3, O::Owned, "OWNED", false, false, &VantorCarChange::buyOffColor},        // all owned
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("Car " + std::to_string(r.car) + ", Earning " + std::to_string(r.earning) + ", vehicle " +
                 std::to_string(r.browse));
    Prefs::SetInt("Car", r.car);
    Prefs::SetInt("Earning", r.earning);
    Build();
    for (int i = 0; i < r.browse; ++i) room->Right();
    EXPECT_EQ(room->offer(), r.offer);
    EXPECT_EQ(buyLabel->text, r.label);
    EXPECT_EQ(buy->interactable, r.buyOn);
    EXPECT_EQ(buy->GetComponent<Image>()->color, room->*r.face);
    // For a vehicle not yet owned the price colour follows the cash even while it is locked: 99999
    // against 6000 is normal, 0 is short. An owned vehicle keeps the normal colour, as in the last
    // row with 0 against 10000.
    EXPECT_EQ(priceText->color, r.shortPrice ? room->priceShortColor : room->priceColor);
  }
  // A reward while the vehicle one short of its price is shown makes it affordable at once.
  Prefs::SetInt("Car", 0);
  Prefs::SetInt("Earning", 2999);
  Build();
  room->Right();
  ASSERT_EQ(room->offer(), O::Short);
  Prefs::SetInt("Earning", 10000);
  room->SetupEarning();
  // The offer, the button and the price have to match the new cash without another Left or Right.
  EXPECT_EQ(room->offer(), O::Affordable);
  EXPECT_EQ(buy->GetComponent<Image>()->color, room->buyColor);
  EXPECT_EQ(priceText->color, room->priceColor);
}

}  // namespace
