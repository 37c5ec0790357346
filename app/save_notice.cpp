/*
 * Shows save messages one at a time. Create builds a root canvas holding a hidden box with a text
 * inside, and OnUpdate moves messages from the preference store into a queue, then from the queue
 * to the text. OnUpdate finds the box and text as first children, so that nesting and order must
 * stay.
 */
#include "save_notice.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"

void SaveNotice::Reflect(engine::TypeBuilder<SaveNotice>& t) { t.field("secondsPerLine", &SaveNotice::secondsPerLine); }

void SaveNotice::Create() {
  // Keeps a second call from registering the type again; the objects are still built on every
  // call.
  static bool registered = false;
  if (!registered) engine::Registry::Add<SaveNotice>("SaveNotice");
  registered = true;
  auto& e = engine::Engine::Current();
  engine::SceneObject* root = e.CreateObject("SaveNotice");
  // Lets the strip survive scene changes, such as splash to menu.
  e.MarkPersistent(*root);
  root->AddComponent<engine::Canvas>()->sortOrder = 2000;  // above the service screens
  engine::SceneObject* box = e.CreateObject("Box", &root->transform());
  auto* r = box->AddComponent<engine::UiRect>();
  r->anchorMin = r->anchorMax = {0.5f, 0};
  r->pivot = {0.5f, 0};
  r->anchoredPosition = {0, 24};
  r->size = {1180, 84};
  auto* img = box->AddComponent<engine::Image>();
  img->color = {0.55f, 0.1f, 0.08f, 0.93f};
  img->cornerRadius = 12;
  img->blocksPointer = false;
  engine::SceneObject* label = e.CreateObject("Text", &box->transform());
  auto* lr = label->AddComponent<engine::UiRect>();
  lr->anchorMin = {0, 0};
  lr->anchorMax = {1, 1};
  lr->size = {-30, 0};
  auto* text = label->AddComponent<engine::Text>();
  text->fontSize = 22;
  text->color = {1, 1, 1, 1};
  text->align = engine::TextAlign::Center;
  text->verticalAlign = engine::TextVAlign::Middle;
  // Only the box is hidden. The component sits on the root, which stays active and keeps updating.
  box->SetActive(false);
  root->AddComponent<SaveNotice>();
}

void SaveNotice::OnUpdate() {
  // Drained every frame, even while a line is up, so later messages wait their turn.
  for (std::string& line : engine::Engine::Current().prefs().TakeNotices()) waiting_.push_back(std::move(line));
  engine::SceneObject* box = object().childCount() ? object().child(0) : nullptr;
  if (!box) return;
  if (shown_ >= 0) shown_ += engine::Time::unscaledDeltaTime();
  if (shown_ >= secondsPerLine || shown_ < 0) {
    // Back to idle first, so an empty queue leaves no line counted as showing.
    shown_ = -1;
    if (waiting_.empty()) {
      if (box->activeSelf()) box->SetActive(false);
      return;
    }
    // Long lines break after their first clause so they fit the strip.
    std::string line = waiting_.front();
    // Only lines over 90 characters with a "; " are split, at the first one.
    if (size_t cut = line.find("; "); line.size() > 90 && cut != std::string::npos) line.replace(cut, 2, ";\n");
    if (auto* t = box->child(0) ? box->child(0)->GetComponent<engine::Text>() : nullptr) t->text = line;
    waiting_.pop_front();
    shown_ = 0;
    box->SetActive(true);
  }
}
