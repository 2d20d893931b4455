#pragma once
// A list of callbacks fired together, in subscription order. Firing works on a snapshot of the list,
// so a callback that subscribes or unsubscribes (itself or another) during the call changes only
// the next firing.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

struct Subscription {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

template <typename... Args>
class Multicast {
 public:
  using Callback = std::function<void(Args...)>;

  Subscription Add(Callback callback) {
    auto next = std::make_shared<List>(*list_);
    const Subscription s{nextId_++};
    next->push_back({s.id, std::move(callback)});
    list_ = std::move(next);
    return s;
  }
  // Removes that one subscription; unknown or already removed ones are ignored.
  bool Remove(Subscription s) {
    auto next = std::make_shared<List>(*list_);
    const auto before = next->size();
    std::erase_if(*next, [&](const Entry& e) { return e.id == s.id; });
    if (next->size() == before) return false;
    list_ = std::move(next);
    return true;
  }
  void Clear() { list_ = std::make_shared<List>(); }
  bool empty() const { return list_->empty(); }
  std::size_t size() const { return list_->size(); }

  template <typename... A>
  void Fire(A&&... args) const {
    if (list_->empty()) return;
    const std::shared_ptr<const List> snapshot = list_;
    for (const Entry& e : *snapshot) e.callback(args...);
  }

 private:
  struct Entry {
    std::uint64_t id;
    Callback callback;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  std::uint64_t nextId_ = 1;
};

}  // namespace platform
