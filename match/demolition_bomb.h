#pragma once
// The demolition bomb. Its state machine runs on every device from the bomb events (108), each
// checked against the bomb's current status and against who sent it: a pick-up only of a bomb that
// lies free, by a living attacker for itself (the first one the room delivers wins); a drop only of
// a carried bomb, by its carrier or by the master for a carrier who left; a plant only by the
// carrier; a defuse only of a ticking bomb, by a living defender, finished before zero. The master
// alone turns a detonation or a defuse into the round's result.
#include <optional>
#include <string>
#include <vector>

#include "match/color.h"
#include "match/network_facade.h"
#include "match/network_helper.h"
#include "match/round_messages.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/random.h"
#include "platform/input/key_code.h"

class zt_Demolition;

// The local character's weapons, held while it plants or defuses. The arsenal lives in a subsystem
// built on this one; whoever assembles the device binds it (device.Bind<zt_IWeaponBlock>).
class zt_IWeaponBlock {
 public:
  virtual ~zt_IWeaponBlock() = default;
  virtual void BlockAllWeapons() = 0;
  virtual void ReleaseWeapons(bool takeFirst) = 0;
};

// --- named sounds ---

struct zt_AudioBank {
  struct Entry {
    std::string Name;
    std::string Clip;
    float ClipLength = 1.0f;
    float Volume = 1.0f;
    bool SpacialAudio = true;
    bool Loop = false;
  };
  std::vector<Entry> entries;
};

// One pooled audio source and what it plays.
struct zt_AudioInstance {
  bool active = false;
  bool playing = false;
  std::string entry;   // the bank entry's name
  float volume = 1.0f;
  float spatialBlend = 0.0f;
  bool loop = false;
  double stopsAt = 0.0;  // engine time a non-looping sound ends
};

class zt_VirtualAudioController {
 public:
  zt_AudioBank audioBank;
  int numberOfAudioInstances = 10;
  std::vector<zt_AudioInstance> audioInstances;
  bool isInit = false;
  int currentInstance = 0;
  // Every clip started, in order (what a listener would have heard).
  std::vector<std::string> played;

  // The bank of the mode: the plant, its loop and the defuse.
  static zt_AudioBank DemolitionBank();
  void Initialized();
  // The instance playing the clip, or null when the bank has no entry of that name.
  zt_AudioInstance* PlayClip(const std::string& name);
  void StopClip(const std::string& name);
  // Ends the non-looping sounds whose clip is over.
  void Update(double now);
  bool IsPlaying(const std::string& name) const;

 private:
  double now_ = 0.0;
};

// --- the look trigger on the local player's camera ---

class zt_CameraRay {
 public:
  int CheckFrameRate = 5;
  float DistanceCheck = 2.0f;

  void AddTrigger(const std::string& objectName, std::function<void(bool)> callback, std::uint8_t id);
  void RemoveTrigger(const std::string& objectName, std::uint8_t id);
  bool Checking() const { return !ids_.empty(); }
  // One frame: every CheckFrameRate frames the ray from `eye` along `forward` is tested against the
  // named objects (`hit` says which one it meets first, if any).
  void Frame(const std::function<std::optional<std::string>(float distance)>& hit);

 private:
  std::vector<std::pair<std::string, std::function<void(bool)>>> triggers_;
  std::vector<std::uint8_t> ids_;
  int frame_ = 0;
  bool hitBefore_ = false;
};

// --- planted-bomb effects ---

struct zt_DemolitionBombEffects {
  float sequenceRate = 2.0f;
  float maxLightIntensity = 4.0f;
  bool enabled = false;
  float rate = 2.0f;
  float d = 0.0f;
  float lightIntensity = 0.0f;
  int beeps = 0;

  void Enable(bool on);
  // One frame of the blink while the bomb ticks.
  void Frame(float dt, float detonationTime, float detonationTotal);
};

// --- the bomb ---

class zt_DemolitionBomb : public platform::Component {
 public:
  static constexpr const char* kModelName = "BombModel";
  // How near the local character must come to take a free bomb.
  static constexpr float kPickUpRadius = 1.5f;

