#pragma once
// Where the arsenal's class loadouts come from. The local arsenal asks for them when it is
// created, before it equips its four places; whoever assembles the device binds the provider
// (the player's stored class choices). Without one, every class carries the arsenal's own default.
class zt_GunManager;

class zt_IClassLoadOuts {
 public:
  virtual ~zt_IClassLoadOuts() = default;
  // Fills `gm.ClassLoadOut` for every class and `gm.ChosenClass` with the class to play.
  virtual void SetUpClasses(zt_GunManager& gm) = 0;
};
