// The overlay: one persistent top-most canvas holding every package's screens. The packages keep
// the state; this file only builds the widgets once and mirrors the state into them each frame.
#include <algorithm>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "platform/ad_mediation.h"
#include "platform/game_services.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"

namespace platform {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

namespace {

// Rows built per list screen. SyncList fills no more than these, so entries past the tenth are not
// drawn.
constexpr int kRows = 10;
// Matches the eight lines the ad package keeps; since the oldest comes first, a smaller number
// here would hide the newest.
constexpr int kDebugRows = 8;
constexpr float kBannerWidth = 468, kBannerHeight = 72;  // canvas units: the classic full banner
const Color kPanel{0.07f, 0.09f, 0.12f, 0.97f};
const Color kCard{0.16f, 0.19f, 0.24f, 1};
const Color kAccent{0.96f, 0.64f, 0.23f, 1};
const Color kTextColor{1, 1, 1, 1};
const Color kMuted{0.62f, 0.67f, 0.73f, 1};

// get() gives null before the first build or once the object is gone, and Overlay then builds a
// new one.
engine::Handle<SceneObject> g_overlay;

// Callers fill this by position, so the field order matters; a left-out pivot is the centre. Where
// the anchors span a range, size is added to that span: a width of -40 on full-width anchors makes
// a widget 40 units narrower than its parent.
struct Place {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pos{0}, size{100, 100}, pivot{0.5f, 0.5f};
};

SceneObject* Node(SceneObject* parent, const std::string& name, const Place& p) {
  auto& e = engine::Engine::Current();
  SceneObject* o = e.CreateObject(name, &parent->transform());
  auto* r = o->AddComponent<engine::UiRect>();
  r->anchorMin = p.anchorMin;
  r->anchorMax = p.anchorMax;
  r->anchoredPosition = p.pos;
  r->size = p.size;
  r->pivot = p.pivot;
  return o;
}

SceneObject* Box(SceneObject* parent, const std::string& name, const Place& p, Color c, float radius = 0) {
  SceneObject* o = Node(parent, name, p);
  auto* img = o->AddComponent<engine::Image>();
  img->color = c;
  img->cornerRadius = radius;
  return o;
}

SceneObject* Label(SceneObject* parent, const std::string& name, const Place& p, const std::string& text, float size,
                   Color c = kTextColor, bool bold = false, engine::TextAlign align = engine::TextAlign::Center) {
  SceneObject* o = Node(parent, name, p);
  auto* t = o->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = c;
  t->bold = bold;
  t->align = align;
  t->verticalAlign = engine::TextVAlign::Middle;
  return o;
}

// Anchors on opposite corners with no extra size make the widget cover its parent.
Place Full() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }

// A box with a click listener and a label covering it. The listeners passed in here fetch the
// package singleton when clicked, so they hold no pointers.
SceneObject* ButtonNode(SceneObject* parent, const std::string& name, const Place& p, const std::string& text, Color c,
                        std::function<void()> onClick) {
  SceneObject* o = Box(parent, name, p, c, 14);
  o->AddComponent<engine::Button>()->AddListener(std::move(onClick));
  Label(o, "Label", Full(), text, 28, kTextColor, true);
  return o;
}

// Starts hidden at the top; OnUpdate moves it to the position and width the caller asked for and
// fills in the empty texts.
void BuildBanner(SceneObject* root) {
  SceneObject* b = Box(root, "Banner", {{0.5f, 1}, {0.5f, 1}, {0, 0}, {kBannerWidth, kBannerHeight}, {0.5f, 1}},
                       {0.11f, 0.37f, 0.62f, 1}, 6);
  SceneObject* tag = Box(b, "Tag", {{0, 1}, {0, 1}, {6, -6}, {40, 24}, {0, 1}}, kAccent, 4);
  Label(tag, "Text", Full(), "Ad", 16, {0, 0, 0, 1}, true);
  Label(b, "Text", {{0, 0.5f}, {1, 1}, {0, -2}, {-60, 0}}, "", 24, kTextColor, true);
  Label(b, "Body", {{0, 0}, {1, 0.5f}, {0, 3}, {-50, 0}}, "", 15, {0.85f, 0.9f, 1, 1});
  b->SetActive(false);
}

void BuildInterstitial(SceneObject* root) {
  SceneObject* p = Box(root, "Interstitial", Full(), {0, 0, 0, 0.92f});
  SceneObject* card = Box(p, "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, 460}}, kCard, 24);
  Label(card, "Network", {{0.5f, 1}, {0.5f, 1}, {0, -40}, {760, 40}}, "", 24, kMuted);
  Label(card, "Headline", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 70}, {760, 80}}, "", 52, kAccent, true);
  Label(card, "Body", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {760, 60}}, "", 30);
  Label(card, "Install", {{0.5f, 0}, {0.5f, 0}, {0, 60}, {320, 60}}, "House ad", 22, kMuted);
  ButtonNode(p, "Close", {{1, 1}, {1, 1}, {-24, -24}, {150, 64}, {1, 1}}, "Close", {0.35f, 0.38f, 0.42f, 1},
             [] { AdMediation::Instance().CloseInterstitial(); });
  p->SetActive(false);
}

