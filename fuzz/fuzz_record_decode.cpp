// Arbitrary bytes decoded as every declared message: the value decoder and each record's checked
// decoding must refuse or accept without reading out of bounds or overflowing, and a record that
// is accepted must encode back to a message that decodes to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "bots/bot_messages.h"
#include "combat/pick_up_messages.h"
#include "movement/chat_room.h"
#include "combat/player_messages.h"
#include "economy/customizer_messages.h"
#include "lobby/lobby_messages.h"
#include "match/kill_feed_message.h"
#include "match/match_messages.h"
#include "match/round_messages.h"
#include "match/objective_messages.h"
#include "match/network_facade.h"
#include "platform/net/codec.h"
#include "platform/net/message_record.h"

namespace {

using platform::net::Value;

// Puts one decoded message through decode, encode and decode again as record R, and aborts when
// the second decode is refused or yields other fields. A refusal at the first decode is a normal
// outcome and returns quietly, so only a message that R has accepted can fail the run.
template <typename R>
void Check(const Value& message) {
  std::string error;
  // The form a record travels in is fixed at compile time: event records are tables, the others
  // argument lists. The shape test in each branch must come before AsTable or AsList, because
  // fuzzed bytes can decode to a value of another kind.
  if constexpr (platform::net::EventRecord<R>) {
    if (!message.IsTable()) return;
    const auto record = platform::net::DecodeTable<R>(message.AsTable(), error);
    if (!record) return;
    const auto again = platform::net::DecodeTable<R>(platform::net::EncodeTable(*record), error);
    // The test order matters: the second record may be dereferenced only once it is known to
    // exist. The comparison is between records and not with the incoming message, so an encoding
    // that differs from the input is accepted as long as the fields survive.
    if (!again || !platform::net::SameFields(*record, *again)) {
      std::fprintf(stderr, "%s changed on a round trip of %s: %s\n", std::string(R::kName).c_str(), message.ToString().c_str(), error.c_str());
      std::abort();
    }
  } else {
    if (!message.IsList()) return;
    const auto record = platform::net::DecodeArgs<R>(message.AsList(), error);
    if (!record) return;
    const auto again = platform::net::DecodeArgs<R>(platform::net::EncodeArgs(*record), error);
    if (!again || !platform::net::SameFields(*record, *again)) {
      std::fprintf(stderr, "%s changed on a round trip of %s: %s\n", std::string(R::kName).c_str(), message.ToString().c_str(), error.c_str());
      std::abort();
    }
  }
}

// Folds over the comma operator, so the checks run one after another in the order of the type
// list, each on the same unchanged message.
template <typename... R>
void CheckAll(const Value& message) {
  (Check<R>(message), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Value message;
  // Bytes that are not a wire value end the run here; the error text is not asked for, since a
  // refusal is an expected result.
  if (!platform::net::TryDecode(std::span<const std::uint8_t>(data, size), message, nullptr)) return 0;
  // A message carries no type choice here: the same value is offered to each listed record,
  // whichever it was meant for. A record type that is missing from this list is not exercised by
  // this target.
  CheckAll<zt_MatchStateMessage, zt_SyncGameMessage, zt_CountDownMessage, zt_StartTimeMessage, zt_KillFeedEvent, zt_SyncDamageMessage,
           zt_PickUpHealthMessage, zt_SyncHealthMessage, zt_SpawnProtectionMessage, zt_FireSyncMessage, zt_FireGrenadeMessage,
           zt_SyncOffAmmoGrenadeMessage, zt_WeaponBlockedMessage, zt_KickPlayerEvent, zt_BotDamageMessage, zt_BotHealthMessage,
           zt_BotDestroyMessage, zt_BotStatMessage, zt_AllBotsStatsMessage, zt_BotWeaponMessage, zt_BotFireMessage, zt_BotGrenadeMessage,
           zt_BotReloadMessage, zt_BotTargetMessage, zt_BotResetTargetMessage, zt_WaitingReadyEvent, zt_WaitingInitialSyncEvent,
           zt_WaitingChatEvent, zt_RequestKickMessage, zt_ReceiveVoteMessage, zt_EndVotationMessage,
           zt_SyncCustomizerMessage, zt_ElimStartRoundMessage, zt_ElimPlayerDeathMessage,
           zt_ElimFinishRoundMessage, zt_ElimSyncMessage, zt_DMStartRoundMessage, zt_DMPlayerDeathMessage, zt_DemolitionEvent, zt_DMBombEvent,
           zt_DMSyncMessage, zt_FlagStateMessage, zt_DropFlagMessage,
           zt_FlagSnapshotMessage, zt_ChangePointStateMessage, zt_PointStatusMessage, zt_SyncCoverPointMessage, zt_TrowGunMessage, zt_PickUpMessage,
           zt_DisableKitMessage, zt_DestroyKitMessage, zt_KitDeliveryMessage, zt_ChatMessage>(message);
  return 0;
}
