#pragma once
// Calls wired by designers in the scene data instead of in code: an event holds a list of
// (target object, action, argument) and runs them after its code listeners. The target is found
// by name or path ("Canvas/HowToPlay") among the active objects when the event is raised; failing
// that, a path is followed from a root object through switched-off objects too, so a call can
// reach (and open) a hidden panel ("Canvas/SettingsPanel"). The argument is the call's own when
// it has one, else the event's (a page index, a toggle's true/false, a slider's value written so
// that it reads back exactly). Actions are registered by name; "SetActive" (true/false),
// "ToggleActive", "SetText" (the object's UI text) and "Press" (its button) are built in. An
// unknown action or a missing target is an error in the log naming both; the rest of the list
// still runs.
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/UIEvent.h"

namespace tl {

struct PersistentCall {
  std::string target;
  std::string method;
  std::optional<std::string> argument;
};

class PersistentCalls {
 public:
  using Action = std::function<void(GameObject& target, const std::string& argument)>;
  static void Register(const std::string& method, Action action);
  static bool IsRegistered(const std::string& method);
  // Runs one call; false (and an error in the log) when it cannot.
  static bool Run(const PersistentCall& call, const std::string& eventArgument);
  // The object a call's target names (see above); null when none.
  static Ref<GameObject> FindTarget(const std::string& target);
};

// A UI event with designer-wired calls after its code listeners.
template <class... Args>
class PersistentEvent : public UIEvent<Args...> {
 public:
  std::vector<PersistentCall> persistentCalls;

  void Invoke(Args... args) {
    // Copied first: a listener may destroy the event's owner (a button removing itself).
    std::vector<PersistentCall> calls = persistentCalls;
    UIEvent<Args...>::Invoke(args...);
    if (calls.empty()) return;
    std::string text = ArgumentText(args...);
    for (const PersistentCall& call : calls) PersistentCalls::Run(call, text);
  }

 private:
  static std::string ArgumentText() { return {}; }
  template <class A>
  static std::string ArgumentText(const A& a) {
    if constexpr (std::is_same_v<A, bool>) {
      return a ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<A>) {
      char buf[64];
      auto end = std::to_chars(buf, buf + sizeof buf, a).ptr;  // shortest that reads back
      return std::string(buf, end);
    } else if constexpr (std::is_arithmetic_v<A>)
      return std::to_string(a);
    else
      return std::string(a);
  }
};

}  // namespace tl
