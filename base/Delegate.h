// A callable pair {object, invoker}. Member handlers pass the receiving
// instance as object; free functions pass the function itself. Delegates are
// compared and ordered by object identity, then by invoker identity, so an
// Event can keep them in a set without allocating per call.
#pragma once

#include <functional>

template <typename... Args>
struct Delegate {
  using Invoker = void (*)(void* object, Args... args);

  void* object = nullptr;
  Invoker invoker = nullptr;

  void operator()(Args... args) const { invoker(object, args...); }

  // Binds a member function of T; the invoker is a per-member thunk.
  template <typename T, void (T::*Method)(Args...)>
  static Delegate FromMember(T* instance) {
    return {instance, [](void* o, Args... a) { (static_cast<T*>(o)->*Method)(a...); }};
  }

  // Binds a free function; the function pointer itself is the object.
  template <void (*Function)(Args...)>
  static Delegate FromFunction() {
    return {reinterpret_cast<void*>(Function), [](void*, Args... a) { Function(a...); }};
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.object == b.object && a.invoker == b.invoker;
  }
  friend bool operator<(const Delegate& a, const Delegate& b) {
    if (a.object != b.object) return std::less<void*>()(a.object, b.object);
    return std::less<void*>()(reinterpret_cast<void*>(a.invoker), reinterpret_cast<void*>(b.invoker));
  }
};
