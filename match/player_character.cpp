/*
 * Names a networked character after its owner, and reports another player's character to
 * zt_EventHandler when it starts and again when it is destroyed.
 */
#include "match/player_character.h"

#include "platform/core/game_object.h"
#include "runtime/event_handler.h"

void zt_PlayerCharacter::Awake() {
  zt_ManagedBehaviour::Awake();
  if (platform::NetworkView* view = networkView())
    if (const auto owner = view->Owner()) gameObject().SetName(owner.NickName());
}

void zt_PlayerCharacter::Start() {
  // The local character is the controller's own; other players' characters join its registry.
  platform::NetworkView* view = networkView();
  if (!view || view->isMine()) return;
  announced_ = true;
  zt_EventHandler::OnRemoteActorChange(&transform(), true, true);
}

void zt_PlayerCharacter::OnDestroy() {
  zt_ManagedBehaviour::OnDestroy();
  // A character that never got through Start as a remote one was not announced, so nothing is
  // withdrawn for it.
  if (announced_) zt_EventHandler::OnRemoteActorChange(&transform(), false, true);
}