void BuildRewarded(SceneObject* root) {
  SceneObject* p = Box(root, "Rewarded", Full(), {0, 0, 0, 0.94f});
  Label(p, "Network", {{0.5f, 1}, {0.5f, 1}, {0, -60}, {900, 40}}, "", 24, kMuted);
  Label(p, "Headline", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {1000, 80}}, "Watch to the end for +100", 50, kAccent,
        true);
  SceneObject* bar = Box(p, "Bar", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {720, 28}}, {0.25f, 0.27f, 0.3f, 1}, 10);
  // Both horizontal anchors start at 0, so the bar is empty; OnUpdate moves the right anchor to
  // the progress, and 0.25 fills a quarter of the bar.
  Box(bar, "Fill", {{0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f}}, kAccent, 10);
  Label(p, "Time", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -70}, {720, 40}}, "", 28);
  ButtonNode(p, "Close", {{1, 1}, {1, 1}, {-24, -24}, {150, 64}, {1, 1}}, "Close", {0.35f, 0.38f, 0.42f, 1},
             [] { AdMediation::Instance().CloseRewarded(); });
  p->SetActive(false);
}

// Builds a title, a fixed set of hidden rows and a Close button; both list screens use it. The row
// names must stay Row0, Row1 and so on, because SyncList finds them by name.
SceneObject* BuildList(SceneObject* root, const std::string& name, const std::string& title) {
  SceneObject* p = Box(root, name, Full(), kPanel);
  Label(p, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -50}, {900, 60}}, title, 44, kAccent, true);
  for (int i = 0; i < kRows; ++i) {
    // Rows step down by 50 with a height of 44, which leaves 6 between them: row 3 sits at -130 -
    // 150 = -280.
    SceneObject* row = Box(p, "Row" + std::to_string(i),
                           {{0.5f, 1}, {0.5f, 1}, {0, -130.0f - 50.0f * float(i)}, {900, 44}},
                           i % 2 ? kCard : Color{0.12f, 0.14f, 0.18f, 1}, 8);
    // Must stay the row's first child, because SyncList writes to child(0).
    Label(row, "Text", {{0, 0}, {1, 1}, {20, 0}, {-40, 0}}, "", 26, kTextColor, false, engine::TextAlign::Left);
    row->SetActive(false);
  }
  ButtonNode(p, "Close", {{0.5f, 0}, {0.5f, 0}, {0, 40}, {220, 64}, {0.5f, 0}}, "Close", {0.35f, 0.38f, 0.42f, 1},
             [] { GameServices::Instance().CloseScreen(); });
  p->SetActive(false);
  return p;
}

