#pragma once
// Stand-ins for a phone's advert kit and in-app store: what the game asks of them, answered on a
// later frame after a seeded latency, with seeded fill, load errors and purchase failures, so that
// every path of the game's advert and store code runs here as it does on a phone.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/device_service.h"
#include "platform/core/multicast.h"
#include "platform/core/random.h"

namespace platform {

class Device;

enum class AdvertKind { Interstitial, Rewarded };

// Why a load brought no advert, as an advert network answers: a code and its text. "No fill" is the
// network having no advert to give at the moment, an everyday answer; an internal error is the
// network's own passing trouble; any other code (a request the network refuses) is the game's fault.
struct AdvertLoadError {
  static constexpr int kInternalError = 0;
  static constexpr int kNoFill = 3;
  int code = kInternalError;
  std::string message;

  bool NoFill() const { return code == kNoFill; }
  bool NetworkTrouble() const { return code == kInternalError; }
};

// One loaded advert. Its events fire while it is shown, on the frames the kit decides.
class Advert {
 public:
  AdvertKind kind = AdvertKind::Interstitial;
  std::string unitId;
  std::string responseInfo;
  bool shown = false;
  bool destroyed = false;

  Multicast<> onOpened;
  Multicast<> onClosed;
  Multicast<const std::string&> onFailedToShow;
  Multicast<std::int64_t, const std::string&> onPaid;
  Multicast<> onImpression;
  Multicast<> onClicked;
};

struct AdvertKitOptions {
  std::uint64_t seed = 1;
  double fillRate = 0.85;     // a load that gets an advert
  double errorRate = 0.05;    // a load that fails with an error rather than "no fill"
  double latencySeconds = 0.4;
  double jitterSeconds = 0.4;
  double showSeconds = 5.0;   // how long an advert stays on screen before it closes
};

class AdvertKit : public DeviceService {
 public:
  using LoadDone = std::function<void(std::shared_ptr<Advert> advert, const AdvertLoadError& error)>;
  enum class Outcome { Fill, NoFill, Error };

  explicit AdvertKit(Device& device, AdvertKitOptions options = {});
  static AdvertKit& Current();
  static AdvertKit* Find(Device& device);

  void Initialize(std::function<void()> done);
  bool isInitialized() const { return initialized_; }
  // The advert, or none and the error, on a later frame.
  void Load(AdvertKind kind, const std::string& unitId, LoadDone done);
  bool CanShow(const Advert& advert) const { return !advert.shown && !advert.destroyed; }
  // Opens it; a rewarded advert pays and calls `earned` before it closes.
  void Show(const std::shared_ptr<Advert>& advert, std::function<void()> earned = {});
  void Destroy(Advert& advert) { advert.destroyed = true; }

  // Tests: what the next loads of a unit get, in order, before the seeded draw takes over.
  void Script(const std::string& unitId, std::vector<Outcome> outcomes);
  int LoadsOf(const std::string& unitId) const;
  int shows() const { return shows_; }

  void BeforeFrame() override;

 private:
  struct Pending {
    double due = 0.0;
    std::function<void()> run;
  };
  void After(double seconds, std::function<void()> run);
  Outcome Draw(const std::string& unitId);

  Device& device_;
  AdvertKitOptions options_;
  Random random_;
  bool initialized_ = false;
  std::vector<Pending> pending_;
  std::map<std::string, std::vector<Outcome>> scripted_;
  std::map<std::string, int> loads_;
  int shows_ = 0;
  int served_ = 0;
};

struct InAppStoreOptions {
  std::uint64_t seed = 1;
  double successRate = 0.9;
  double latencySeconds = 1.0;
};

class InAppStore : public DeviceService {
 public:
  using PurchaseDone = std::function<void(bool success, const std::string& error)>;

  explicit InAppStore(Device& device, InAppStoreOptions options = {});
  static InAppStore& Current();
  static InAppStore* Find(Device& device);

  // The player pays for the product (or does not) and the outcome arrives on a later frame.
  void Purchase(const std::string& productId, PurchaseDone done);
  // Tests: the outcomes of the next purchases, in order, before the seeded draw takes over.
  void Script(std::vector<bool> outcomes) { scripted_ = std::move(outcomes); }
  int purchases() const { return purchases_; }

  void BeforeFrame() override;

 private:
  struct Pending {
    double due = 0.0;
    bool success = false;
    PurchaseDone done;
  };
  Device& device_;
  InAppStoreOptions options_;
  Random random_;
  std::vector<bool> scripted_;
  std::vector<Pending> pending_;
  int purchases_ = 0;
};

}  // namespace platform
