/*
 * Switches its object off when the room isn't ready or runs another mode.
 */
#include "match/game_mode_object.h"

#include "platform/core/game_object.h"

void zt_GameModeObject::Awake() {
  zt_NetworkHelper::Awake();
  if (!isRoomReady() || GetGameModeUpdated() != m_GameMode) gameObject().SetActive(false);
}
