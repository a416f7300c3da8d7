// An ordered set of delegates of one signature. Subscribing an equal delegate
// twice has no effect; Fire calls each delegate once, in set order.
// Handlers must not subscribe or unsubscribe on the event being fired.
#pragma once

#include <algorithm>
#include <vector>

#include "base/Delegate.h"

template <typename... Args>
class Event {
 public:
  using Handler = Delegate<Args...>;

  void Subscribe(const Handler& handler) {
    auto it = std::lower_bound(handlers.begin(), handlers.end(), handler);
    if (it != handlers.end() && *it == handler) return;
    handlers.insert(it, handler);
  }

  void Unsubscribe(const Handler& handler) {
    auto it = std::lower_bound(handlers.begin(), handlers.end(), handler);
    if (it != handlers.end() && *it == handler) handlers.erase(it);
  }

  void Fire(Args... args) const {
    for (const Handler& handler : handlers) handler(args...);
  }

  bool IsEmpty() const { return handlers.empty(); }
  const Handler& First() const { return handlers.front(); }
  size_t Count() const { return handlers.size(); }

 private:
  std::vector<Handler> handlers;  // sorted
};
