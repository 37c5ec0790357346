/*
 * Covers the services that keep their state in the integer preferences store between runs: the
 * string and 64-bit helpers, local notifications and the rating prompt. A notification is stored
 * with its due time and delivered by the frame loop once the test clock reaches it. The rating
 * prompt counts launches, waits for other dialogs and remembers a final answer. Restarts are
 * played out with a second engine on the same file, or with Reset on the prompt.
 */
#include <cstdio>
#include <filesystem>

#include "engine/core/application.h"
#include "platform_fixture.h"

using platform::LocalNotifications;
using platform::Notification;
using platform::RatingPrompt;

namespace {
constexpr int64_t kNow = 1800000000;
// Global because RecordOpen is a plain function and has no object to write to; the test that uses
// it clears it first.
std::vector<std::string> g_opened;
void RecordOpen(const std::string& address) { g_opened.push_back(address); }

// The body holds characters of several bytes in UTF-8, so the store and the toast get more than
// plain ASCII.
Notification Note(int64_t delay) {
  Notification n;
  n.title = "Offroad Missions";
  n.body = "New missions are waiting — ünïcode too";
  n.delaySeconds = delay;
  n.smallIcon = "icon_0";
  n.largeIcon = "icon_1";
  n.customData = "opened_from_notification";
  return n;
}
}  // namespace

TEST(ServiceStrings, StringsAndWideNumbersRoundTripThroughTheIntegerStore) {
  engine::Engine e;
  engine::ScopedPrefs p("t.");
  // Lengths 0, 1, 4 and 5 lie around the four bytes of a 32-bit integer. The last string begins
  // with a zero byte, which is lost if the length is taken from a terminator.
  for (const std::string& s :
       std::vector<std::string>{"", "a", "abcd", "abcde", "Ünïcödé ✓ text", std::string(1, '\0') + "x"}) {
    platform::StoreString(p, "s", s);
    EXPECT_EQ(platform::LoadString(p, "s"), s);
  }
  // Nineteen characters are overwritten by two. The leftover pieces of the longer text must go, or
  // they would stay in the store for good.
  platform::StoreString(p, "s", "a long string first");
  platform::StoreString(p, "s", "ab");
  EXPECT_EQ(platform::LoadString(p, "s"), "ab");
  EXPECT_FALSE(engine::Prefs::HasKey("t.s.3")) << "old chunks removed";
  // -1 and the two limits catch a wrong sign when the halves are joined; 4500000000 needs more
  // than 32 bits.
  for (int64_t v : {int64_t(0), int64_t(-1), INT64_MAX, INT64_MIN, int64_t(4500000000LL)}) {
    platform::StoreInt64(p, "n", v);
    EXPECT_EQ(platform::LoadInt64(p, "n"), v);
  }
}

std::vector<std::string> g_desktopNotes;

TEST_F(PlatformFixture, NotificationIsShownWhenDueAsToastAndLogLine) {
  engine::Application::SetNotifyRecorder([](const std::string& t, const std::string&) { g_desktopNotes.push_back(t); });
  auto& notes = LocalNotifications::Instance();
  platform::SetNowForTests(kNow);
  notes.Initialize(true);
  notes.Schedule(Note(90));
  ASSERT_EQ(notes.Pending().size(), 1u);
  EXPECT_EQ(notes.Pending()[0].dueAt, kNow + 90);
  EXPECT_EQ(notes.Pending()[0].body, Note(0).body);
  EXPECT_TRUE(engine::Prefs::HasKey("notify.count"));

  // One second early nothing may go out; at exactly kNow + 90 it is due, so the limit is
  // inclusive.
  platform::SetNowForTests(kNow + 89);
  Frames(2);
  EXPECT_EQ(notes.delivered(), 0);
  platform::SetNowForTests(kNow + 90);
  Frames(2);
  EXPECT_EQ(notes.delivered(), 1);
  engine::Application::SetNotifyRecorder(nullptr);
  EXPECT_EQ(g_desktopNotes, std::vector<std::string>{"Offroad Missions"});  // and on the desktop
  EXPECT_TRUE(notes.Pending().empty());
  EXPECT_TRUE(Active("Toast"));
  EXPECT_NE(engine::Log::TakeCaptured().find("Notification: Offroad Missions: New missions"), std::string::npos);
  Seconds(LocalNotifications::kToastSeconds + 0.1f);
  EXPECT_FALSE(Active("Toast"));
}

