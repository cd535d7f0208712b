// Managed state: values owned by the shell for the life of the application, one per type.
#pragma once
#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "common/result.hpp"

namespace murvex::shell {

class StateRegistry {
 public:
  // Registers the state of type T; a second registration of the same type is a fatal error.
  template <class T, class... Args>
  T& manage(Args&&... args) {
    auto value = std::make_shared<T>(std::forward<Args>(args)...);
    std::lock_guard lock(mutex_);
    auto [it, inserted] = states_.emplace(std::type_index(typeid(T)), value);
    if (!inserted) fatal(std::string("state registered twice: ") + typeid(T).name());
    return *value;
  }

  // The state of type T, or nullptr when it was never registered.
  template <class T>
  T* try_get() {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The state of type T; a state that was never registered is a fatal programming error.
  template <class T>
  T& get() {
    if (T* p = try_get<T>()) return *p;
    fatal(std::string("state not registered: ") + typeid(T).name());
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace murvex::shell