  BombStatus bombStatus = BombStatus::Initial;
  platform::Vec3 InitialPosition{0.f};
  platform::Vec3 InitialRotation{0.f};
  bool bombModelShown = true;
  zt_DemolitionBombEffects bombEffects;
  bool collidersEnabled = true;
  double plantedTime = 0.0;
  std::string plantedZone;
  bool visibleForLocal = false;
  int pickUpSounds = 0;
  // Counts every change of the bomb's state, so a player asks once for each bomb lying free.
  int transitions = 0;

  bool isAvailableToPlant() const { return bombStatus == BombStatus::Carried; }
  bool isAvailableToDefuse() const { return bombStatus == BombStatus::Actived; }

  void ResetToInit();
  // The bomb event handler: checks the event against the status and the sender, then applies it.
  void OnEventReceived(const zt_DMBombEvent& event, const zt_EventInfo& info);
  void SetColliderActive(bool active) { collidersEnabled = active; }
  void Place(const platform::Vec3& position, const platform::Quat& rotation);
  // Why the event may not change the bomb now; empty when it may.
  std::string Refusal(const zt_DMBombEvent& event, const zt_EventInfo& info) const;

  void PickUp(const zt_DMBombEvent& event);
  void Drop(const zt_DMBombEvent& event);
  void Plant(const zt_DMBombEvent& event);
  void Defuse();
};

// The draw of a random carrier among the living attackers; none when there is nobody to draw.
std::optional<int> zt_DrawCarrier(const std::vector<int>& livingAttackers, platform::Random& random);

class zt_DemolitionBombManager : public zt_NetworkHelper, public zt_ManagedUpdate {
 public:
  static zt_DemolitionBombManager* Instance();

  platform::Ref<zt_DemolitionBomb> Bomb;
  // The actor number of the carrier; -1 after a drop, 0 while nobody carries it.
  int carrierActorNumber = 0;
  // Seconds left before the detonation while the bomb ticks.
  float detonationTime = 0.0f;
  int explosionsSpawned = 0;
  std::vector<platform::Vec3> explosionPositions;
  bool planting = false;
  bool defusing = false;
  float progress = 0.0f;  // of the running plant or defuse, 0 .. 1
  zt_CameraRay cameraRay;

  bool isLocalPlayerTheCarrier() const;
  bool canLocalPlant() const;
  float getFinalCountPercentage() const;

  void InputControl();
  void PlantBomb();
  void CancelPlant(bool byDeath);
  void DefuseBomb();
  void CancelDefuse(bool byDeath);
  void StartDetonationCountDown(bool start);
  void StopAll();
  void OnSelectPlayerToCarrieBomb(const zt_DemolitionEvent& data);
  // The local player died: a carrier drops the bomb; any plant or defuse and the site and look
  // flags end with the life.
  void OnLocalDeath();
  void OnLocalPlant();
  void OnLocalDefuse();
  // Master client: a carrier who left the room leaves the bomb where it was last seen.
  void OnCarrierLeft(int actor);

  // Sends one bomb event of the current round.
  void Raise(zt_DMBombEvent event);

  void Awake() override;
  void OnUpdate() override;

 private:
  platform::GameObject* LocalCharacter() const;
  void LocalZones();
  void LocalPickUp();
  void LookAtBomb();
  void Countdown();
  void FollowCarrier();
  double Now() const;

  bool countdownRunning_ = false;
  bool exploded_ = false;
  bool resultRaised_ = false;
  int pickUpAskedAt_ = -1;
  platform::Vec3 lastCarrierPosition_{0.f};
};

// The first-person planting animation of maps that carry it: a bar filled while F is held inside
// a site. It sends nothing; the plant itself is the bomb manager's.
class zt_BombDetonator : public platform::Component {
 public:
  static constexpr platform::KeyCode kKey = platform::KeyCode::F;
  float PlantTime = 7.0f;
  bool isInZone = false;
  bool isPlanted = false;
  bool promptShown = false;
  bool progressShown = false;
  float bar = 0.0f;
  int animationPlays = 0;

  void EnterInZone(bool enter);
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool planting_ = false;
  platform::Subscription zone_, death_;
};
