#pragma once
// The game's raised events: a byte code and a key-value table, sent to every client in the room
// (the sender included) and handed to the callbacks registered for that code.
#include <cstdint>
#include <concepts>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "match/properties_keys.h"
#include "platform/core/multicast.h"
#include "platform/net/client.h"
#include "platform/net/callbacks.h"
#include "platform/net/message_record.h"
#include "platform/net/value.h"

// The master client removes a player from the room: the player leaves and remembers why. It names
// its target, so that a kick that reaches anyone else (a stale actor number, a wider send) is not
// taken for one's own.
struct zt_KickPlayerEvent {
  static constexpr std::string_view kName = "KickPlayer";
  static constexpr std::uint8_t kCode = PropertiesKeys::KickPlayerEvent;
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t target = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("target", &zt_KickPlayerEvent::target).Min(1)}; }
};

// Who sent an event, as the service stamped it.
struct zt_EventInfo {
  int senderActor = 0;
  bool senderWasMaster = false;
  double sentTime = 0.0;
};

class zt_NetworkFacade final : public platform::net::NetworkCallbacks {
 public:
  struct Handle {
    std::uint8_t code = 0;
    platform::Subscription subscription;
  };

  // The facade of the running device, attached to its client on first use; it lives as long as
  // the device, across scenes.
  static zt_NetworkFacade& Instance();

  // Raises the record's event for everyone in the room, the sender included. Waiting-room and
  // demolition events must arrive; they are sent reliably. The rest (chat, kill feed, kicks) keeps
  // the service's default delivery.
  template <platform::net::EventRecord R>
  static bool Send(const R& record) {
    return SendTable(R::kCode, platform::net::EncodeTable(record));
  }
  // The same, to one player alone.
  template <platform::net::EventRecord R>
  static bool SendTo(const R& record, int actorNumber) {
    return SendTable(R::kCode, platform::net::EncodeTable(record), actorNumber);
  }

  // The master client removes `player` from the room (event 101 to that player alone). False on
  // any other client, or for an absent player.
  static bool KickPlayer(const platform::net::Player& player);
  // This client was removed for its ping or for being idle; the lobby reads and clears them. They
  // last as long as the device.
  bool hasPingKick = false;
  bool hasAFKKick = false;
  void OnPingKick() { hasPingKick = true; }
  // Hands the record to this device's handlers alone, as if the local player had sent it (lines
  // that only this player should see).
  template <platform::net::EventRecord R>
  static void DeliverLocally(const R& record) {
    DeliverTable(R::kCode, platform::net::EncodeTable(record));
  }

  // The callback sees only well-formed events from a sender the record allows; the others are
  // refused with a log line naming the event and the sender.
  template <platform::net::EventRecord R, typename F>
    requires std::invocable<F&, const R&, const zt_EventInfo&>
  static Handle On(F callback) {
    static_assert(R::kSender != platform::net::Sender::ViewOwner, "an event has no object to own it");
    return AddRawCallback(R::kCode, [callback = std::move(callback)](const platform::net::EventData& event) mutable {
      std::string error;
      if (R::kSender == platform::net::Sender::MasterClient && !event.senderWasMaster) {
        error = std::string(platform::net::SenderRuleText(R::kSender)) + " may send it";
      } else if (!event.content.IsTable()) {
        error = "the payload is not a table";
      } else if (std::optional<R> record = platform::net::DecodeTable<R>(event.content.AsTable(), error)) {
        callback(*record, zt_EventInfo{event.senderActor, event.senderWasMaster, event.sentTime});
        return;
      }
      Refuse(R::kName, event.code, event.senderActor, error);
    });
  }
  static void RemoveCallback(const Handle& handle);
  // The warning for a refused event: "Refused <name> (event <code>) from actor <n>: <why>".
  static void Refuse(std::string_view name, std::uint8_t code, int senderActor, std::string_view why);

  void OnEvent(const platform::net::EventData& event) override;
  ~zt_NetworkFacade() override;

 private:
  static bool SendTable(std::uint8_t code, const platform::net::Table& data, int targetActor = 0);
  static void DeliverTable(std::uint8_t code, const platform::net::Table& data);
  static Handle AddRawCallback(std::uint8_t code, std::function<void(const platform::net::EventData&)> callback);
  void HandleKick(int target);

  platform::net::NetworkClient* client_ = nullptr;
  std::map<std::uint8_t, platform::Multicast<const platform::net::EventData&>> callbacks_;
};
