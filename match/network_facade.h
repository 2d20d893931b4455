#pragma once
// The game's raised events: a byte code and a key-value table, sent to every client in the room
// (the sender included) and handed to the callbacks registered for that code.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/core/multicast.h"
#include "platform/net/client.h"
#include "platform/net/callbacks.h"
#include "platform/net/value.h"

class zt_NetworkFacade final : public platform::net::NetworkCallbacks {
 public:
  using Callback = std::function<void(const platform::net::Table& content)>;
  struct Handle {
    std::uint8_t code = 0;
    platform::Subscription subscription;
  };

  // The facade of the running device, attached to its client on first use; it lives as long as
  // the device, across scenes.
  static zt_NetworkFacade& Instance();

  // Waiting-room and demolition events must arrive; they are sent reliably. The rest (chat, kill
  // feed, kicks) keeps the service's default delivery.
  static bool SendDataOverNetwork(std::uint8_t code, const platform::net::Table& data);
  static Handle AddCallback(std::uint8_t code, Callback callback);
  static void RemoveCallback(const Handle& handle);
  // The kill feed takes every event 106; the callbacks never see it.
  static void SetKillFeedReceiver(std::function<void(const platform::net::Table&, int senderActor)> receiver);
  // Hands a kill feed entry to this device's receiver alone, as if it had arrived from the local
  // player (lines that only this player should see).
  static void DeliverKillFeedLocally(const platform::net::Table& data);

  void OnEvent(const platform::net::EventData& event) override;
  ~zt_NetworkFacade() override;

 private:
  void HandleKick(const platform::net::EventData& event);

  platform::net::NetworkClient* client_ = nullptr;
  std::map<std::uint8_t, platform::Multicast<const platform::net::Table&>> callbacks_;
  std::function<void(const platform::net::Table&, int)> killFeed_;
};
