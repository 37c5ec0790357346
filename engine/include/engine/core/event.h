#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace engine {

/// A list of handlers called in the order they subscribed. Handlers may subscribe or
/// unsubscribe while the event is being raised; the change applies from the next raise.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  /// Returns a token for Unsubscribe.
  int Subscribe(Handler h) {
    handlers_.emplace_back(++next_, std::move(h));
    return next_;
  }
  void Unsubscribe(int token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == token) {
        handlers_.erase(it);
        return;
      }
  }
  void Raise(Args... args) const {
    auto copy = handlers_;
    for (auto& [token, h] : copy)
      if (h) h(args...);
  }
  size_t count() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int next_ = 0;
};

}  // namespace engine