// The three buttons pass the choice to RatingPrompt and do not hide the dialog themselves;
// OnUpdate does that from visible().
void BuildRating(SceneObject* root) {
  SceneObject* p = Box(root, "Rating", Full(), {0, 0, 0, 0.6f});
  SceneObject* card = Box(p, "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 360}}, kCard, 24);
  Label(card, "Question", {{0.5f, 1}, {0.5f, 1}, {0, -70}, {700, 60}}, "Enjoying Offroad Missions?", 40, kTextColor,
        true);
  Label(card, "Hint", {{0.5f, 1}, {0.5f, 1}, {0, -130}, {700, 40}}, "Tell other drivers with a rating.", 28, kMuted);
  ButtonNode(card, "Rate", {{0.5f, 0}, {0.5f, 0}, {-230, 50}, {200, 70}, {0.5f, 0}}, "Rate", kAccent,
             [] { RatingPrompt::Instance().Rate(); });
  ButtonNode(card, "Later", {{0.5f, 0}, {0.5f, 0}, {0, 50}, {200, 70}, {0.5f, 0}}, "Later", {0.35f, 0.38f, 0.42f, 1},
             [] { RatingPrompt::Instance().Later(); });
  ButtonNode(card, "NoThanks", {{0.5f, 0}, {0.5f, 0}, {230, 50}, {200, 70}, {0.5f, 0}}, "No thanks",
             {0.35f, 0.38f, 0.42f, 1}, [] { RatingPrompt::Instance().NoThanks(); });
  p->SetActive(false);
}

void BuildToastAndLog(SceneObject* root) {
  SceneObject* t = Box(root, "Toast", {{0.5f, 0}, {0.5f, 0}, {0, 130}, {900, 60}, {0.5f, 0}}, {0.1f, 0.1f, 0.1f, 0.9f},
                       16);
  // The toast lies over the running game, so its box lets pointer input through.
  t->GetComponent<engine::Image>()->blocksPointer = false;
  Label(t, "Text", Full(), "", 26);
  t->SetActive(false);
  SceneObject* log = Node(root, "DebugLog", {{0, 0}, {0, 0}, {10, 10}, {620, 24.0f * kDebugRows}, {0, 0}});
  for (int i = 0; i < kDebugRows; ++i)
    Label(log, "Line" + std::to_string(i), {{0, 1}, {1, 1}, {0, -24.0f * float(i)}, {0, 24}, {0.5f, 1}}, "", 18,
          {0.6f, 1, 0.6f, 1}, false, engine::TextAlign::Left);
  log->SetActive(false);
}

// House-ad content per network: the maker's own games.
struct HouseAd {
  const char* headline;
  const char* body;
};
// The ad is picked by a hash of the name, so a network shows the same one each time, in a banner
// as in an interstitial. For "ab", 97 * 31 + 98 = 3105, and 3105 % 3 = 0 picks the first entry. An
// empty name also gives the first.
HouseAd HouseAdFor(const std::string& network) {
  static const HouseAd ads[] = {{"OFFROAD TRUCKS", "Haul heavy loads over the mountain pass."},
                                {"RALLY STAGES", "Gravel, jumps and a stopwatch. Can you beat it?"},
                                {"DESERT RUN", "Three new dunes to conquer this week."}};
  size_t h = 0;
  for (char c : network) h = h * 31 + uint8_t(c);
  return ads[h % (sizeof ads / sizeof ads[0])];
}

// Takes null, so the result of OverlayChild can be passed straight in.
void SetText(SceneObject* o, const std::string& text) {
  if (!o) return;
  if (auto* t = o->GetComponent<engine::Text>()) t->text = text;
}

void Show(SceneObject* o, bool on) {
  if (o && o->activeSelf() != on) o->SetActive(on);
}

// Shows one row per text and hides the rest, so rows from a longer earlier list vanish. The panel
// must be a direct child of the overlay, because the path starts with its name.
void SyncList(SceneObject* p, const std::vector<std::string>& rows) {
  for (int i = 0; i < kRows; ++i) {
    SceneObject* row = OverlayChild(p->name + "/Row" + std::to_string(i));
    bool on = size_t(i) < rows.size();
    Show(row, on);
    if (on && row) SetText(row->child(0), rows[size_t(i)]);
  }
}

}  // namespace

