#pragma once
// Object templates by name: a builder adds the components of a freshly created object.
#include <functional>
#include <map>
#include <string>

namespace platform {

class GameObject;

class TemplateRegistry {
 public:
  using Builder = std::function<void(GameObject&)>;

  void Register(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }
  const Builder* Find(const std::string& name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
  }
  bool Has(const std::string& name) const { return builders_.contains(name); }

 private:
  std::map<std::string, Builder> builders_;
};

// Scene builders by scene name.
class SceneRegistry {
 public:
  using Builder = std::function<void()>;

  void Register(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }
  const Builder* Find(const std::string& name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Builder> builders_;
};

}  // namespace platform
