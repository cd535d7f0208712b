// One value behind its own mutex; the lock is held only to read, copy or replace it.
#pragma once
#include <mutex>
#include <utility>

namespace murvex {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Runs f with the value under the lock and returns what f returns.
  template <class F>
  auto with(F&& f) -> decltype(f(std::declval<T&>())) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace murvex
