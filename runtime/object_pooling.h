#pragma once
// Named rings of pre-made copies of a template (bullets, decals, blood): each request hands out the
// ring's next copy, moved and activated, even if it is still in use. Copies deactivate themselves.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"

struct PreRegister {
  std::string Name;
  std::string Prefab;  // template name
  int Lenght = 0;
};

class PoolObject {
 public:
  std::string Name;
  std::string Prefab;
  std::vector<platform::Ref<platform::GameObject>> PoolList;
  int CurrentPool = 0;

  platform::GameObject* GetCurrent() const { return PoolList[static_cast<std::size_t>(CurrentPool)].get(); }
  void SetNext() { CurrentPool = (CurrentPool + 1) % static_cast<int>(PoolList.size()); }
  void ReplaceCurrent(platform::GameObject& object) { PoolList[static_cast<std::size_t>(CurrentPool)] = platform::Ref<platform::GameObject>(object); }
};

class zt_ObjectPooling : public platform::Component {
 public:
  std::vector<PreRegister> RegistreOnStart;
  std::vector<PoolObject> PoolObjectList;

  static zt_ObjectPooling* Instance();

  void Awake() override;
  void OnDestroy() override;

  void RegisterObject(const std::string& name, const std::string& prefab, int count);
  // Null (and an error line) when no ring has that name.
  platform::GameObject* Instantiate(const std::string& objectName, const platform::Vec3& position, const platform::Quat& rotation);

 private:
  platform::GameObject* MakeCopy(const std::string& prefab);
};

// Puts an impact mark or effect back after `lifeTime` seconds each time it is shown.
class DecalDestroyer : public platform::Component {
 public:
  bool Pooled = true;
  float lifeTime = 5.f;

  void OnEnable() override;
  void Disable();
};

// Removes a short-lived object `destroyAfter` seconds after it starts.
class DestroyAfter : public platform::Component {
 public:
  float destroyAfter = 15.f;

  void Start() override;
  void Desactive();
};