SceneObject* Overlay() {
  if (SceneObject* o = g_overlay.get()) return o;
  // Without an engine nothing is built and the caller gets null; a later call tries again.
  if (!engine::Engine::HasCurrent()) return nullptr;
  auto& e = engine::Engine::Current();
  SceneObject* root = e.CreateObject("Services");
  e.MarkPersistent(*root);
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortOrder = 1000;
  BuildBanner(root);
  BuildInterstitial(root);
  BuildRewarded(root);
  BuildList(root, "Achievements", "Achievements");
  BuildList(root, "Leaderboard", "Leaderboard");
  BuildRating(root);
  BuildToastAndLog(root);
  // Added once the widgets are in place, since its OnUpdate looks them up by name.
  root->AddComponent<ServiceOverlay>();
  g_overlay = root;
  return root;
}

// Walks down one name per path part and takes the first child that matches. "Banner/Text" looks
// for Banner under the root, then for Text under Banner; a part without a match gives null. It
// reads g_overlay directly and so does not build the overlay.
SceneObject* OverlayChild(const std::string& path) {
  SceneObject* o = g_overlay.get();
  size_t start = 0;
  while (o && start <= path.size()) {
    size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    SceneObject* next = nullptr;
    for (size_t i = 0; i < o->childCount(); ++i)
      if (o->child(i)->name == part) {
        next = o->child(i);
        break;
      }
    o = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return o;
}

void ServiceOverlay::Reflect(engine::TypeBuilder<ServiceOverlay>&) {}

void ServiceOverlay::OnUpdate() {
  // Callbacks queued in earlier frames first; what the ticks queue waits for the next frame.
  DeliverCallbacks();
  auto& ads = AdMediation::Instance();
  // The ads tick before their state is mirrored, so a video that ends now is hidden in this same
  // frame.
  ads.Tick(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
  auto& notes = LocalNotifications::Instance();
  notes.Tick();
  // Real time, so a toast also goes away while the game is paused.
  notes.TickToast(engine::Time::unscaledDeltaTime());

  // Banner: a strip at the top, or a full-width smart banner at the bottom.
  SceneObject* banner = OverlayChild("Banner");
  Show(banner, !ads.bannerOnScreen().empty());
  if (banner && !ads.bannerOnScreen().empty()) {
    auto* r = banner->GetComponent<engine::UiRect>();
    bool bottom = ads.bannerPosition() == BannerPosition::Bottom;
    bool smart = ads.bannerType() == BannerType::SmartBanner;
    // The same y serves the anchors and the pivot, so the strip sits flush with its edge: 0 is the
    // bottom, 1 the top.
    float y = bottom ? 0.0f : 1.0f;
    r->anchorMin = {smart ? 0.0f : 0.5f, y};
    r->anchorMax = {smart ? 1.0f : 0.5f, y};
    r->pivot = {0.5f, y};
    // A smart banner takes its width from the anchors, so its own width is 0.
    r->size = {smart ? 0.0f : kBannerWidth, kBannerHeight};
    HouseAd h = HouseAdFor(ads.bannerOnScreen());
    SetText(OverlayChild("Banner/Text"), h.headline);
    SetText(OverlayChild("Banner/Body"), h.body + std::string("  (") + ads.bannerOnScreen() + ")");
  }

  SceneObject* inter = OverlayChild("Interstitial");
  Show(inter, !ads.interstitialOnScreen().empty());
  if (!ads.interstitialOnScreen().empty()) {
    HouseAd h = HouseAdFor(ads.interstitialOnScreen());
    SetText(OverlayChild("Interstitial/Card/Network"), "Ad by " + ads.interstitialOnScreen());
    SetText(OverlayChild("Interstitial/Card/Headline"), h.headline);
    SetText(OverlayChild("Interstitial/Card/Body"), h.body);
  }

  SceneObject* rew = OverlayChild("Rewarded");
  Show(rew, !ads.rewardedOnScreen().empty());
  if (!ads.rewardedOnScreen().empty()) {
    float p = ads.rewardedProgress();
    SetText(OverlayChild("Rewarded/Network"), "Rewarded video by " + ads.rewardedOnScreen());
    if (SceneObject* fill = OverlayChild("Rewarded/Bar/Fill")) fill->GetComponent<engine::UiRect>()->anchorMax = {p, 1};
    // Rounds up, so the last fraction of a second still reads 1: with 5 s at progress 0.5, 2.5 +
    // 0.999 is cut to 3.
    int left = int(ads.settings().rewardedSeconds * (1 - p) + 0.999f);
    SetText(OverlayChild("Rewarded/Time"), "Reward in " + std::to_string(left) + " s");
  }

  // Game-service screens.
  auto& gs = GameServices::Instance();
  // Empty for no screen, "achievements", or "leaderboard:" plus a name; GameServices sets these
  // exact texts.
  const std::string& screen = gs.screenOnShow();
  SceneObject* ach = OverlayChild("Achievements");
  SceneObject* lb = OverlayChild("Leaderboard");
  Show(ach, screen == "achievements");
  Show(lb, screen.rfind("leaderboard:", 0) == 0);
  if (ach && screen == "achievements") {
    // The rows are rebuilt from the store each frame while the screen is open, so a new unlock
    // appears without reopening it.
    std::vector<std::string> rows;
    for (const auto& a : gs.Achievements())
      rows.push_back((a.unlocked ? "[unlocked " + DateText(a.unlockedAt) + "]  " : "[locked]  ") + a.title + " - " +
                     a.description);
    SyncList(ach, rows);
  }
  if (lb && screen.rfind("leaderboard:", 0) == 0) {
    // The prefix "leaderboard:" is 12 characters long; what follows is the name.
    std::string name = screen.substr(12);
    std::vector<std::string> rows;
    // Scores come best first, so the rank is the position, and equal scores get different ranks.
    int rank = 0;
    for (const auto& s : gs.Scores(name))
      rows.push_back("#" + std::to_string(++rank) + "   " + std::to_string(s.score) + "   " + DateText(s.postedAt));
    if (rows.empty()) rows.push_back("No scores posted on this device yet");
    // One panel serves all leaderboards, so its title is set to the one on show, or to its name
    // when it has no title.
    for (const auto& l : gs.Leaderboards())
      if (l.name == name) SetText(OverlayChild("Leaderboard/Title"), l.title.empty() ? l.name : l.title);
    SyncList(lb, rows);
  }

  // An ad or a game-service screen on show holds the prompt back as the game's dialogs do.
  RatingPrompt& rating = RatingPrompt::Instance();
  if (ads.interstitialOnScreen().empty() && ads.rewardedOnScreen().empty() && screen.empty()) rating.Tick();
  // Read after the rating tick, so a prompt opened there shows in this frame.
  Show(OverlayChild("Rating"), rating.visible());

  SceneObject* toast = OverlayChild("Toast");
  Show(toast, !notes.toast().empty());
  if (!notes.toast().empty()) SetText(OverlayChild("Toast/Text"), notes.toast());

  SceneObject* log = OverlayChild("DebugLog");
  Show(log, ads.debug() && !ads.debugLines().empty());
  if (ads.debug()) {
    const auto& lines = ads.debugLines();
    for (int i = 0; i < kDebugRows; ++i)
      SetText(OverlayChild("DebugLog/Line" + std::to_string(i)), size_t(i) < lines.size() ? lines[size_t(i)] : "");
  }
}

}  // namespace platform
