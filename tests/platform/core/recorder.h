/*
 * Lets tests compare the order of engine callbacks as plain lists of strings, with helpers to
 * write and count the entries.
 */
#pragma once
// A component that writes every engine callback it receives into a shared journal.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace platform::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // Label "a" and callback "Awake" give "a.Awake", so several recorders can share one journal and
  // stay apart.
  void Note(const char* what) { journal_.push_back(label_ + "." + what); }
  // Held by reference, so the journal must outlive each callback that writes to it.
  Journal& journal_;
  std::string label_;
};

inline int CountOf(const Journal& j, const std::string& entry) {
  int n = 0;
  for (const auto& e : j) n += e == entry;
  return n;
}

}  // namespace platform::test
