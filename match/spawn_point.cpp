#include "match/spawn_point.h"

#include "match/game_manager.h"

void zt_SpawnPoint::OnEnable() {
  zt_NetworkHelper::OnEnable();
  // Registered once: a point switched off and on again must not weigh twice in the draw.
  if (registered_) return;
  if (auto* gm = zt_GameManager::Instance()) {
    gm->RegisterSpawnPoint(transform(), m_Team);
    registered_ = true;
  }
}

void zt_SpawnPoint::Start() { markerShown = false; }
