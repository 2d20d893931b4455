#pragma once
// The player's character: a networked object named after its owner's nickname, so that every client
// finds a player's character by name. Movement, health and guns join it with their own components.
#include "runtime/managed_behaviour.h"

class zt_PlayerCharacter : public zt_ManagedBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool announced_ = false;
};
