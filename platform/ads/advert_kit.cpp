/*
 * Answers advert and purchase requests through queues of timed callbacks. A request settles its
 * outcome when it is made, from the script while that lasts and otherwise from the seeded
 * generator, and files an entry with a due time on the device's unscaled clock. BeforeFrame runs
 * the entries that have come due, so no load or purchase result arrives inside the call that asked
 * for it.
 */
#include "platform/ads/advert_kit.h"

#include <algorithm>

#include "platform/core/device.h"

namespace platform {

AdvertKit::AdvertKit(Device& device, AdvertKitOptions options)
    : device_(device), options_(options), random_(options.seed) {}

AdvertKit& AdvertKit::Current() {
  Device& device = Device::Current();
  // The first call installs a kit with default options; one installed earlier with its own seed is
  // kept.
  if (AdvertKit* kit = device.Find<AdvertKit>()) return *kit;
  return device.Install(std::make_unique<AdvertKit>(device));
}

AdvertKit* AdvertKit::Find(Device& device) { return device.Find<AdvertKit>(); }

void AdvertKit::After(double seconds, std::function<void()> run) {
  pending_.push_back(Pending{device_.time().unscaledTime + std::max(seconds, 0.0), std::move(run)});
}

void AdvertKit::Initialize(std::function<void()> done) {
  After(0.0, [this, done = std::move(done)] {
    initialized_ = true;
    if (done) done();
  });
}

// Scripted outcomes are used up front to back. After them the error draw comes first and fill is
// drawn from the rest: at the defaults 5% errors, 0.95 x 0.85 = 80.75% fills and 14.25% no fill.
AdvertKit::Outcome AdvertKit::Draw(const std::string& unitId) {
  auto it = scripted_.find(unitId);
  if (it != scripted_.end() && !it->second.empty()) {
    const Outcome next = it->second.front();
    it->second.erase(it->second.begin());
    return next;
  }
  if (random_.Chance(options_.errorRate)) return Outcome::Error;
  return random_.Chance(options_.fillRate) ? Outcome::Fill : Outcome::NoFill;
}

void AdvertKit::Load(AdvertKind kind, const std::string& unitId, LoadDone done) {
  ++loads_[unitId];
  // Outcome and latency are drawn now, not on delivery, so the seeded sequence follows the order
  // of the Load calls.
  const Outcome outcome = Draw(unitId);
  const double latency = options_.latencySeconds + random_.Unit() * options_.jitterSeconds;
  After(latency, [this, kind, unitId, outcome, done = std::move(done)] {
    if (outcome == Outcome::Error)
      return done(nullptr, AdvertLoadError{AdvertLoadError::kInternalError, "Internal error (code 0) for unit " + unitId});
    if (outcome == Outcome::NoFill) return done(nullptr, AdvertLoadError{AdvertLoadError::kNoFill, "No fill (code 3) for unit " + unitId});
    auto advert = std::make_shared<Advert>();
    advert->kind = kind;
    advert->unitId = unitId;
    advert->responseInfo = "{ unit: " + unitId + ", response: " + std::to_string(++served_) + " }";
    done(advert, AdvertLoadError{});
  });
}

void AdvertKit::Show(const std::shared_ptr<Advert>& advert, std::function<void()> earned) {
  if (!advert) return;
  if (!CanShow(*advert)) {
    advert->onFailedToShow.Fire(advert->destroyed ? "The advert was destroyed." : "The advert was already shown.");
    return;
  }
  // Set before anything is queued, so a second Show in the same frame is refused through
  // onFailedToShow.
  advert->shown = true;
  ++shows_;
  After(0.0, [advert, earned = std::move(earned)] {
    advert->onOpened.Fire();
    advert->onImpression.Fire();
    if (advert->kind == AdvertKind::Rewarded) {
      advert->onPaid.Fire(1200, "USD");
      if (earned) earned();
    }
  });
  // Queued after the opening, so even a zero showSeconds closes the advert last. Both callbacks
  // share ownership, so it outlives a caller that lets go of it.
  After(options_.showSeconds, [advert] { advert->onClosed.Fire(); });
}

void AdvertKit::Script(const std::string& unitId, std::vector<Outcome> outcomes) { scripted_[unitId] = std::move(outcomes); }

int AdvertKit::LoadsOf(const std::string& unitId) const {
  auto it = loads_.find(unitId);
  return it == loads_.end() ? 0 : it->second;
}

void AdvertKit::BeforeFrame() {
  const double now = device_.time().unscaledTime;
  // What a callback schedules waits for a later frame.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Runs in queue order, not by due time: entries due at 2.0 and 1.9, queued in that order, both
  // run at 2.1 with the 2.0 one first.
  for (auto& p : due) p.run();
}

InAppStore::InAppStore(Device& device, InAppStoreOptions options)
    : device_(device), options_(options), random_(options.seed) {}

InAppStore& InAppStore::Current() {
  Device& device = Device::Current();
  if (InAppStore* store = device.Find<InAppStore>()) return *store;
  return device.Install(std::make_unique<InAppStore>(device));
}

InAppStore* InAppStore::Find(Device& device) { return device.Find<InAppStore>(); }

void InAppStore::Purchase(const std::string& productId, PurchaseDone done) {
  ++purchases_;
  bool success = false;
  // A scripted result takes precedence, and the product ID has no bearing on either path.
  if (!scripted_.empty()) {
    success = scripted_.front();
    scripted_.erase(scripted_.begin());
  } else {
    success = random_.Chance(options_.successRate);
  }
  (void)productId;
  pending_.push_back(Pending{device_.time().unscaledTime + options_.latencySeconds, success, std::move(done)});
}

void InAppStore::BeforeFrame() {
  const double now = device_.time().unscaledTime;
  // Due entries are moved out before any callback runs, since done may call Purchase and grow
  // pending_.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) p.done(p.success, p.success ? std::string() : "The purchase was cancelled or declined.");
}

}  // namespace platform