TEST(LocalNotificationsStore, APendingNotificationSurvivesARestartAndTheNextInitialiseCancelsIt) {
  const std::string path = std::string(OFFROAD_BINARY_DIR) + "/notify_restart_test.db";
  // A file left by an interrupted run would bring its own pending notification, so it is removed
  // first.
  std::filesystem::remove(path);
  platform::SetNowForTests(kNow);
  {
    // The block ends the first run: its engine is destroyed before the second one opens the same
    // file.
    engine::Engine run;
    run.OpenPrefs(path);
    LocalNotifications::Instance().Initialize(true);
    LocalNotifications::Instance().Schedule(Note(3600));
  }

  engine::Engine next;  // the next run
  next.OpenPrefs(path);
  auto pending = LocalNotifications::Instance().Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].customData, "opened_from_notification");
  EXPECT_EQ(pending[0].largeIcon, "icon_1");
  // The flag decides: false keeps what is pending, true cancels it.
  LocalNotifications::Instance().Initialize(false);
  EXPECT_EQ(LocalNotifications::Instance().Pending().size(), 1u);
  LocalNotifications::Instance().Initialize(true);
  EXPECT_TRUE(LocalNotifications::Instance().Pending().empty());
  std::filesystem::remove(path);
  platform::SetNowForTests(0);
}

TEST_F(PlatformFixture, RatingPromptFollowsItsOwnConditions) {
  struct Case {
    int launchesBefore, eventsBefore, never;
    // The current launch is counted before the test, so 2 before makes this the third and the
    // prompt shows. With 1 before, even five events do not make up for the missing launch, and
    // never wins over any number of launches.
    bool shown;
  } cases[] = {{0, 0, 0, false}, {1, 5, 0, false}, {2, 0, 0, true}, {9, 0, 1, false}};
  engine::ScopedPrefs rate("rate.");
  for (const Case& c : cases) {
    // Reset stands for a new run; without it the launch would not be counted again for the next
    // case.
    RatingPrompt::Instance().Reset();
    rate.SetInt("launches", c.launchesBefore);
    rate.SetInt("events", c.eventsBefore);
    rate.SetInt("never", c.never);
    RatingPrompt::Instance().ShowPrompt();
    EXPECT_EQ(RatingPrompt::Instance().visible(), c.shown) << c.launchesBefore << " launches before";
    EXPECT_EQ(RatingPrompt::Instance().launches(), c.launchesBefore + 1);
    RatingPrompt::Instance().ShowPrompt();  // the same run: counted once
    EXPECT_EQ(RatingPrompt::Instance().launches(), c.launchesBefore + 1);
  }
}

TEST_F(PlatformFixture, RatingPromptWaitsUntilNoOtherDialogIsOpen) {
  engine::ScopedPrefs rate("rate.");
  auto& rp = RatingPrompt::Instance();
  rate.SetInt("launches", 5);
  bool dialogOpen = true;
  // The blocker refers to a local variable, so it has to be removed before the test returns.
  rp.SetBlocker([&] { return dialogOpen; });
  rp.ShowPrompt();
  Frames(3);
  EXPECT_TRUE(rp.pending());
  EXPECT_FALSE(Active("Rating")) << "held back while the game's dialog is open";
  // No second ShowPrompt is needed: the pending request is picked up by the frames that follow.
  dialogOpen = false;
  Frames(2);
  EXPECT_FALSE(rp.pending());
  EXPECT_TRUE(Active("Rating"));
  rp.Later();
  rp.SetBlocker(nullptr);
}

TEST_F(PlatformFixture, RatingDialogButtons) {
  engine::Application::SetOpenRecorder(&RecordOpen);
  g_opened.clear();
  engine::ScopedPrefs rate("rate.");
  auto& rp = RatingPrompt::Instance();

  rate.SetInt("launches", 5);
  rp.ShowPrompt();
  Frames(1);
  ASSERT_TRUE(Active("Rating"));
  ASSERT_TRUE(Click("Rating/Card/Later"));
  Frames(1);
  EXPECT_FALSE(Active("Rating"));
  rp.ShowPrompt();
  EXPECT_FALSE(rp.visible()) << "once per run";
  rp.Reset();
  rp.ShowPrompt();
  EXPECT_TRUE(rp.visible()) << "'later' asks again next run";

  Frames(1);
  ASSERT_TRUE(Click("Rating/Card/Rate"));
  EXPECT_EQ(g_opened, std::vector<std::string>{"market://details?id=com.offroadmissions.game"});
  rp.Reset();
  rp.ShowPrompt();
  EXPECT_FALSE(rp.visible()) << "never again after rating";

  // Rating has set the never mark, so it is cleared here to let the prompt appear once more for
  // the last button.
  rate.SetInt("never", 0);
  rp.Reset();
  rp.ShowPrompt();
  Frames(1);
  ASSERT_TRUE(Click("Rating/Card/NoThanks"));
  rp.Reset();
  rp.ShowPrompt();
  EXPECT_FALSE(rp.visible()) << "never again after no thanks";
  // Still the one address from the Rate button: declining opens nothing.
  EXPECT_EQ(g_opened.size(), 1u);
  engine::Application::SetOpenRecorder(nullptr);
}
